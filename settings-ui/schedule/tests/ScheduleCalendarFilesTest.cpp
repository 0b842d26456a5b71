/*
 * Tests adding and removing calendar files through the calendar menu of the real Schedule page.
 * The fixture replaces the file dialog with a function that records the folder it was given and
 * returns a prepared answer, and it puts the calendar manager and the model on the test's queue.
 * Each menu choice is followed by settle(), so the checks see the page after its queued work. The
 * single test runs as one sequence in which each step builds on the files and the choice left by
 * the one before.
 */
#include "platform/testing/Printers.h"
#include "settings-ui/schedule/tests/ScheduleFixture.h"
#include "activity/widgets/CalendarPopup.h"
#include "model/break/Schedule.h"
#include "settings-ui/base/SettingsHighlighter.h"
#include "settings-ui/schedule/ScheduleBasicsView.h"
#include "settings-ui/schedule/ScheduleNativePickers.h"
#include "settings-ui/schedule/ScheduleView.h"

#include <QApplication>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using testkit::ScheduleFixture;

// The Schedule page of a calendar break over calendar files chosen through the replaced dialog.
struct ScheduleCalendarFiles : ScheduleFixture {
    ScheduleCalendarFiles() {
        calendar->setQueue(h.queue);
        // Calendar manager and model share the queue that settle() runs, so their later steps
        // happen when the test asks for them.
        model->setQueue(h.queue);
        calendar->setCalendarFilesHandling(defaults, [](const QStringList& paths) { return std::make_shared<IcsEventStore>(paths); });
        // Starts with a store without files, so the menu offers no calendar at first.
        calendar->setStore(std::make_shared<IcsEventStore>(QStringList()));
        calendarPopup::setFilesChooser([this](QWidget*, const QString& directory) {
            dialogs << directory;
            return answer;
        });
        // The calendar adjustment is set before the refresh and the first apply(), so the page
        // already opens as that of a calendar break.
        schedule().setAdjustment(Break::Schedule::Adjustment::calendar);
        model->refresh(item);
        view = std::make_unique<ScheduleView>(
            model.get(), std::make_shared<SettingsHighlighter>(h.queue, h.notifications, std::make_shared<FixedReducedMotion>()));
        view->resize(760, 620);
        view->apply();
        view->show();
        settle();
    }
    // The chooser is set through a free function and outlives this fixture, while the replacement
    // captures this. It must be cleared before the object is gone.
    ~ScheduleCalendarFiles() { calendarPopup::setFilesChooser({}); }

    void settle() {
        // Queued work runs first, as it may change the model and post the Qt events that are
        // handled next.
        h.runPending();
        QApplication::processEvents();
    }
    ScheduleCalendarPicker* picker() const { return view->basicsView()->calendarPicker(); }
    QStringList items() const {
        QStringList out;
        // Without the headers of the accounts (each folder of files is one).
        const auto* model = qobject_cast<const QStandardItemModel*>(picker()->model());
        for (int i = 0; i < picker()->count(); ++i)
            if (!picker()->itemText(i).isEmpty() && model->item(i)->isEnabled()) out << picker()->itemText(i);
        return out;
    }
    // Picks an entry as a user would. A failed assertion returns only from this function, so the
    // test itself goes on.
    void choose(const QString& title) {
        const int index = picker()->findText(title);
        ASSERT_GE(index, 0) << title.toStdString() << " in " << items().join(QLatin1String(" | ")).toStdString();
        picker()->setCurrentIndex(index);
        // setCurrentIndex does not send activated, which Qt keeps for the user's choices, so it is
        // emitted by hand.
        emit picker()->activated(index);
        settle();
    }

    std::unique_ptr<ScheduleView> view;
    // The paths the replaced dialog returns; set it before choosing the entry that opens the
    // dialog.
    QStringList answer;
    // The starting folder of each dialog, in the order they were opened.
    QStringList dialogs;
};

TEST(ScheduleCalendarFilesTest, TheCalendarMenuAddsASecondFileAndTakesOneAway) {
    ScheduleCalendarFiles f;
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home.ics"));
    QFile file(home);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("BEGIN:VCALENDAR\nVERSION:2.0\nX-WR-CALNAME:Home\nEND:VCALENDAR\n");
    file.close();
    // With no file there is nothing to choose or remove, so adding is the only enabled entry.
    ASSERT_EQ(f.items(), QStringList{calendarPopup::addCalendarFilesTitle});

    f.answer = {ScheduleFixture::calendarPath()};
    f.choose(calendarPopup::addCalendarFilesTitle);
    EXPECT_EQ(f.items(), (QStringList{QStringLiteral("Work"), calendarPopup::addCalendarFilesTitle, QStringLiteral("Remove “work.ics”")}));
    f.choose(QStringLiteral("Work"));
    EXPECT_EQ(f.schedule().calendarIdentifier(), ScheduleFixture::calendarIdentifier());

    // The second file: the dialog starts beside the first, and the break keeps its calendar.
    f.answer = {home};
    f.choose(calendarPopup::addCalendarFilesTitle);
    EXPECT_EQ(f.dialogs, (QStringList{QDir::homePath(), QStringLiteral(LUMIVEX_SCHEDULE_TEST_DATA)}));
    EXPECT_EQ(f.items(), (QStringList{QStringLiteral("Work"), QStringLiteral("Home"), calendarPopup::addCalendarFilesTitle,
                                      QStringLiteral("Remove “work.ics”"), QStringLiteral("Remove “home.ics”")}));
    EXPECT_EQ(f.picker()->currentText(), QStringLiteral("Work"));

    // The break's file taken away: its menu shows the unavailable warning; the choice stays.
    f.choose(QStringLiteral("Remove “work.ics”"));
    EXPECT_EQ(f.picker()->currentText(), calendarPopup::warningTitle);
    EXPECT_EQ(f.schedule().calendarIdentifier(), ScheduleFixture::calendarIdentifier());
    // The stored file list drops work.ics although the schedule still names its calendar; the two
    // are kept separately.
    EXPECT_EQ(CalendarManager::calendarFiles(*f.defaults), QStringList{home});
}

}  // namespace
}  // namespace lumivex
