/*
 * Switches between one lasting index widget and a detail widget made anew for each message opened.
 * The manager's signals lead into refresh(), which looks up the selected message, compares it with
 * shownIdentifier_ and calls slide() when they differ. detail_ is set before slide(), because
 * placeStatic(), which also runs when a slide ends, reads it to decide which widget stays. At most
 * one slide runs at a time: a new slide or a resize first drives the old one to its end.
 */
#include "messages/pane/MessagesView.h"

#include "messages/MessagesManager.h"
#include "messages/pane/MessageDetailView.h"
#include "messages/pane/MessagesIndexView.h"

#include <QEasingCurve>
#include <QVariantAnimation>

namespace lumivex {

MessagesView::MessagesView(MessagesPaneServices services, std::function<void(bool)> selectionChanged,
                           std::function<void()> showMessageIndex, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), selectionChanged_(std::move(selectionChanged)),
      showMessageIndex_(std::move(showMessageIndex)) {
    index_ = new MessagesIndexView(services_.manager, this);
    connect(index_, &MessagesIndexView::cardClicked, this, &MessagesView::openFromIndex);
    if (const auto& manager = services_.manager) {
        connect(manager.get(), &MessagesManager::deliveredMessagesChanged, this, [this] {
            index_->reload();
            refresh();
        });
        connect(manager.get(), &MessagesManager::searchQueryChanged, index_, &MessagesIndexView::reload);
        connect(manager.get(), &MessagesManager::selectedMessageIDChanged, this, &MessagesView::refresh);
        previousSelection_ = manager->selectedMessageID();
        if (const auto& center = manager->services().center) {
            // The observer is not a Qt connection that ends with this object, so the lambda holds
            // a QPointer and returns early once the view is gone. The pointer form of any_cast
            // gives null for an object that is not a QString instead of throwing.
            QPointer<MessagesView> self(this);
            showDetailObserver_ = center->addObserver(MessagesManager::shouldShowDetailNotification, [self](const Notification& n) {
                const auto* identifier = std::any_cast<QString>(&n.object);
                if (!self || !identifier) return;
                self->services_.manager->setSelectedMessageID(*identifier);
                if (self->selectionChanged_) self->selectionChanged_(true);
            });
        }
    }
    // A message that is already selected opens here without a slide, since the view is not visible
    // yet, and selectionChanged_ is then called from inside the constructor.
    refresh();
}

MessagesView::~MessagesView() {
    // Stopping short of the end emits no finished signal, so the completion lambda does not run on
    // a half-destroyed view.
    if (animation_) animation_->stop();
}

void MessagesView::completeAnimation() {
    // Jumping to the end runs its completion: the widget that slid out is put away.
    if (isAnimating()) animation_->setCurrentTime(animation_->duration());
}

bool MessagesView::isAnimating() const { return animation_ && animation_->state() == QAbstractAnimation::Running; }

void MessagesView::openFromIndex(const QString& identifier) {
    if (const auto& manager = services_.manager) {
        manager->selectMessage(identifier);
        manager->markMessageRead(identifier);
    }
    // Needed for a click on the message already shown, where refresh() returns before its own
    // call. For a new message the callback can therefore get true twice.
    if (selectionChanged_) selectionChanged_(true);
}

void MessagesView::refresh() {
    const auto& manager = services_.manager;
    const auto selection = manager ? manager->selectedMessageID() : std::nullopt;
    // A selected identifier with no delivered message counts as no selection, so the index is
    // shown for it.
    const auto record = selection && manager ? manager->deliveredMessageForID(*selection) : std::nullopt;
    const std::optional<QString> wanted = record ? std::optional<QString>(record->publication.id) : std::nullopt;
    const auto previous = previousSelection_;
    previousSelection_ = selection;
    // The same message keeps its widget: a changed list does not rebuild the detail.
    if (wanted == shownIdentifier_) {
        placeStatic();
        return;
    }
    QWidget* outgoing = detail_ ? static_cast<QWidget*>(detail_.data()) : index_;
    shownIdentifier_ = wanted;
    if (record) {
        detail_ = new MessageDetailView(services_, *record, this);
        slide(detail_, outgoing, true);
    } else {
        detail_ = nullptr;
        index_->reload();
        slide(index_, outgoing, false);
        // Back on the index, the row of the message that was open sits in the middle.
        if (previous && !selection) index_->centerOn(*previous);
    }
    // The header follows what is shown, whoever changed the selection.
    if (selectionChanged_) selectionChanged_(record.has_value());
}

void MessagesView::slide(QWidget* incoming, QWidget* outgoing, bool towardsDetail) {
    completeAnimation();
    // A detail that is going away is gone for good; the index stays for the next return.
    const auto finish = [this, outgoing = QPointer<QWidget>(outgoing)] {
        if (!outgoing) return;
        if (outgoing == index_)
            outgoing->hide();
        else
            outgoing->deleteLater();
        placeStatic();
    };
    incoming->setGeometry(rect());
    incoming->show();
    incoming->raise();
    const bool reduce = services_.reducedMotion && services_.reducedMotion->shouldReduceMotion();
    if (reduce || outgoing == incoming || !isVisible()) {
        if (outgoing != incoming) finish();
        return;
    }
    const int width = this->width();
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(slideMilliseconds);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    QPointer<QWidget> in(incoming), out(outgoing);
    connect(animation, &QVariantAnimation::valueChanged, this, [=](const QVariant& value) {
        const double t = value.toDouble();
        // With a width of 400 and t at 0.25, a detail comes in at x 300 while the index leaves at
        // x -100; on the way back both signs flip.
        const int direction = towardsDetail ? 1 : -1;
        if (in) in->move(qRound(direction * width * (1 - t)), 0);
        if (out) out->move(qRound(-direction * width * t), 0);
    });
    connect(animation, &QVariantAnimation::finished, this, finish);
    animation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void MessagesView::placeStatic() {
    if (isAnimating()) return;
    QWidget* shown = detail_ ? static_cast<QWidget*>(detail_.data()) : index_;
    shown->setGeometry(rect());
    shown->show();
    if (detail_) index_->hide();
}

void MessagesView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The slide keeps the width it started with, so it has to end before the new size is applied;
    // placeStatic() would also return at once while it runs.
    completeAnimation();
    placeStatic();
}

bool MessagesView::handleWheel(Qt::ScrollPhase phase, QPointF pixelDelta, bool inverted) {
    return swipe_.handle(phase, pixelDelta, inverted, width(), [this] {
        if (showMessageIndex_) showMessageIndex_();
    });
}

}  // namespace lumivex
