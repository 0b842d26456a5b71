/*
 * Shows the model's actions as a column of rows, or a placeholder when there are none, and runs
 * the drag that reorders them. A changed list goes through syncRows, which makes, drops and
 * reorders row widgets; the model's revision, performing and preview signals go through applyRows,
 * which keeps the widgets. A drag starts in dragHeader, which measures the headers and then blocks
 * in a nested event loop, while eventFilter receives the viewport's drag events and asks the model
 * to move the action. The two share geometry_, dropped_ and the model's dragged identifier, and a
 * drag without a drop is undone and animated back.
 */
#include "settings-ui/actions/ActionsView.h"

#include "core/widgets/SymbolIcons.h"
#include "model/break/BreakAction.h"
#include "settings-ui/actions/ActionRow.h"
#include "settings-ui/actions/ActionsPageModel.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

namespace lumivex {

namespace {

// The list inside its scroll area: as tall as its rows are at the width it is given. Its rows wrap,
// and at their narrowest they are taller: a least height of that sum would add blank room below
// the last row, and a scroll bar when every row is in view.
class ListContent final : public QWidget {
public:
    QSize minimumSizeHint() const override { return {QWidget::minimumSizeHint().width(), 0}; }
};

}  // namespace

ActionsView::ActionsView(ActionsPageModel* model, QWidget* parent) : QStackedWidget(parent), model_(model) {
    setObjectName(QStringLiteral("actionsView"));
    emptyState_ = new QWidget(this);
    emptyState_->setObjectName(QStringLiteral("emptyState"));
    auto* empty = new QVBoxLayout(emptyState_);
    empty->addStretch(1);
    auto* symbol = new QLabel(emptyState_);
    symbol->setPixmap(zarvo_symbolImage(QStringLiteral("bolt")).pixmap(40, 40));
    symbol->setAlignment(Qt::AlignCenter);
    auto* label = new QLabel(QStringLiteral("No Actions"), emptyState_);
    label->setObjectName(QStringLiteral("emptyLabel"));
    QFont big = label->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.4);
    label->setFont(big);
    label->setAlignment(Qt::AlignCenter);
    auto* hint = new QLabel(QStringLiteral("Click + to add one."), emptyState_);
    hint->setAlignment(Qt::AlignCenter);
    hint->setForegroundRole(QPalette::PlaceholderText);
    empty->addWidget(symbol);
    empty->addWidget(label);
    empty->addWidget(hint);
    empty->addStretch(1);
    addWidget(emptyState_);

    scrollArea_ = new QScrollArea(this);
    scrollArea_->setObjectName(QStringLiteral("actionsScrollArea"));
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    content_ = new ListContent;
    list_ = new QVBoxLayout(content_);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(0);
    // This gap and the stretch stay below the rows, since syncRows inserts from index 0: with two
    // rows, the rows are items 0 and 1, the gap is 2 and the stretch 3. The stretch takes the
    // spare height, so a short list keeps to the top.
    list_->addSpacing(30);
    list_->addStretch(1);
    scrollArea_->setWidget(content_);
    scrollArea_->viewport()->setAcceptDrops(true);
    scrollArea_->viewport()->installEventFilter(this);
    addWidget(scrollArea_);
    // Keeps the model's offset equal to the scroll bar's, as the drag code reads the offset from
    // the model.
    connect(scrollArea_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { model_->setScrollOffset(value); });

    connect(model_, &ActionsPageModel::actionsChanged, this, &ActionsView::syncRows);
    connect(model_, &ActionsPageModel::revisionChanged, this, &ActionsView::applyRows);
    connect(model_, &ActionsPageModel::performingChanged, this, &ActionsView::applyRows);
    connect(model_, &ActionsPageModel::shortcutPreviewsChanged, this, &ActionsView::applyRows);
    connect(model_, &ActionsPageModel::scrollRequested, this, &ActionsView::scrollToRow);
    // The signals report later changes only, so the list the model already holds is shown here.
    syncRows();
}

// Walks the model's list because rows_ is a hash and has no useful order. An action without a row
// is left out, so the result can be shorter than the list.
QList<ActionRow*> ActionsView::rows() const {
    QList<ActionRow*> result;
    for (const auto& action : model_->actions())
        if (ActionRow* r = rows_.value(action->identifier())) result << r;
    return result;
}

void ActionsView::syncRows() {
    QSet<QString> wanted;
    for (const auto& action : model_->actions()) wanted.insert(action->identifier());
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        // Hiding takes the row out of the layout's space at once. The deletion waits for the event
        // loop, so a row whose own handler led here can still finish.
        it.value()->hide();
        it.value()->deleteLater();
        it = rows_.erase(it);
    }
    int position = 0;
    for (const auto& action : model_->actions()) {
        ActionRow* r = rows_.value(action->identifier());
        // The same identifier can come back with another action object. The row was built for the
        // old object, so it is replaced rather than reused.
        if (!r || r->action() != action) {
            if (r) r->deleteLater();
            r = new ActionRow(model_, action, this, content_);
            rows_.insert(action->identifier(), r);
        }
        // Taking each row out and putting it back at its place in the model's list sorts the
        // column while keeping the widgets and their state.
        list_->removeWidget(r);
        list_->insertWidget(position++, r);
        r->show();
    }
    setCurrentWidget(model_->actions().empty() ? emptyState_ : static_cast<QWidget*>(scrollArea_));
}

void ActionsView::applyRows() {
    for (ActionRow* r : rows_) r->apply();
}

void ActionsView::scrollToRow(const QString& identifier) {
    QPointer<ActionsView> self = this;
    // After the new row has its place.
    QTimer::singleShot(0, this, [self, identifier] {
        if (!self) return;
        if (ActionRow* r = self->rows_.value(identifier)) {
            // Brings the content to its current size first, so the scroll range covers a row that
            // was just added. An identifier without a row scrolls nothing.
            self->content_->adjustSize();
            self->scrollArea_->ensureWidgetVisible(r, 0, 0);
        }
    });
}

ActionDragGeometry ActionsView::makeGeometry(const QString& identifier, const QPointF& pressInViewport,
                                             const QRect& headerInViewport) const {
    ActionDragGeometry geometry;
    geometry.initialScrollOffset = model_->scrollOffset();
    // How far the header's centre lies below the press: a centre at 120 pressed at 112 gives 8.
    geometry.pointerOffset = headerInViewport.center().y() - pressInViewport.y();
    qsizetype index = 0;
    for (const auto& action : model_->actions()) {
        if (action->identifier() == identifier) {
            // The dragged header's place comes from the caller, so its slot is there whatever the
            // state of its row.
            geometry.dragSlots.append({index, double(headerInViewport.center().y())});
        } else if (ActionRow* r = rows_.value(action->identifier()); r && r->isVisible()) {
            // A row scrolled out of sight still counts as visible to Qt, so it gets a slot too,
            // with a centre above or below the viewport.
            const QWidget* header = r->header();
            const QRect rect(header->mapTo(scrollArea_->viewport(), QPoint(0, 0)), header->size());
            if (!rect.isEmpty()) geometry.dragSlots.append({index, double(rect.center().y())});
        }
        // Counts skipped rows as well, so a slot holds the index in the model's list: with the
        // second of three rows hidden, the slots carry 0 and 2.
        ++index;
    }
    return geometry;
}

void ActionsView::dragHeader(const QString& identifier, const QPointF& pressInViewport, const QRect& headerInViewport) {
    if (model_->draggedActionIdentifier()) return;
    // Measured once per drag. The rows move under the pointer afterwards, but the slots keep the
    // places they had at the start.
    geometry_ = makeGeometry(identifier, pressInViewport, headerInViewport);
    model_->setDraggedActionIdentifier(identifier);
    dropped_ = false;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setData(dragFormat, identifier.toUtf8());
    drag->setMimeData(data);
    // Blocks until the drag is over. Moves and the drop arrive in eventFilter meanwhile, so
    // geometry_ and the dragged identifier must be set before this and geometry_ cleared only
    // after it.
    drag->exec(Qt::MoveAction);
    geometry_.reset();
    // Ended anywhere but on the list (or cancelled): the break's order comes back.
    if (!dropped_ && model_->draggedActionIdentifier()) {
        model_->setDraggedActionIdentifier(std::nullopt);
        // The places must be noted before resetActions, since a changed list makes syncRows
        // reorder the rows.
        QHash<QString, QPoint> before;
        for (auto it = rows_.cbegin(); it != rows_.cend(); ++it) before.insert(it.key(), it.value()->pos());
        model_->resetActions();
        springBack(before);
    }
}

void ActionsView::springBack(const QHash<QString, QPoint>& before) {
    // Forces the pending layout now. Otherwise pos() could still give the old places, and no row
    // would seem to have moved.
    list_->activate();
    for (auto it = rows_.cbegin(); it != rows_.cend(); ++it) {
        ActionRow* r = it.value();
        const auto from = before.constFind(it.key());
        // Rows made by the reset have no earlier place, and rows that stayed put need no
        // animation.
        if (from == before.cend() || *from == r->pos()) continue;
        // A short spring: quick, with a slight overshoot before it settles.
        auto* slide = new QPropertyAnimation(r, "pos", r);
        slide->setDuration(300);
        slide->setStartValue(*from);
        slide->setEndValue(r->pos());
        QEasingCurve spring(QEasingCurve::OutBack);
        spring.setOvershoot(0.8);
        slide->setEasingCurve(spring);
        // Comes after the end value is read, because until this move pos() is the destination.
        r->move(*from);
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

bool ActionsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != scrollArea_->viewport()) return QStackedWidget::eventFilter(watched, event);
    // Accepts just the drag this view is running: the payload must name the action being dragged.
    // It also guarantees that geometry_ and the dragged identifier are set, which the code below
    // dereferences unchecked.
    const auto accepted = [this](const QMimeData* data) {
        const auto dragged = model_->draggedActionIdentifier();
        return geometry_ && dragged && data && data->hasFormat(dragFormat) &&
               QString::fromUtf8(data->data(dragFormat)) == *dragged;
    };
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* move = static_cast<QDragMoveEvent*>(event);
        if (!accepted(move->mimeData())) {
            move->ignore();
            return true;
        }
        // The action's index in the list as already reordered by earlier moves, not where the drag
        // began. It is -1 when the action has left the list, and then nothing is moved.
        const auto current = [this] {
            qsizetype i = 0;
            for (const auto& action : model_->actions()) {
                if (action->identifier() == *model_->draggedActionIdentifier()) return i;
                ++i;
            }
            return qsizetype(-1);
        }();
        if (current >= 0)
            model_->moveDraggedAction(geometry_->targetIndex(current, move->position().y(), model_->scrollOffset()));
        move->setDropAction(Qt::MoveAction);
        move->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!accepted(drop->mimeData())) {
            drop->ignore();
            return true;
        }
        // Set before dragHeader resumes, so it does not put the old order back. The drop works out
        // no position itself: the order from the last move is the one that is committed.
        dropped_ = true;
        drop->setDropAction(Qt::MoveAction);
        drop->accept();
        model_->endDrag(true);
        return true;
    }
    default: return QStackedWidget::eventFilter(watched, event);
    }
}

}  // namespace lumivex
