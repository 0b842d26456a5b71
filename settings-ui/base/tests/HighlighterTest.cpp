// The highlighter over a real (offscreen) window: the outline's place and size, the scroll into
// view, the pulse, fade and end on the main queue's clock, reduced motion, restarts, clearing,
// and clicks passing through.
#include "settings-ui/base/SettingsDestinationManager.h"
#include "settings-ui/base/SettingsHighlightOverlay.h"
#include "settings-ui/base/SettingsHighlighter.h"
#include "settings-ui/base/testing/RecordingSettingsHost.h"

#include <QApplication>
#include <QCheckBox>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using testkit::SettingsTestContext;

const QString loginPath = QStringLiteral("settings.options.login");

// A window whose content scrolls, with a check box far below the first screenful.
struct Window {
    // The 900 pixels of spacing against a window 300 high put both check boxes below the visible
    // part, so the scroll bar starts at 0 and any later value above 0 shows that the highlighter
    // scrolled.
    Window() {
        window.resize(400, 300);
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        layout->setContentsMargins(0, 0, 0, 0);
        area = new QScrollArea;
        // With a resizable widget the pane grows to its layout's minimum height, which is what
        // gives the area something to scroll.
        area->setWidgetResizable(true);
        pane = new QWidget;
        auto* paneLayout = new QVBoxLayout(pane);
        paneLayout->addSpacing(900);
        check = new QCheckBox(QStringLiteral("Start at login"));
        other = new QCheckBox(QStringLiteral("Other"));
        paneLayout->addWidget(check);
        paneLayout->addWidget(other);
        area->setWidget(pane);
        layout->addWidget(area);
        window.setCentralWidget(central);
        window.show();
        // Delivers the pending show and layout events, so the geometry is settled before a test
        // measures it.
        QApplication::processEvents();
    }
    QMainWindow window;
    // The window owns these widgets through their Qt parents; the pointers only borrow them.
    QScrollArea* area;
    QWidget* pane;
    QCheckBox* check;
    QCheckBox* other;
};

// Goes through global coordinates because the overlay and the control sit in different branches of
// the widget tree. The result depends on the current scroll position, so call it only after the
// reveal.
QRectF rectIn(QWidget* overlay, QWidget* control) {
    return QRectF(overlay->mapFromGlobal(control->mapToGlobal(QPoint(0, 0))), QSizeF(control->size()));
}

void post(SettingsTestContext& t, const QString& path) {
    t.center->post(Notification{SettingsDestinationManager::highlightDestinationNotification, std::any(path), nullptr, {}});
}

TEST(Highlighter, outlinesTheScrolledTargetThenPulsesFadesAndEndsAfterThirtySeconds) {
    SettingsTestContext t;
    // Declared after the context, so the widgets are destroyed while the highlighter still exists.
    Window w;
    auto& highlighter = *t.context->highlighter;
    highlighter.registerTargetInView(w.pane, {w.check}, loginPath);
    post(t, loginPath);
    // Posting alone shows and scrolls nothing; the reveal waits until the queue's clock is
    // advanced.
    EXPECT_EQ(highlighter.overlay(), nullptr);
    EXPECT_EQ(w.area->verticalScrollBar()->value(), 0);

    t.queue->advance(0.25);
    ASSERT_NE(highlighter.overlay(), nullptr);
    auto* overlay = highlighter.overlay();
    EXPECT_GT(w.area->verticalScrollBar()->value(), 0) << "scrolled into view";
    EXPECT_EQ(overlay->parentWidget(), w.window.centralWidget());
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QRectF control = rectIn(overlay, w.check);
    ASSERT_EQ(overlay->rectangles().size(), 1);
    // The outline is 4 pixels wider on the left and right and 3 on the top and bottom: a control
    // at (10, 50) of 100 by 20 gives (6, 47) and 108 by 26.
    EXPECT_EQ(overlay->rectangles().first(), control.adjusted(-4, -3, 4, 3));
    EXPECT_TRUE(overlay->isPulsing());
    EXPECT_EQ(highlighter.announcements(), 1);
    // Clicks reach the control below the outline.
    const QPoint centre = w.check->mapToGlobal(w.check->rect().center());
    // widgetAt() skips widgets that are transparent for mouse events, so it finds the check box
    // although the overlay lies over it.
    EXPECT_EQ(QApplication::widgetAt(centre), w.check);

    t.queue->advance(SettingsHighlighter::pulseSeconds);
    EXPECT_TRUE(overlay->isFading());
    EXPECT_EQ(highlighter.messageAttentionPath(), loginPath);
    // Stops 0.01 s short of the fade's length, then passes it by 0.01 s, so the end is pinned to
    // that narrow span.
    t.queue->advance(SettingsHighlighter::fadeSeconds - 0.01);
    EXPECT_NE(highlighter.overlay(), nullptr);
    t.queue->advance(0.02);
    EXPECT_EQ(highlighter.overlay(), nullptr);
    EXPECT_FALSE(highlighter.messageAttentionPath());
}

TEST(Highlighter, withReducedMotionTheOutlineStaysSteadyForThirtySeconds) {
    SettingsTestContext t;
    // Set before the post, so the whole sequence runs with reduced motion.
    t.reducedMotion->setReduce(true);
    Window w;
    auto& highlighter = *t.context->highlighter;
    highlighter.registerTargetInView(w.pane, {w.check}, loginPath);
    post(t, loginPath);
    t.queue->advance(0.25);
    ASSERT_NE(highlighter.overlay(), nullptr);
    EXPECT_FALSE(highlighter.overlay()->isPulsing());
    t.queue->advance(20);
    ASSERT_NE(highlighter.overlay(), nullptr);
    EXPECT_FALSE(highlighter.overlay()->isFading());
    // The clock now stands at 30.25 s; at 20.25 s the outline was still there and not fading.
    t.queue->advance(10);
    EXPECT_EQ(highlighter.overlay(), nullptr);
}

TEST(Highlighter, aNewerDestinationRestartsAndClearingEndsAtOnce) {
    SettingsTestContext t;
    Window w;
    auto& highlighter = *t.context->highlighter;
    highlighter.registerTargetInView(w.pane, {w.check}, loginPath);
    highlighter.registerTargetInView(w.pane, {w.other}, QStringLiteral("settings.options.presence"));
    post(t, loginPath);
    t.queue->advance(20);
    post(t, QStringLiteral("settings.options.presence"));
    t.queue->advance(0.25);
    const QRectF other = rectIn(highlighter.overlay(), w.other);
    // value(0) gives an empty rectangle when the list is empty, so a missing outline fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(highlighter.overlay()->rectangles().value(0), other.adjusted(-4, -3, 4, 3));
    // The clock reaches 35.25 s: past 30 s for the first post, but only 15.25 s after the second,
    // made at 20 s.
    t.queue->advance(15);
    EXPECT_NE(highlighter.overlay(), nullptr) << "the first sequence's end does not clear the newer one";

    // Anything but a path leaves the sequence alone.
    t.center->post(Notification{SettingsDestinationManager::highlightDestinationNotification, std::any(42), nullptr, {}});
    EXPECT_EQ(highlighter.messageAttentionPath(), QStringLiteral("settings.options.presence"));

    // Clears through the view the targets were registered with, and takes effect without the clock
    // moving.
    highlighter.clearAttentionInView(w.pane);
    EXPECT_EQ(highlighter.overlay(), nullptr);
    EXPECT_FALSE(highlighter.messageAttentionPath());
}

TEST(Highlighter, registrationsFollowVisibilityAndOnlyTheirOwnViewUnregisters) {
    SettingsTestContext t;
    Window w;
    auto& highlighter = *t.context->highlighter;
    highlighter.registerTargetInView(w.pane, {w.check}, loginPath);
    ASSERT_TRUE(highlighter.hasTarget(loginPath));
    // The scroll area contains the pane but did not register the target, so its request changes
    // nothing.
    highlighter.unregisterTargetInView(w.area, loginPath);
    EXPECT_TRUE(highlighter.hasTarget(loginPath));
    w.check->hide();
    // Registering again with only hidden controls drops the target that the same view had
    // registered before.
    highlighter.registerTargetInView(w.pane, {w.check}, loginPath);
    EXPECT_FALSE(highlighter.hasTarget(loginPath)) << "all controls hidden";
    highlighter.registerTargetInView(w.pane, QRectF(1, 2, 3, 4), loginPath);
    EXPECT_EQ(highlighter.targetRect(loginPath), QRectF(1, 2, 3, 4));
    highlighter.unregisterTargetInView(w.pane, loginPath);
    EXPECT_FALSE(highlighter.hasTarget(loginPath));

    // A target registered after the reveal gets the outline at once.
    post(t, loginPath);
    // The reveal time passes with no target registered, yet the path stays wanted.
    t.queue->advance(0.25);
    EXPECT_EQ(highlighter.overlay(), nullptr);
    w.check->show();
    // The check box must be shown first, since a hidden one gives no target. The clock does not
    // move after this call, so registering itself brings up the outline.
    highlighter.registerTargetInView(w.pane, {w.check}, loginPath);
    EXPECT_NE(highlighter.overlay(), nullptr);
}

}  // namespace
}  // namespace lumivex
