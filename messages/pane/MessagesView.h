#pragma once

#include "messages/pane/MessageDetailView.h"
#include "messages/pane/MessagesPageRules.h"
#include "messages/pane/MessagesPaneServices.h"
#include "platform/NotificationCenter.h"
#include "platform/Subscription.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>


namespace lumivex {

class MessagesIndexView;

// The content of the Messages pane: the index, or one message, sliding between the two (at once
// under reduced motion). Follows the engine's selection, list and search; opens a message on a
// card click or on the engine's show-detail request and tells the page; a swipe back asks the
// page to return to the index.
class MessagesView : public QWidget {
    Q_OBJECT
public:
    static constexpr int slideMilliseconds = 200;

    MessagesView(MessagesPaneServices services, std::function<void(bool)> selectionChanged,
                 std::function<void()> showMessageIndex, QWidget* parent = nullptr);
    ~MessagesView() override;

    MessagesIndexView* index() const { return index_; }
    // The detail now shown; none on the index.
    MessageDetailView* detail() const { return detail_; }
    bool isAnimating() const;
    // A wheel event inside this view, as the swipe back sees it; true when taken.
    bool handleWheel(Qt::ScrollPhase phase, QPointF pixelDelta, bool inverted);

    void openFromIndex(const QString& identifier);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void completeAnimation();
    void slide(QWidget* incoming, QWidget* outgoing, bool towardsDetail);
    void placeStatic();

    MessagesPaneServices services_;
    std::function<void(bool)> selectionChanged_;
    std::function<void()> showMessageIndex_;
    MessagesIndexView* index_ = nullptr;
    QPointer<MessageDetailView> detail_;
    std::optional<QString> shownIdentifier_;
    std::optional<QString> previousSelection_;
    QPointer<QVariantAnimation> animation_;
    SwipeBackTracker swipe_;
    Subscription showDetailObserver_;
};

}  // namespace lumivex
