#pragma once

#include "platform/Observation.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QFrame;
class QToolButton;

namespace lumivex {

class ActionButtonsLayout;
class BreakSession;

// The content of a control panel: the teaser card, the progress with its times and start button,
// the postpone, skip and end buttons, the manual actions and the counters, on a dark rounded card.
// It shows the session's state as the session changes and turns clicks into session calls; a drag
// on its background moves its window. Main thread only.
class ControlPanelView final : public QWidget {
public:
    static constexpr int margin = 5;       // transparent, around the rounded card
    static constexpr int cornerRadius = 10;
    static constexpr double actionsSpacing = 12;
    static constexpr double actionsMaximumHeight = 240;

    // `panelWidth`: the width of the panel it fills, which its content is measured at (all panels of
    // a break have the same, so they all measure the same heights); 0: its own width.
    explicit ControlPanelView(std::shared_ptr<BreakSession> session, QWidget* parent = nullptr, int panelWidth = 0);
    ~ControlPanelView() override;

    // Shows the session's current state (also called on every change of it), in one pass: the
    // heights it measures for the session are taken in the same pass.
    void refresh();
    // Puts the keyboard focus on the first button that takes a click, so Tab, Space and Return work
    // the panel without a pointer.
    void focusFirstButton();
    // Called as the user starts dragging the panel by its card: once the pointer has moved the drag
    // distance with the button held. A press and release in place is a click, never a drag.
    std::function<void()> dragStarted;

    // The rounded card drawn in a view of that size, inside its transparent margin; as a region,
    // what a window shaped to the card keeps.
    static QRectF cardRect(const QSize& size);
    static QRegion cardRegion(const QSize& size);
    // The card's fill, a little translucent where a compositor blends it.
    static QColor cardColour() { return QColor(38, 38, 40, 235); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void refreshMessage();
    void refreshProgress();
    void refreshButtons();
    void refreshActions();
    void rebuildActions();
    void measure();
    int contentWidth() const;
    void changed();

    std::shared_ptr<BreakSession> session_;
    std::vector<ObservationRegistrar::Token> observations_;
    const int panelWidth_;
    bool refreshing_ = false;
    QPoint dragOffset_;
    QPoint pressedAt_;
    bool pressed_ = false;
    bool dragging_ = false;
    bool manualDrag_ = false;

    QWidget* messageArea_ = nullptr;
    QWidget* card_ = nullptr;
    QLabel* cardIcon_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QToolButton* dismissButton_ = nullptr;
    QLabel* acknowledged_ = nullptr;
    QWidget* waiting_ = nullptr;
    QLabel* waitingElapsed_ = nullptr;
    QLabel* waitingRemaining_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* previewButton_ = nullptr;
    QWidget* running_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* elapsed_ = nullptr;
    QLabel* remaining_ = nullptr;
    QWidget* buttonRow_ = nullptr;
    QPushButton* postpone1_ = nullptr;
    QPushButton* postpone2_ = nullptr;
    QPushButton* endButton_ = nullptr;
    QFrame* divider_ = nullptr;
    QScrollArea* actionsArea_ = nullptr;
    QWidget* actionsContent_ = nullptr;
    ActionButtonsLayout* actionsLayout_ = nullptr;
    QStringList actionIdentifiers_;
    QLabel* counters_ = nullptr;
};

}  // namespace lumivex
