/*
 * Runs real break windows under control of a test: the fixture supplies time, pointer, hues and
 * defaults, and a delegate records what the session reports as plain strings. A test first calls
 * makeSession, which ties a session, its delegate and the delegate's coordinator together, and
 * then reads reports or inspects the windows. The service callbacks read the fixture's members
 * when they are called, so a test can change those values midway.
 */
#pragma once

#include "breakhelper/BreakSession.h"
#include "breakhelper/tests/Fakes.h"
#include "breakhelper/windows/WidgetWindowCoordinator.h"
#include "breakhelper/windows/WindowServices.h"
#include "model/break/Display.h"
#include "model/settings/Settings.h"
#include "platform/gui/QtScreens.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace lumivex::testkit {

// Reports of a session, and the coordinator it drives.
class WindowsDelegate final : public BreakSessionDelegate {
public:
    void notifyStartingBreak(const std::shared_ptr<Break>&) override { reports << QStringLiteral("starting"); }
    void notifyBeginningBreak(const std::shared_ptr<Break>&) override { reports << QStringLiteral("beginning"); }
    // The bool is formatted as a number, so a finished break reports "ending 1" and an unfinished
    // one "ending 0".
    void notifyEndingBreak(const std::shared_ptr<Break>&, bool finished) override {
        reports << QStringLiteral("ending %1").arg(finished);
    }
    void notifyEndedBreak(const std::shared_ptr<Break>&, qint64 defer) override {
        reports << QStringLiteral("ended %1").arg(defer);
        // The coordinator is null until makeSession has built the session, hence the check.
        if (coordinator) coordinator->hideBreakWindows();
    }
    void scheduleTermination() override {}
    void requestManualAction(const QString& id, std::function<void(std::optional<QString>)> completion) override {
        reports << QStringLiteral("action ") + id;
        // The completion is kept rather than called, so the test decides when and with what the
        // action is answered.
        completions.push_back(std::move(completion));
    }
    void notifyMessageClicked(const QString& id) override { reports << QStringLiteral("clicked ") + id; }
    void notifyMessageDismissed(const QString&) override {}
    void announce(const QString&) override {}
    BreakWindowCoordinator* windowCoordinator() override { return coordinator.get(); }

    QStringList reports;
    std::vector<std::function<void(std::optional<QString>)>> completions;
    std::shared_ptr<WidgetWindowCoordinator> coordinator;
};

// The user drags a panel by its card (where no button is) to `to`, its new top-left corner.
inline void dragPanel(ControlPanelWindow& panel, QPoint to) {
    ControlPanelView* view = panel.view();
    QPoint at(view->width() / 2, ControlPanelView::margin + 2);
    // Steps down 2 pixels at a time along the middle of the view until no child widget is under
    // the point, since a press on a button would go to the button.
    for (int y = ControlPanelView::margin + 2; y < view->height() && view->childAt(at); y += 2) at.setY(y);
    ASSERT_FALSE(view->childAt(at)) << "no bare card to drag by";
    const QPoint global = panel.pos() + view->mapTo(&panel, at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    // Local and global positions shift by the same amount: a panel at 100,100 dragged to 300,150
    // moves both by 200,50. The offset is taken before the move is sent, because the panel's
    // position changes with it.
    const QPoint by = to - panel.pos();
    QMouseEvent move(QEvent::MouseMove, at + by, global + by, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, at + by, global + by, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &release);
    ASSERT_EQ(panel.pos(), to);
}

// Two offscreen screens (1280x800 at 0,0 and 1024x768 at 1280,0), virtual time, a scripted
// pointer, fresh defaults.
class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal assertion here keeps the test body from running, so displayOf can rely on
        // indexes 0 and 1.
        ASSERT_EQ(QGuiApplication::screens().size(), 2) << "the tests need the two screens of their screens file";
        defaults = std::make_shared<UserDefaults>(dir.filePath(QStringLiteral("defaults.json")));
        services.helper = time.services;
        services.screens = std::make_shared<QtScreens>();
        services.pointer = [this] { return pointer; };
        services.defaults = defaults;
        // Queued hues are used up in order, and 0.5 is given once the list is empty.
        services.randomHue = [this] { return hues.isEmpty() ? 0.5 : hues.takeFirst(); };
        services.animatesOpacity = true;
        services.reduceMotion = [this] { return reduceMotion; };
    }

    std::shared_ptr<BreakSession> makeSession(std::shared_ptr<Break> item, bool preview = false,
                                              std::optional<BreakMessageTeaser> message = std::nullopt) {
        // The order matters: the session needs the delegate, and the coordinator needs the
        // session, so the coordinator is put into the delegate last.
        delegate = std::make_shared<WindowsDelegate>();
        session = std::make_shared<BreakSession>(time.services, std::move(item), std::make_shared<Settings>(), preview,
                                                 std::move(message), delegate);
        delegate->coordinator = std::make_shared<WidgetWindowCoordinator>(services, session);
        return session;
    }
    // Valid only after makeSession, as the pointers are dereferenced unchecked.
    WidgetWindowCoordinator& windows() { return *delegate->coordinator; }

    // The break's display entry for a screen, by its index in the screen list.
    std::shared_ptr<Break::Display> displayOf(int screen) {
        const auto info = Break::Display::screenInfo(QtScreens().screens().at(screen));
        return session->breakItem()->display(info.screenID, info.uuid);
    }

    // Counts across the whole application, so windows left open by anything else are included.
    static int visibleTopLevels() {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) ++n;
        return n;
    }

    // Declared first so that it is destroyed last, after the fixture lets go of the defaults
    // stored inside it.
    QTemporaryDir dir;
    VirtualTime time;
    WindowServices services;
    std::shared_ptr<UserDefaults> defaults;
    QPoint pointer{10, 10};
    QList<double> hues;
    bool reduceMotion = false;
    std::shared_ptr<WindowsDelegate> delegate;
    std::shared_ptr<BreakSession> session;
};

}  // namespace lumivex::testkit
