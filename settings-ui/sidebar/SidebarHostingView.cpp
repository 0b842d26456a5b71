/*
 * Shows the content model's rows as a scrolling tree and turns clicks, keys and drags back into
 * calls on that model. A change of structure ends in structureChanged, which gives each break row
 * its widget, while dataChanged only updates the widgets in its range. Clicks and keys leave
 * through the model's action handler with the row's identifier. A break drag begins in startDrag,
 * which fixes a geometry that the move and drop events read until the drag is over. The hosting
 * view at the end stacks the header above this tree.
 */
#include "settings-ui/sidebar/SidebarHostingView.h"

#include "core/StringHelpers.h"
#include "settings-ui/sidebar/SidebarHeaderView.h"
#include "settings-ui/sidebar/SidebarItemModel.h"
#include "settings-ui/sidebar/SidebarRowViews.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QVBoxLayout>

namespace lumivex {

SidebarTreeView::SidebarTreeView(SidebarContentModel* model, QWidget* parent)
    : QTreeView(parent), model_(model), items_(new SidebarItemModel(model, this)) {
    setModel(items_);
    setItemDelegate(new SidebarRowDelegate(model, items_, this));
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(0);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setFrameShape(QFrame::NoFrame);
    setUniformRowHeights(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setExpandsOnDoubleClick(false);
    // Only the user's own unfolding is turned off; setExpanded still works, and followCollapsed
    // uses it to copy the model's collapsed groups.
    setItemsExpandable(false);
    setViewportMargins(9, 1, 9, 1);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    viewport()->setAutoFillBackground(false);

    connect(items_, &SidebarItemModel::structureChanged, this, &SidebarTreeView::placeRowViews);
    connect(items_, &QAbstractItemModel::dataChanged, this, &SidebarTreeView::refreshRowViews);
    connect(model, &SidebarContentModel::collapsedGroupsChanged, this, &SidebarTreeView::followCollapsed);
    connect(model, &SidebarContentModel::selectedIdentifierChanged, this, [this] {
        viewport()->update();
        // In the status view, or with nothing selected, the repaint above is all there is to do.
        if (!model_ || model_->statusView() || !model_->selectedIdentifier()) return;
        const QString id = *model_->selectedIdentifier();
        for (const auto& row : model_->rows())
            if (row.id == id) {
                // A row inside a folded group has no place to scroll to, so its group is opened
                // before the scroll.
                if (model_->collapsedGroups().contains(row.group)) model_->expandGroup(row.group);
                break;
            }
        scrollToIdentifier(id);
    });
    connect(model, &SidebarContentModel::hoveredIdentifierChanged, viewport(), qOverload<>(&QWidget::update));
    connect(model, &SidebarContentModel::revealRequested, this, [this] {
        if (model_ && !model_->statusView() && model_->revealIdentifier()) scrollToIdentifier(*model_->revealIdentifier());
    });
    // The model keeps the offset because updateDrag reads it back from there while the list
    // scrolls under a drag.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (model_) model_->setScrollOffset(value);
    });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        const SidebarContentRow* row = items_->rowFor(index);
        if (!row || !model_) return;
        // A heading's own id is the name of its group, the same key that followCollapsed looks up.
        if (row->isHeading) return model_->toggleGroup(row->id);
        if (!row->isBreak && !row->id.isEmpty() && model_->actionHandler())
            model_->actionHandler()(QStringLiteral("select"), row->id, nullptr);
    });
    // The item model filled itself in the initialiser list, before anything was connected, so its
    // first structureChanged went unheard and the widgets are placed here.
    placeRowViews();
}

// Answers null for an identifier that is not among the rows and for a row that has no break
// widget, such as a heading or a page.
SidebarBreakRowView* SidebarTreeView::breakRowView(const QString& identifier) const {
    const QModelIndex index = items_->indexOf(identifier);
    return index.isValid() ? qobject_cast<SidebarBreakRowView*>(indexWidget(index)) : nullptr;
}

void SidebarTreeView::placeRowViews() {
    if (!model_) return;
    // A model reset makes the tree forget which items were expanded, so the folding is put back
    // first.
    followCollapsed();
    // A row view shows whichever break stands at its place: the views of the rows before the reset
    // are used again, so a break added or removed makes no new view for every other break.
    rowViews_.removeIf([](const QPointer<SidebarBreakRowView>& view) { return view.isNull(); });
    qsizetype used = 0;
    for (const auto& row : model_->rows()) {
        if (!row.isBreak) continue;
        const QModelIndex index = items_->indexOf(row.id);
        if (!index.isValid()) continue;
        SidebarBreakRowView* view = nullptr;
        // Views are handed out by position. With two views and breaks A, B, C, the first two go to
        // A and B and C gets a new one. If only A is left, view 0 is filled with it and view 1 is
        // given up below.
        if (used < rowViews_.size()) {
            view = rowViews_[used];
        } else {
            view = new SidebarBreakRowView(model_);
            connect(view, &SidebarBreakRowView::dragRequested, this, &SidebarTreeView::startDrag);
            rowViews_.append(view);
        }
        ++used;
        view->update(row);
        setIndexWidget(index, view);
    }
    // A drag may still be running in the view of a removed row: it goes on a later turn.
    for (qsizetype i = used; i < rowViews_.size(); ++i) rowViews_[i]->deleteLater();
    // Cut only after the loop above has reached the surplus views; from here the list holds one
    // view per break row placed.
    rowViews_.resize(used);
}

void SidebarTreeView::refreshRowViews(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    if (!model_) return;
    // Only the changed range: the model tells the top level and each group apart.
    const QModelIndex parent = topLeft.parent();
    for (int i = topLeft.row(); i <= bottomRight.row(); ++i) {
        const QModelIndex index = items_->index(i, 0, parent);
        const SidebarContentRow* row = items_->rowFor(index);
        if (!row || !row->isBreak) continue;
        // This is also how two breaks trade places: the structure stays the same and each widget
        // is given the row that now stands at its place.
        if (auto* view = qobject_cast<SidebarBreakRowView*>(indexWidget(index))) view->update(*row);
    }
    // The list view repaints the changed rows itself; a break row's view repaints its own lines.
}

void SidebarTreeView::followCollapsed() {
    if (!model_) return;
    // Headings stand only at the top level, so the groups beneath need no visit.
    for (int i = 0; i < items_->rowCount(); ++i) {
        const QModelIndex index = items_->index(i, 0);
        const SidebarContentRow* row = items_->rowFor(index);
        if (row && row->isHeading) setExpanded(index, !model_->collapsedGroups().contains(row->id));
    }
    // Rows come and go only here (a reset or a group folded): the layouts hear of a new height once.
    int height = 0;
    for (const auto& row : model_->visibleRows()) height += SidebarRowDelegate::rowHeight(&row);
    // This runs on every reset and every fold, so the layouts are asked to measure again only when
    // the sum has really changed.
    if (height != contentHeight_) {
        contentHeight_ = height;
        updateGeometry();
    }
    viewport()->update();
}

// With rows 300 high in total, the 1-pixel margins above and below and no frame, the answer is
// 302. contentHeight_ has to be current, which followCollapsed sees to.
QSize SidebarTreeView::sizeHint() const {
    const QMargins margins = viewportMargins();
    return {QTreeView::sizeHint().width(), contentHeight_ + margins.top() + margins.bottom() + 2 * frameWidth()};
}

void SidebarTreeView::scrollToIdentifier(const QString& identifier) {
    const QModelIndex index = items_->indexOf(identifier);
    if (index.isValid()) scrollTo(index, QAbstractItemView::EnsureVisible);
}

// ---- Keys ----

void SidebarTreeView::keyPressEvent(QKeyEvent* event) {
    // A duration picker with focus keeps its keys.
    if (!model_ || model_->focusedIntervalIdentifier()) return QTreeView::keyPressEvent(event);
    const auto send = [this](const QString& action, const QString& id) {
        if (model_->actionHandler()) model_->actionHandler()(action, id, nullptr);
    };
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return acts only in the status view, where the hovered row takes the part of the
        // selection. A hovered row with an empty identifier uses up the key and sends nothing.
        if (!model_->statusView() || !model_->hoveredIdentifier()) return QTreeView::keyPressEvent(event);
        if (!model_->hoveredIdentifier()->isEmpty()) send(QStringLiteral("select"), *model_->hoveredIdentifier());
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // In the status view the key is used up without effect. Elsewhere the receiver checks
        // again that the identifier belongs to a break before it deletes.
        if (!model_->statusView()) send(QStringLiteral("delete"), model_->selectedIdentifier().value_or(QString()));
        return;
    case Qt::Key_Down:
        return model_->moveSelection(1);
    case Qt::Key_Up:
        return model_->moveSelection(-1);
    default:
        break;
    }
    // Shift is not in the list, so capitals still search; shortcuts and keys without printable
    // text go to the base class.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier) || event->text().isEmpty() ||
        !event->text().at(0).isPrint())
        return QTreeView::keyPressEvent(event);
    // Each key press searches by itself: letters typed earlier are not gathered. The first visible
    // row that matches wins, so the same letter picks the same row again.
    for (const auto& row : model_->visibleRows()) {
        if (row.isHeading || !zarvo_localizedStandardContains(row.title, event->text())) continue;
        if (model_->statusView()) model_->setHoveredIdentifier(row.id);
        else if (!row.id.isEmpty()) send(QStringLiteral("select"), row.id);
        return;
    }
    QTreeView::keyPressEvent(event);
}

// ---- Hover ----

bool SidebarTreeView::viewportEvent(QEvent* event) {
    // Over empty space or a break row the hover is left as it is. Page rows don't take it while a
    // break is dragged.
    if (model_ && event->type() == QEvent::HoverMove) {
        const QPoint at = static_cast<QHoverEvent*>(event)->position().toPoint();
        const SidebarContentRow* row = items_->rowFor(indexAt(at));
        // Break rows track their own hover; headings clear it.
        if (row && row->isHeading) model_->setHoveredIdentifier(std::nullopt);
        else if (row && !row->isBreak && !model_->draggedIdentifier()) model_->setHoveredIdentifier(row->id);
    } else if (model_ && event->type() == QEvent::HoverLeave) {
        model_->setHoveredIdentifier(std::nullopt);
    }
    // The base class still gets each of these events, as its own hover handling depends on them.
    return QTreeView::viewportEvent(event);
}

// The selected row shows the focus ring while the list has the focus.
void SidebarTreeView::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    viewport()->update();
}

void SidebarTreeView::focusOutEvent(QFocusEvent* event) {
    QTreeView::focusOutEvent(event);
    viewport()->update();
}

void SidebarTreeView::changeEvent(QEvent* event) {
    // No row stays highlighted in a window that is no longer in front.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && model_)
        model_->setHoveredIdentifier(std::nullopt);
    QTreeView::changeEvent(event);
}

// ---- Dragging a break ----

void SidebarTreeView::startDrag(SidebarBreakRowView* row) {
    // Without a remembered press there is no point from which to measure the drag, so none begins.
    if (!model_ || !row->pressInWindow()) return;
    const QString identifier = row->identifier();
    const QStringList breaks = model_->breakIdentifiers();
    const auto position = breaks.indexOf(identifier);
    // The model may refuse the drag; nothing has been changed in this view by then.
    if (position < 0 || !model_->beginDrag(identifier)) return;
    // The press in the list's own coordinates (y grows downwards).
    const QPoint viewportOrigin = viewport()->mapTo(window(), QPoint(0, 0));
    // Both values go from window to viewport coordinates. If the viewport starts at y 47 in the
    // window, a press at y 150 becomes 103.
    const QRect frame = row->frameInWindowAtPress().translated(-viewportOrigin);
    const double pointerY = row->pressInWindow()->y() - viewportOrigin.y();
    geometry_ = SidebarDragGeometry::make(frame.top(), frame.height(), int(position), int(breaks.size()), pointerY,
                                          row->pressScrollOffset());
    // Comes after the geometry has read the press, and keeps the same press from starting a second
    // drag.
    row->forgetPress();
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setData(SidebarBreakRowView::mimeType, identifier.toUtf8());
    drag->setMimeData(data);
    // exec runs an event loop of its own, in which this view or the model can be destroyed, so
    // both are checked through guarded pointers afterwards.
    QPointer<SidebarTreeView> self = this;
    QPointer<SidebarContentModel> model = model_;
    drag->exec(Qt::MoveAction);
    // However the session ended; after a drop the drag has ended already.
    if (model) model->endDrag(false);
    if (self) self->geometry_.reset();
}

bool SidebarTreeView::acceptsDrag(const QDropEvent* event) const {
    // Only our own break rows, inside this very list.
    return model_ && !model_->statusView() && event->source() == this && model_->draggedIdentifier() &&
           QString::fromUtf8(event->mimeData()->data(SidebarBreakRowView::mimeType)) == *model_->draggedIdentifier();
}

bool SidebarTreeView::updateDrag(const QDropEvent* event) {
    if (!acceptsDrag(event) || !geometry_) return false;
    const QPoint at = event->position().toPoint();
    if (!viewport()->rect().contains(at)) return false;
    // The geometry wants the pointer twice: within the viewport, and within the parent, where the
    // header stands above the tree.
    const double inHost = viewport()->mapTo(parentWidget(), at).y();
    const QStringList breaks = model_->breakIdentifiers();
    const auto current = breaks.indexOf(*model_->draggedIdentifier());
    const auto index = geometry_->index(at.y(), inHost, model_->scrollOffset(), int(current), 46.0);
    // No place for this pointer position means the rows stay as they are.
    if (!index) return false;
    model_->moveDraggedBreak(*index);
    return true;
}

void SidebarTreeView::dragEnterEvent(QDragEnterEvent* event) {
    // The result of updateDrag is not used: a drag of our own stays accepted even where it moves
    // no row.
    if (acceptsDrag(event)) {
        updateDrag(event);
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void SidebarTreeView::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptsDrag(event)) {
        updateDrag(event);
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void SidebarTreeView::dropEvent(QDropEvent* event) {
    if (!acceptsDrag(event)) return event->ignore();
    // The last pointer position is applied while the drag is still on, since acceptsDrag needs the
    // dragged identifier; only then is the drag ended as a drop.
    updateDrag(event);
    event->acceptProposedAction();
    model_->endDrag(true);
    geometry_.reset();
}

// Leaving ends nothing: the geometry stays, so the pointer can come back and go on. startDrag
// clears up once exec returns.
void SidebarTreeView::dragLeaveEvent(QDragLeaveEvent* event) { event->accept(); }

// ---- The whole sidebar ----

SidebarHostingView::SidebarHostingView(SidebarContentModel* model, QWidget* parent)
    : QWidget(parent), header_(new SidebarHeaderView(model, this)), tree_(new SidebarTreeView(model, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header_);
    // The stretch of 1 gives the tree all the height the header does not use.
    layout->addWidget(tree_, 1);
    // No focus proxy: Tab would go through it straight to the list, past the header's buttons.
}

void SidebarHostingView::takeFocus() { tree_->setFocus(Qt::OtherFocusReason); }

}  // namespace lumivex
