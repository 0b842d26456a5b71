// The settings window: its visibility default, its size from launch to launch, the split view's
// remembered width, the delete command, the pending saves on closing, and screenshots of every pane.
#include "core/widgets/ZarvoContainerViewController.h"
#include "platform/testing/LogCapture.h"
#include "settings-ui/BreakDetailController.h"
#include "model/break/BreakSchedule.h"
#include "settings-ui/interval/IntervalPickerField.h"
#include "settings-ui/SettingsSplitViewController.h"
#include "settings-ui/base/AbstractDetailController.h"
#include "settings-ui/sidebar/SidebarContentController.h"
#include "settings-ui/sidebar/SidebarHostingView.h"
#include "settings-ui/tests/SettingsFixture.h"

#include <QApplication>
#include <QBackingStore>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTest>
#include <QDir>

#include <functional>

namespace lumivex {
namespace {

using testkit::LogCapture;
using testkit::SettingsFixture;

TEST(SettingsWindow, aClosedWindowGivesBackItsPixelsAndPaintsWholeWhenShownAgain) {
    SettingsFixture f({QStringLiteral("A")});
    SettingsWindowController& window = f.open();
    window.repaint();
    QBackingStore* store = window.backingStore();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->size(), window.size());
    window.close();
    QApplication::processEvents();
    EXPECT_LE(store->size().width() * store->size().height(), 1);
    window.show();
    QApplication::processEvents();
    window.repaint();
    EXPECT_EQ(window.backingStore()->size(), window.size());
}

TEST(SettingsWindow, visibilityIsRememberedExceptWhileQuitting) {
    SettingsFixture f;
    auto& window = f.open();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Lumivex Settings"));
    EXPECT_TRUE(f.defaults->boolForKey(QStringLiteral("settingsWindowVisible")));

    f.host->isQuitting = true;
    window.close();
    EXPECT_TRUE(f.defaults->boolForKey(QStringLiteral("settingsWindowVisible")));
    f.host->isQuitting = false;
    window.show();
    window.close();
    EXPECT_FALSE(f.defaults->boolForKey(QStringLiteral("settingsWindowVisible")));
    EXPECT_TRUE(f.defaults->dataForKey(QStringLiteral("NSWindow Frame settingsWindow")));
}

// Each launch makes a new window over the same defaults: it opens at the size the last one closed
// at, the first size included, however many launches follow.
TEST(SettingsWindow, keepsItsSizeFromOneLaunchToTheNext) {
    SettingsFixture f;
    const auto relaunch = [&f] {
        f.window->close();
        QApplication::processEvents();
        delete f.window;
        f.window = nullptr;
        return f.open().size();
    };
    const QSize first = f.open().size();
    EXPECT_EQ(first, QSize(780, 560));
    for (int launch = 2; launch <= 4; ++launch) EXPECT_EQ(relaunch(), first) << "launch " << launch;
    f.window->resize(903, 611);
    QApplication::processEvents();
    EXPECT_EQ(relaunch(), QSize(903, 611));
    EXPECT_EQ(relaunch(), QSize(903, 611));
}

// The program can end with the window open, never closing it: the frame is kept a moment after
// it changes, and a quit right after a change (the quit writes the pending saves) or a window
// destroyed before the moment passed keeps it too.
TEST(SettingsWindow, keepsItsFrameWhenTheProgramEndsWithTheWindowOpen) {
    struct Ending {
        const char* name;
        std::function<void(SettingsFixture&)> end;
    };
    const Ending endings[] = {
        {"a moment after the change", [](SettingsFixture& f) { f.h.advance(1); }},
        {"quit at once (its pending saves written)",
         [](SettingsFixture& f) {
             f.host->isQuitting = true;
             f.services.context->saves->flush();
         }},
        {"the window destroyed at once", [](SettingsFixture&) {}},
    };
    for (const Ending& ending : endings) {
        SettingsFixture f;
        auto& window = f.open();
        f.settle();
        window.setGeometry(QRect(QPoint(40, 50), QSize(900, 620)));
        QApplication::processEvents();
        const QRect frame = window.geometry();
        ASSERT_EQ(frame.size(), QSize(900, 620));
        ending.end(f);
        // Ended without a close.
        delete f.window;
        f.window = nullptr;
        auto& next = f.open();
        EXPECT_EQ(next.size(), QSize(900, 620)) << ending.name;
        EXPECT_EQ(next.geometry().topLeft(), frame.topLeft()) << ending.name;
    }
}

// A window without a taskbar entry (the program in the tray only) is a tool window, made anew when
// the entry comes or goes: it comes back with its contents where they were, launch after launch,
// whether the entry changed before the window was first shown or while it is open. The window
// manager's frame (a few pixels here) must not be added at each round.
TEST(SettingsWindow, comesBackWhereItWasWhenItsTaskbarEntryChanges) {
    struct Change {
        const char* name;
        std::function<void(SettingsWindowController&)> beforeShow;
        std::function<void(SettingsWindowController&)> whileShown;
    };
    const auto toolWindow = [](SettingsWindowController& window, bool tool) {
        const bool visible = window.isVisible();
        window.setWindowFlag(Qt::Tool, tool);
        if (visible) window.show();
    };
    const Change changes[] = {
        {"tray only from the launch", [&](auto& w) { toolWindow(w, true); }, {}},
        {"entry turned on and off while open", [&](auto& w) { toolWindow(w, true); },
         [&](auto& w) {
             toolWindow(w, false);
             QApplication::processEvents();
             toolWindow(w, true);
         }},
    };
    for (const Change& change : changes) {
        SettingsFixture f;
        const QRect placed(QPoint(140, 90), QSize(820, 600));
        {
            auto& window = f.open();
            window.setGeometry(placed);
            QApplication::processEvents();
            ASSERT_EQ(window.geometry(), placed) << change.name;
            window.close();
            delete f.window;
            f.window = nullptr;
        }
        for (int launch = 2; launch <= 4; ++launch) {
            auto* window = new SettingsWindowController(f.services);
            f.window = window;
            if (change.beforeShow) change.beforeShow(*window);
            window->showWindow();
            QApplication::processEvents();
            EXPECT_EQ(window->geometry(), placed) << change.name << ", launch " << launch;
            if (change.whileShown) {
                change.whileShown(*window);
                QApplication::processEvents();
                EXPECT_EQ(window->geometry(), placed) << change.name << ", launch " << launch << " after the change";
            }
            f.h.advance(1);
            window->close();
            delete f.window;
            f.window = nullptr;
        }
    }
}

// Where a window manager maps the window with its frame where the contents asked to be (the frame
// put at that point here, as i3 does with a floating window), the contents are asked back there,
// once, and stay from launch to launch. A place the window manager chose otherwise, and a move by
// the user once the window has been placed, are kept.
TEST(SettingsWindow, comesBackWhereItWasWhenTheWindowManagerPutsItsFrameThere) {
    const QRect placed(QPoint(140, 90), QSize(820, 600));
    struct Placement {
        const char* name;
        double after;      // seconds after the window was shown
        QPoint frameAt;    // where the window manager (or the user) puts the frame
        QPoint contentsAt; // where the contents must end
    };
    // The frame's edges are 2 pixels wide on the offscreen platform.
    const Placement placements[] = {
        {"the frame put where the contents were", 0, placed.topLeft(), placed.topLeft()},
        {"a place of the window manager's own", 0, QPoint(40, 30), QPoint(42, 32)},
        {"moved by the user later", 6, placed.topLeft(), placed.topLeft() + QPoint(2, 2)},
    };
    for (const Placement& placement : placements) {
        SettingsFixture f;
        auto& first = f.open();
        first.setGeometry(placed);
        QApplication::processEvents();
        first.close();
        delete f.window;
        f.window = nullptr;

        auto* window = new SettingsWindowController(f.services);
        f.window = window;
        window->showWindow();
        QApplication::processEvents();
        ASSERT_EQ(window->geometry(), placed) << placement.name;
        f.h.advance(placement.after);
        window->windowHandle()->setFramePosition(placement.frameAt);
        QApplication::processEvents();
        EXPECT_EQ(window->geometry().topLeft(), placement.contentsAt) << placement.name;
        f.h.advance(1);
        window->close();
        delete f.window;
        f.window = nullptr;
        EXPECT_EQ(f.open().geometry().topLeft(), placement.contentsAt) << placement.name << ", relaunched";
    }
}

TEST(SettingsWindow, closingWritesThePendingSavesAtOnce) {
    SettingsFixture f({QStringLiteral("A")});
    auto& window = f.open();
    auto* pane = qobject_cast<AbstractDetailController*>(window.detailContainer()->currentViewController());
    ASSERT_NE(pane, nullptr);
    pane->saveSettings();
    window.close();
    EXPECT_EQ(f.host->count(QStringLiteral("saveSettings")), 1);
    f.h.advance(2);
    EXPECT_EQ(f.host->count(QStringLiteral("saveSettings")), 1);
}

TEST(SettingsWindow, hidingTheDetailTwiceKeepsTheFirstWidth) {
    SettingsFixture f;
    auto& window = f.open();
    auto& split = *window.splitViewController();
    // The detail takes the rest (at least its 480).
    split.splitView()->setSizes({280, 500});
    split.hideDetailPane(false);
    EXPECT_EQ(split.expandedDividerPosition(), 280);
    split.splitView()->setSizes({200, 0});
    split.hideDetailPane(false);
    EXPECT_EQ(split.expandedDividerPosition(), 280);
    split.showDetailPane(false);
    EXPECT_EQ(split.currentDividerPosition(), 280);
}

// Edit › Delete deletes what is selected: the text being edited in a field, else the break selected
// in the sidebar, as the Delete key there does, with Undo to bring it back.
TEST(SettingsWindow, editDeleteDeletesTheSelectedBreakOrTheSelectedText) {
    SettingsFixture f({QStringLiteral("Eye Rest"), QStringLiteral("Micro")});
    auto& window = f.open();
    window.show();
    auto& sidebar = *window.sidebarController();
    // Nothing but a pane selected: nothing deleted.
    sidebar.handleRowAction(QStringLiteral("select"), QStringLiteral("generalDetail"), nullptr);
    EXPECT_TRUE(window.performCommand(QStringLiteral("delete:"), nullptr));
    EXPECT_EQ(f.h.scheduler->breaks().size(), 2u);

    sidebar.handleRowAction(QStringLiteral("select"), f.bridge(QStringLiteral("Micro"))->info()->identifier(), nullptr);
    // A field being edited takes the command for its text.
    auto* field = new QLineEdit(QStringLiteral("abc"), window.centralWidget());
    field->show();
    field->setFocus();
    field->setSelection(0, 2);
    QApplication::setActiveWindow(&window);
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);
    EXPECT_TRUE(window.performCommand(QStringLiteral("delete:"), nullptr));
    EXPECT_EQ(field->text(), QStringLiteral("c"));
    EXPECT_EQ(f.h.scheduler->breaks().size(), 2u);
    delete field;

    EXPECT_TRUE(window.performCommand(QStringLiteral("delete:"), nullptr));
    ASSERT_EQ(f.h.scheduler->breaks().size(), 1u);
    EXPECT_EQ(f.h.scheduler->breaks().front()->info()->name(), QStringLiteral("Eye Rest"));
    EXPECT_EQ(sidebar.selectedItem()->breakItem, f.bridge(QStringLiteral("Eye Rest")));
    EXPECT_EQ(f.h.undo->undoName(), QStringLiteral("Delete Break"));
    f.h.undo->undo();
    EXPECT_EQ(f.h.scheduler->breaks().size(), 2u);
}

// The Edit menu's commands go to the field with the focus on the break's Schedule page: Delete
// deletes the selected text of "Break for" and of "Next due" and keeps the break, and Undo there
// undoes what was typed, never the window's "Duplicate Break"; outside a field Undo is the
// window's own.
TEST(SettingsWindow, editCommandsActOnTheScheduleFieldWithTheFocus) {
    SettingsFixture f({QStringLiteral("Eye Rest"), QStringLiteral("Micro")});
    f.defaults->setObject(QStringLiteral("breakSchedulePage"), BreakDetailController::breakPageKey);
    auto& window = f.open();
    QApplication::setActiveWindow(&window);
    auto& sidebar = *window.sidebarController();
    sidebar.handleRowAction(QStringLiteral("select"), f.bridge(QStringLiteral("Micro"))->info()->identifier(), nullptr);
    f.settle();
    sidebar.duplicateBreak(nullptr);
    f.settle();
    ASSERT_EQ(f.h.scheduler->breaks().size(), 3u);
    ASSERT_EQ(f.h.undo->undoName(), QStringLiteral("Duplicate Break"));
    const int undoSteps = f.h.undo->undoCount();
    const auto copy = f.bridge(QStringLiteral("Micro copy"));
    ASSERT_NE(copy, nullptr);
    const qint64 duration = copy->schedule()->durationInterval()->amount();

    auto* picker = window.findChild<IntervalPickerField*>(QStringLiteral("durationPicker"));
    auto* nextDue = window.findChild<QDateTimeEdit*>(QStringLiteral("nextDuePicker"));
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(nextDue, nullptr);
    QWidget* cell = picker->amountCell();
    QTest::mouseClick(cell, Qt::LeftButton);
    f.settle();
    ASSERT_EQ(QApplication::focusWidget(), cell);
    // "20" selected, Edit › Delete: the amount goes, the break stays.
    EXPECT_EQ(window.validateFieldCommand(QStringLiteral("delete:")), true);
    EXPECT_TRUE(window.performCommand(QStringLiteral("delete:"), nullptr));
    EXPECT_EQ(picker->state().amountText(), QString());
    EXPECT_EQ(f.h.scheduler->breaks().size(), 3u);
    // Typed, then Undo: the typing goes, the duplicate stays.
    QTest::keyClicks(cell, QStringLiteral("7"));
    ASSERT_EQ(picker->state().amountText(), QStringLiteral("7"));
    EXPECT_EQ(window.validateFieldCommand(QStringLiteral("undo:")), true);
    EXPECT_TRUE(window.performCommand(QStringLiteral("undo:"), nullptr));
    EXPECT_EQ(picker->state().amountText(), QString::number(duration));
    EXPECT_EQ(window.validateFieldCommand(QStringLiteral("undo:")), false);
    EXPECT_TRUE(window.performCommand(QStringLiteral("undo:"), nullptr)) << "nothing left to undo is still the field's";
    EXPECT_EQ(f.h.undo->undoCount(), undoSteps);
    EXPECT_EQ(f.h.scheduler->breaks().size(), 3u);
    f.settle();
    EXPECT_EQ(copy->schedule()->durationInterval()->amount(), duration);

    // "Next due" with its hour selected.
    nextDue->setFocus(Qt::MouseFocusReason);
    nextDue->setSelectedSection(QDateTimeEdit::HourSection);
    f.settle();
    const QString shown = nextDue->findChild<QLineEdit*>()->text();
    EXPECT_EQ(window.validateFieldCommand(QStringLiteral("delete:")), true);
    EXPECT_TRUE(window.performCommand(QStringLiteral("delete:"), nullptr));
    EXPECT_NE(nextDue->findChild<QLineEdit*>()->text(), shown);
    EXPECT_EQ(f.h.scheduler->breaks().size(), 3u);
    EXPECT_EQ(window.validateFieldCommand(QStringLiteral("copy:")).has_value(), true);

    // Outside a field: Undo and Redo are the window's, and Delete deletes the selected break.
    sidebar.view()->setFocus();
    f.settle();
    EXPECT_EQ(window.validateFieldCommand(QStringLiteral("undo:")), std::nullopt);
    EXPECT_FALSE(window.performCommand(QStringLiteral("undo:"), nullptr));
    EXPECT_EQ(window.validateFieldCommand(QStringLiteral("cut:")), false);
    EXPECT_TRUE(window.performCommand(QStringLiteral("delete:"), nullptr));
    EXPECT_EQ(f.h.scheduler->breaks().size(), 2u);
}

TEST(SettingsWindow, screenshotsOfEveryPaneTheNamePageAndBothSidebars) {
    SettingsFixture f({QStringLiteral("Eye Rest"), QStringLiteral("Micro")});
    f.defaults->setObject(QStringLiteral("breakNamePage"), BreakDetailController::breakPageKey);
    auto& window = f.open();
    window.resize(860, 620);
    const QString folder = QStringLiteral(LUMIVEX_SCREENSHOTS);
    QDir().mkpath(folder);
    const auto grab = [&](const QString& name) {
        QApplication::processEvents();
        const QImage image = window.grab().toImage();
        EXPECT_FALSE(image.isNull()) << name.toStdString();
        EXPECT_TRUE(image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
    };
    for (const char* pane : {"generalDetail", "shortcutsDetail", "advancedDetail", "updateDetail"}) {
        f.sidebar().handleRowAction(QStringLiteral("select"), QLatin1String(pane), nullptr);
        f.settle();
        grab(QLatin1String(pane));
    }
    f.sidebar().handleRowAction(QStringLiteral("select"), f.bridge(QStringLiteral("Eye Rest"))->info()->identifier(), nullptr);
    f.settle();
    grab(QStringLiteral("breakNamePage"));

    SidebarListController status(f.services);
    QWidget* popup = status.view();
    popup->resize(320, 500);
    popup->show();
    QApplication::processEvents();
    EXPECT_TRUE(popup->grab().save(folder + QStringLiteral("/status-sidebar.png")));
}

}  // namespace
}  // namespace lumivex
