/*
 * Holds the sidebar's rows and list state, and turns gestures into calls to the handlers given at
 * construction. A break drag runs from beginDrag through moveDraggedBreak to endDrag: the rows are
 * reordered here while it lasts, and the move handler hears of it only when a changed order is
 * committed. Rows from outside enter through applyRows, which has to reconcile them with such a
 * drag. Keyboard-style movement in moveSelection changes the hover directly in the status view,
 * but otherwise only asks the action handler for a selection.
 */
#include "settings-ui/sidebar/SidebarContentModel.h"

#include <QHash>

#include <algorithm>

namespace lumivex {

SidebarContentModel::SidebarContentModel(bool statusView, ActionHandler actionHandler, MoveHandler moveHandler)
    : statusView_(statusView), actionHandler_(std::move(actionHandler)), moveHandler_(std::move(moveHandler)) {}

void SidebarContentModel::setRows(QList<SidebarContentRow> rows) {
    rows_ = std::move(rows);
    emit rowsChanged();
}

void SidebarContentModel::setSelectedIdentifier(const std::optional<QString>& identifier) {
    if (selectedIdentifier_ == identifier) return;
    selectedIdentifier_ = identifier;
    emit selectedIdentifierChanged();
}

void SidebarContentModel::setHoveredIdentifier(const std::optional<QString>& identifier) {
    if (hoveredIdentifier_ == identifier) return;
    hoveredIdentifier_ = identifier;
    emit hoveredIdentifierChanged();
}

void SidebarContentModel::setScrollOffset(double offset) {
    if (scrollOffset_ == offset) return;
    scrollOffset_ = offset;
    emit scrollOffsetChanged();
}

void SidebarContentModel::setCollapsedGroups(const QSet<QString>& groups) {
    if (collapsedGroups_ == groups) return;
    collapsedGroups_ = groups;
    emit collapsedGroupsChanged();
}

void SidebarContentModel::toggleGroup(const QString& group) {
    QSet<QString> groups = collapsedGroups_;
    // remove returns false when the group was not collapsed, and that is the case in which it has
    // to be added.
    if (!groups.remove(group)) groups.insert(group);
    setCollapsedGroups(groups);
}

void SidebarContentModel::expandGroup(const QString& group) {
    collapsedGroups_.remove(group);
    emit collapsedGroupsChanged();
}

void SidebarContentModel::requestReveal(const QString& identifier) {
    // The row's group is opened before revealRequested goes out, so a listener already finds the
    // row among visibleRows. An identifier without a row still makes a request.
    for (const auto& row : rows_)
        if (row.id == identifier) {
            expandGroup(row.group);
            break;
        }
    revealIdentifier_ = identifier;
    // The counter grows with every request, so a second reveal of the same identifier can be told
    // from the first.
    ++revealGeneration_;
    emit revealRequested();
}

void SidebarContentModel::setPaused(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    emit pausedChanged();
}

void SidebarContentModel::setHidePause(bool hide) {
    if (hidePause_ == hide) return;
    hidePause_ = hide;
    emit hidePauseChanged();
}

void SidebarContentModel::setStatusView(bool statusView) {
    if (statusView_ == statusView) return;
    statusView_ = statusView;
    emit statusViewChanged();
}

// A row with an empty group is shown whatever is collapsed.
QList<SidebarContentRow> SidebarContentModel::visibleRows() const {
    QList<SidebarContentRow> visible;
    for (const auto& row : rows_)
        if (row.group.isEmpty() || !collapsedGroups_.contains(row.group)) visible.append(row);
    return visible;
}

QStringList SidebarContentModel::breakIdentifiers() const {
    QStringList identifiers;
    for (const auto& row : rows_)
        if (row.isBreak) identifiers.append(row.id);
    return identifiers;
}

// Treats the positions of the break rows as slots and fills them in the given order. With rows H,
// a, b, K, c and the order c, a, b the result is H, c, a, K, b. Identifiers in the order that
// match no break row are skipped.
QList<SidebarContentRow> SidebarContentModel::reorderedRows(const QList<SidebarContentRow>& rows,
                                                            const QStringList& order) {
    QHash<QString, SidebarContentRow> breaks;
    for (const auto& row : rows)
        if (row.isBreak) breaks.insert(row.id, row);
    QList<SidebarContentRow> ordered;
    for (const QString& identifier : order)
        if (const auto it = breaks.constFind(identifier); it != breaks.cend()) ordered.append(*it);
    QList<SidebarContentRow> result;
    qsizetype next = 0;
    for (const auto& row : rows) {
        if (row.isBreak && next < ordered.size()) result.append(ordered[next++]);
        else result.append(row);
    }
    return result;
}

void SidebarContentModel::applyRows(const QList<SidebarContentRow>& rows) {
    if (!draggedIdentifier_) return setRows(rows);
    QSet<QString> incoming;
    for (const auto& row : rows)
        if (row.isBreak) incoming.insert(row.id);
    const QStringList original = originalBreakIdentifiers_.value_or(QStringList());
    // Compared as sets, so incoming rows that merely list the same breaks in another order do not
    // disturb the drag; a break added or removed does.
    if (incoming != QSet<QString>(original.begin(), original.end())) {
        // The drag ends before the new rows go in. The other way round, endDrag would rearrange
        // the new rows by the old order.
        endDrag(false);
        return setRows(rows);
    }
    // Takes the fresh contents of the rows but the order now on screen, which breakIdentifiers
    // still reads from the old rows.
    setRows(reorderedRows(rows, breakIdentifiers()));
}

// Returns false, changing nothing, in the status view, while another drag runs, or when the
// identifier is not that of a break row.
bool SidebarContentModel::beginDrag(const QString& identifier) {
    if (statusView_ || draggedIdentifier_) return false;
    if (!breakIdentifiers().contains(identifier)) return false;
    // Kept for two uses in endDrag: to see whether the order really changed, and to restore it on
    // a cancel.
    originalBreakIdentifiers_ = breakIdentifiers();
    draggedIdentifier_ = identifier;
    emit draggedIdentifierChanged();
    setHoveredIdentifier(std::nullopt);
    return true;
}

// The index counts break rows only, not headings or other rows, and is the dragged row's final
// position. With a, b, c and a dragged, index 2 gives b, c, a. An index out of range is ignored.
void SidebarContentModel::moveDraggedBreak(int index) {
    if (!draggedIdentifier_) return;
    QStringList order = breakIdentifiers();
    const auto current = order.indexOf(*draggedIdentifier_);
    if (order.isEmpty() || current < 0) return;
    if (index < 0 || index >= order.size() || index == current) return;
    order.move(current, index);
    setRows(reorderedRows(rows_, order));
}

void SidebarContentModel::endDrag(bool commit) {
    if (!draggedIdentifier_ || !originalBreakIdentifiers_) return;
    const QStringList order = breakIdentifiers();
    const QString dragged = *draggedIdentifier_;
    const QStringList original = *originalBreakIdentifiers_;
    // The drag state is cleared before any signal or handler runs, so code that calls back into
    // applyRows finds no drag in progress. The copies above are needed because of this reset.
    draggedIdentifier_.reset();
    originalBreakIdentifiers_.reset();
    emit draggedIdentifierChanged();
    const auto i = order.indexOf(dragged);
    if (commit && order != original && i >= 0) {
        // The new place is told by a neighbour: the row that now follows, or for the last place
        // the row before it. Moving a in a, b, c to the middle reports (a, c, false); moving it to
        // the end reports (a, c, true).
        if (i + 1 < order.size()) {
            if (moveHandler_) moveHandler_(dragged, order[i + 1], false);
        } else if (i >= 1) {
            if (moveHandler_) moveHandler_(dragged, order[i - 1], true);
        }
        // After a commit the rows stay in the dragged order; only the path below puts the original
        // order back.
        return;
    }
    if (order != original) setRows(reorderedRows(rows_, original));
}

void SidebarContentModel::moveSelection(int offset) {
    QList<SidebarContentRow> candidates;
    for (const auto& row : visibleRows())
        if (!row.isHeading) candidates.append(row);
    if (candidates.isEmpty()) return;
    const std::optional<QString> current = statusView_ ? hoveredIdentifier_ : selectedIdentifier_;
    qsizetype start = -1;
    for (qsizetype i = 0; current && i < candidates.size(); ++i)
        if (candidates[i].id == *current) {
            start = i;
            break;
        }
    // With no current row among the candidates, start lies just outside the list. For five rows,
    // an offset of 1 goes from -1 to row 0, and an offset of -1 goes from 5 to row 4.
    if (start < 0) start = offset < 1 ? candidates.size() : -1;
    // Clamping stops the movement at either end instead of wrapping round. It relies on the check
    // above that there is at least one candidate.
    const qsizetype target = std::clamp<qsizetype>(start + offset, 0, candidates.size() - 1);
    const QString id = candidates[target].id;
    if (statusView_) {
        setHoveredIdentifier(id);
        return;
    }
    if (!id.isEmpty() && actionHandler_) actionHandler_(QStringLiteral("select"), id, nullptr);
}

// Losing focus clears the state only if this identifier still holds it. When focus passes from one
// picker to another and the loss is reported last, the new picker's entry survives.
void SidebarContentModel::setFocusedInterval(bool focused, const QString& identifier) {
    if (focused) {
        if (focusedIntervalIdentifier_ != identifier) {
            focusedIntervalIdentifier_ = identifier;
            emit focusedIntervalIdentifierChanged();
        }
    } else if (focusedIntervalIdentifier_ == identifier) {
        focusedIntervalIdentifier_.reset();
        emit focusedIntervalIdentifierChanged();
    }
}

}  // namespace lumivex
