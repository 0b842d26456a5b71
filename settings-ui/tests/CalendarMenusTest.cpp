// The calendar menus of a calendar break's Schedule page and of the Rules pane, over calendar files
// the user added in an earlier run of the program: after the window and the program start again,
// each menu opens with the files' calendars, the item that adds more and one per file to take it
// away.
#include "activity/CalendarManager.h"
#include "activity/widgets/CalendarPopup.h"
#include "model/break/Schedule.h"
#include "model/settings/Rule.h"
#include "model/settings/Rules.h"
#include "platform/desktop/IcsEventStoreCache.h"
#include "platform/testing/ModalWatchdog.h"
#include "settings-ui/BreakDetailController.h"
#include "settings-ui/tests/SettingsFixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using testkit::SettingsFixture;

void writeCalendar(const QString& path, const char* name) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("BEGIN:VCALENDAR\nVERSION:2.0\nX-WR-CALNAME:") + name + "\nEND:VCALENDAR\n");
}

// One run of the program: its scheduler, its calendar manager made as the program makes it (over
// the files the user defaults name), and its settings window, over the user defaults every run
// shares.
struct ProgramRun {
    explicit ProgramRun(const std::shared_ptr<UserDefaults>& defaults) : f({QStringLiteral("Meetings")}) {
        auto cache = std::make_shared<IcsEventStoreCache>(CalendarManager::calendarFiles(*defaults));
        calendars = std::make_shared<CalendarManager>(cache->current(), f.h.clock);
        calendars->setQueue(f.h.queue);
        calendars->setCalendarFilesHandling(defaults, [cache](const QStringList& paths) {
            cache->setPaths(paths);
            return std::static_pointer_cast<EventStore>(cache->current());
        });
        CalendarManager::setShared(calendars);
        f.defaults = defaults;
        f.services.context = SettingsContext::make(f.host.get(), f.h.queue, f.h.clock, defaults, f.h.notifications, f.reducedMotion);
        f.bridge(QStringLiteral("Meetings"))->document()->schedule()->setAdjustment(Break::Schedule::Adjustment::calendar);
        auto rule = std::make_shared<Settings::Rules::Rule>();
        rule->identifier = QStringLiteral("RULE-CALENDAR");
        rule->kind = Settings::Rules::Rule::Kind::calendar;
        rule->isEnabled = true;
        f.h.settings().rules()->setItems({rule});
    }
    ~ProgramRun() {
        closeWindow();
        CalendarManager::setShared(nullptr);
    }
    // The window and the pages it let go of later: each program's scheduler goes with its run.
    void closeWindow() {
        if (f.window) f.window->close();
        delete f.window;
        f.window = nullptr;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void settle() {
        for (int i = 0; i < 3; ++i) f.settle();
    }
    QComboBox* scheduleMenu() {
        f.open();
        f.sidebar().handleRowAction(QStringLiteral("select"), f.bridge(QStringLiteral("Meetings"))->info()->identifier(), nullptr);
        settle();
        auto* pane = qobject_cast<BreakDetailController*>(f.window->detailContainer()->currentViewController());
        if (!pane) return nullptr;
        if (pane->pageController()->view()->findChild<QComboBox*>(QStringLiteral("calendarPopUp")) == nullptr) {
            pane->segment(1)->click();
            settle();
        }
        return pane->pageController()->view()->findChild<QComboBox*>(QStringLiteral("calendarPopUp"));
    }
    QComboBox* rulesMenu() {
        f.open();
        f.sidebar().handleRowAction(QStringLiteral("select"), QStringLiteral("rulesDetail"), nullptr);
        // The pane fills its rules' menus once the calendars have come, within a second.
        for (int i = 0; i < 3; ++i) f.settle(0.5);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return f.window->detailContainer()->currentViewController()->view()->findChild<QComboBox*>(QStringLiteral("calendarMenu"));
    }
    // The menu opened as a user opens it: what it offers.
    QStringList opened(QComboBox* menu) {
        if (!menu) return {QStringLiteral("(no menu)")};
        menu->showPopup();
        QApplication::processEvents();
        QStringList shown;
        if (!menu->view()->isVisible()) shown << QStringLiteral("(did not open)");
        const auto* items = qobject_cast<const QStandardItemModel*>(menu->model());
        for (int i = 0; i < menu->count(); ++i)
            if (!menu->itemText(i).isEmpty() && items->item(i)->isEnabled()) shown << menu->itemText(i);
        menu->hidePopup();
        QApplication::processEvents();
        return shown;
    }
    void choose(QComboBox* menu, const QString& title) {
        const int index = menu->findText(title);
        ASSERT_GE(index, 0) << title.toStdString();
        menu->setCurrentIndex(index);
        emit menu->activated(index);
        settle();
    }

    SettingsFixture f;
    std::shared_ptr<CalendarManager> calendars;
};

TEST(CalendarMenus, openWithTheirFilesAfterTheWindowAndTheProgramStartAgain) {
    // What an earlier window let go of goes before this test's schedulers start.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTemporaryDir dir;
    const QString work = dir.filePath(QStringLiteral("work.ics")), home = dir.filePath(QStringLiteral("home.ics"));
    writeCalendar(work, "Work");
    writeCalendar(home, "Home");
    auto defaults = std::make_shared<UserDefaults>(dir.filePath(QStringLiteral("defaults.json")));
    // The file dialog answers with one file, then the other; no other dialog opens.
    QStringList answers = {work, home};
    int asked = 0;
    calendarPopup::setFilesChooser([&](QWidget*, const QString&) {
        ++asked;
        return answers.isEmpty() ? QStringList() : QStringList{answers.takeFirst()};
    });
    testkit::ModalWatchdog watchdog([](QWidget* open) {
        // The menus' own lists are what the test opens.
        if (!open->inherits("QComboBoxPrivateContainer")) ADD_FAILURE() << "a " << open->metaObject()->className() << " opened";
    });

    const QStringList expected = {QStringLiteral("Home"), QStringLiteral("Work"), calendarPopup::addCalendarFilesTitle,
                                  QStringLiteral("Remove “work.ics”"), QStringLiteral("Remove “home.ics”")};
    {
        ProgramRun first(defaults);
        QComboBox* menu = first.scheduleMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(first.opened(menu), QStringList{calendarPopup::addCalendarFilesTitle});
        first.choose(menu, calendarPopup::addCalendarFilesTitle);
        // The dialog ran after the pop-up's signal, on the page's queue.
        EXPECT_EQ(asked, 1);
        menu = first.scheduleMenu();
        first.choose(menu, calendarPopup::addCalendarFilesTitle);
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(CalendarManager::calendarFiles(*defaults), (QStringList{work, home}));
        EXPECT_EQ(first.opened(first.scheduleMenu()), expected);
    }
    {
        // The window opens again in the same run of the program.
        ProgramRun run(defaults);
        for (int window = 0; window < 2; ++window) {
            EXPECT_EQ(run.opened(run.scheduleMenu()), expected) << "Schedule page, window " << window;
            EXPECT_EQ(run.opened(run.rulesMenu()), expected) << "Rules pane, window " << window;
            run.closeWindow();
        }
    }
    calendarPopup::setFilesChooser({});
}

}  // namespace
}  // namespace lumivex
