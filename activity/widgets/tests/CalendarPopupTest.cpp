/*
 * Fills a combo box with a manager's calendars and checks its rows, selection, item data and
 * icons. A fake store supplies fixed calendars and access states; the tests about adding and
 * removing files use real iCalendar files in temporary folders. fill() builds the rows at once,
 * while preparePopup() and the menu's actions finish when the manual queue is run. The user's part
 * is played by emitting activated() for a row, with the file dialog replaced by a lambda that
 * returns a list held by the test.
 */
#include "platform/testing/Printers.h"
#include "activity/CalendarManager.h"
#include "activity/tests/ActivityTestSupport.h"
#include "activity/widgets/CalendarPopup.h"
#include "platform/desktop/IcsEventStore.h"
#include "platform/testing/FakeDesktopServices.h"
#include "platform/testing/ManualQueue.h"
#include "platform/testing/VirtualClock.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

// What a pop-up shows: each item's title, "-" for a separator, "(…)" around a disabled one,
// "*" before the selected one.
QStringList shown(const QComboBox& popup) {
    QStringList rows;
    // QComboBox itself does not tell whether an item is enabled; its default model, a
    // QStandardItemModel, does.
    const auto* model = qobject_cast<const QStandardItemModel*>(popup.model());
    for (int i = 0; i < popup.count(); ++i) {
        QString row;
        // Separators are tested first because Qt disables them as well, so the next branch would
        // show them as an empty pair of brackets.
        if (popup.itemData(i, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator"))
            row = QStringLiteral("-");
        else if (!model->item(i)->isEnabled())
            row = QStringLiteral("(%1)").arg(popup.itemText(i));
        else
            row = popup.itemText(i);
        // The star goes before the brackets, so a selected disabled row reads "*(…)". With nothing
        // selected the current index is -1 and no row gets one.
        if (i == popup.currentIndex()) row.prepend(QLatin1Char('*'));
        rows.append(row);
    }
    return rows;
}

// The same without the account headers and separators (files of two folders are two accounts).
QStringList shownItems(const QComboBox& popup) {
    QStringList rows = shown(popup);
    // The selected warning about an unavailable calendar begins with "*" and not "(", so it stays
    // in the list while the account headers go.
    rows.removeIf([](const QString& row) { return row == QLatin1String("-") || row.startsWith(QLatin1Char('(')); });
    return rows;
}

class CalendarPopupTest : public ::testing::Test {
protected:
    // With this queue, answers wait until a test runs it, so the state before and after can both
    // be checked.
    CalendarPopupTest() { manager->setQueue(queue); }
    // The chooser is set outside the fixture and the tests' lambdas refer to their own local
    // variables, so it must be cleared before the next test.
    ~CalendarPopupTest() override { calendarPopup::setFilesChooser({}); }

    // Skips the queue: the store's access is read now and the rows are there on return.
    void fill(const QString& identifier) { preparePopupBody(manager, manager->store()->fullAccess(), &popup, identifier); }
    void add(const QString& id, const QString& title, const QString& source) {
        store->addCalendar({id, title, source, QStringLiteral("#336699")});
    }

    std::shared_ptr<testkit::VirtualClock> clock = std::make_shared<testkit::VirtualClock>();
    std::shared_ptr<testkit::ManualQueue> queue = std::make_shared<testkit::ManualQueue>(clock);
    std::shared_ptr<testkit::FakeEventStore> store = std::make_shared<testkit::FakeEventStore>();
    std::shared_ptr<CalendarManager> manager = std::make_shared<CalendarManager>(store, clock);
    // Declared last and so destroyed first, while the manager its rows came from still exists.
    QComboBox popup;
};

TEST_F(CalendarPopupTest, ListsCalendarsByAccountWithHeadersOnlyForTwoOrMore) {
    struct Case {
        const char* name;
        QList<EventCalendar> calendars;
        QString identifier;
        QStringList expected;
    };
    const auto cal = [](const char* id, const char* title, const char* source) {
        return EventCalendar{QString::fromUtf8(id), QString::fromUtf8(title), QString::fromUtf8(source), QStringLiteral("#ff0000")};
    };
    // The titles are expected in plain character order, not in that of a language: "Work" comes
    // before "work", and "Ärger" after "Team" because Ä has a higher code than T. Headers and
    // separators appear in the second case alone, where there are two accounts.
    const Case cases[] = {
        {"one account, upper case first", {cal("b", "work", "Files"), cal("a", "Work", "Files"), cal("c", "Home", "Files")},
         QStringLiteral("b"), {QStringLiteral("Home"), QStringLiteral("Work"), QStringLiteral("*work")}},
        {"two accounts, Default shown and sorted as this computer",
         {cal("a", "Team", "Shared"), cal("b", "Private", "Default"), cal("c", "Ärger", "Shared")}, QStringLiteral("c"),
         {QStringLiteral("(On This Computer)"), QStringLiteral("Private"), QStringLiteral("-"), QStringLiteral("(Shared)"),
          QStringLiteral("Team"), QStringLiteral("*Ärger")}},
        {"a stale identifier: the warning first and selected",
         {cal("a", "Team", "Files")}, QStringLiteral("gone"),
         {QStringLiteral("*(⚠️ Calendar unavailable — select a calendar)"), QStringLiteral("Team")}},
        {"nothing chosen yet: nothing selected", {cal("a", "Team", "Files")}, QString(), {QStringLiteral("Team")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case keeps the calendars of the last one out. The pop-up is the
        // same throughout, so filling has to replace the old rows and selection.
        store = std::make_shared<testkit::FakeEventStore>();
        for (const auto& calendar : c.calendars) store->addCalendar(calendar);
        manager->setStore(store);
        // activated() stands for a choice by the user. Selecting a row while filling must not emit
        // it, or the owner would take the fill for a new choice.
        QSignalSpy activated(&popup, &QComboBox::activated);
        fill(c.identifier);
        EXPECT_EQ(shown(popup), c.expected);
        EXPECT_EQ(activated.count(), 0);
        for (int i = 0; i < popup.count(); ++i) {
            // The item's data holds the calendar's identifier, which is what an owner keeps; the
            // title is for show and need not be unique.
            const QString id = popup.itemData(i).toString();
            if (popup.itemText(i) == QLatin1String("Team")) {
                EXPECT_EQ(id, QStringLiteral("a"));
                EXPECT_FALSE(popup.itemIcon(i).isNull());
            }
        }
    }
}

TEST_F(CalendarPopupTest, AnErrorOrNoAccessIsTheOneItem) {
    // Access is granted here, yet the error takes the place of the list. Its row is disabled and
    // not selected, and the identifier passed in brings up no warning of its own.
    store->access = {true, QStringLiteral("/x/team.ics: not an iCalendar file")};
    fill(QStringLiteral("a"));
    EXPECT_EQ(shown(popup), QStringList{QStringLiteral("(/x/team.ics: not an iCalendar file)")});

    // No access and no error means that there is nothing to read yet, so the one row is an enabled
    // offer to add files.
    store->access = {false, std::nullopt};
    fill(QStringLiteral("a"));
    EXPECT_EQ(shown(popup), QStringList{QStringLiteral("Add Calendar Files…")});
    // Not a calendar identifier, so an owner reading the choice as text finds none.
    EXPECT_NE(popup.itemData(0).typeId(), QMetaType::QString);
}

TEST_F(CalendarPopupTest, TheAnswerArrivesAfterTheCallAndFillsWhatIsThereThen) {
    add(QStringLiteral("a"), QStringLiteral("Team"), QStringLiteral("Files"));
    popup.addItem(QStringLiteral("previous"));
    // The old rows stay until the queue runs, so the pop-up is not empty in between.
    preparePopup(manager, &popup, QStringLiteral("a"));
    EXPECT_EQ(shown(popup), QStringList{QStringLiteral("*previous")});
    queue->runPending();
    EXPECT_EQ(shown(popup), QStringList{QStringLiteral("*Team")});

    // A pop-up gone before the answer is left alone.
    auto* doomed = new QComboBox;
    preparePopup(manager, doomed, QString());
    delete doomed;
    // There is nothing to expect here but that the waiting answer leaves the deleted widget
    // untouched.
    queue->runPending();
}

TEST_F(CalendarPopupTest, AddingCalendarFilesKeepsThemAndFillsThePopupWithTheirCalendars) {
    QTemporaryDir dir;
    // The settings live in the temporary folder, so the chosen files are kept apart from any real
    // ones.
    auto defaults = std::make_shared<UserDefaults>(dir.filePath(QStringLiteral("defaults.json")));
    QStringList opened;
    // Called with the full list of kept files whenever it changes; the store returned replaces the
    // manager's, and opened notes what was asked for.
    manager->setCalendarFilesHandling(defaults, [&](const QStringList& paths) {
        opened = paths;
        return std::make_shared<IcsEventStore>(paths);
    });
    // A store without files reports no access and no error, which gives the single row to add
    // some.
    manager->setStore(std::make_shared<IcsEventStore>(QStringList()));
    const QString good = dir.filePath(QStringLiteral("team.ics"));
    const QString bad = dir.filePath(QStringLiteral("broken.ics"));
    activitytest::writeFile(good, "BEGIN:VCALENDAR\nVERSION:2.0\nX-WR-CALNAME:Team\nCOLOR:#11AA22\nEND:VCALENDAR\n");
    activitytest::writeFile(bad, "not a calendar");

    preparePopup(manager, &popup, QString());
    queue->runPending();
    ASSERT_EQ(shown(popup), QStringList{QStringLiteral("Add Calendar Files…")});

    // The user cancels: nothing changes.
    QStringList answer;
    // The lambda reads answer when the dialog would open, so a test sets it just before activating
    // the row. An empty list means cancelled.
    calendarPopup::setFilesChooser([&](QWidget*, const QString&) { return answer; });
    emit popup.activated(0);
    queue->runPending();
    EXPECT_EQ(shown(popup), QStringList{QStringLiteral("Add Calendar Files…")});
    EXPECT_TRUE(CalendarManager::calendarFiles(*defaults).isEmpty());

    // Only a broken file: the error shows, and the same menu adds another or takes it away.
    answer = {bad};
    emit popup.activated(0);
    queue->runPending();
    // The four rows are the error, a separator, the item to add and one to remove. The broken file
    // is kept although it could not be read, since otherwise there would be nothing to take away.
    ASSERT_EQ(popup.count(), 4);
    EXPECT_TRUE(popup.itemText(0).contains(QStringLiteral("not an iCalendar file")));
    EXPECT_EQ(shown(popup).mid(1), (QStringList{QStringLiteral("-"), QStringLiteral("Add Calendar Files…"),
                                                QStringLiteral("Remove “broken.ics”")}));

    // Then a good one as well: its calendar, with its own colour, and both files kept.
    answer = {good, bad};
    // Row 2 is the item to add: the error is row 0 and the separator row 1.
    emit popup.activated(2);
    queue->runPending();
    EXPECT_EQ(shown(popup), (QStringList{QStringLiteral("Team"), QStringLiteral("-"), QStringLiteral("Add Calendar Files…"),
                                         QStringLiteral("Remove “broken.ics”"), QStringLiteral("Remove “team.ics”")}));
    // broken.ics was chosen a second time but is kept once, and it stays ahead of the newly added
    // team.ics although the dialog returned it last.
    EXPECT_EQ(CalendarManager::calendarFiles(*defaults), (QStringList{bad, good}));
    EXPECT_EQ(opened, (QStringList{bad, good}));
    // The file says #11AA22; the store hands colours out in lower case.
    EXPECT_EQ(manager->store()->calendars().value(0).color, QStringLiteral("#11aa22"));
    // Pixel 6, 6 is the middle of a 13 by 13 icon, well inside the rim, so it shows the plain
    // fill.
    EXPECT_EQ(popup.itemIcon(0).pixmap(13, 13).toImage().pixelColor(6, 6), QColor(0x11, 0xaa, 0x22));
}

TEST_F(CalendarPopupTest, EveryFillEndsWithMoreFilesAndAWayToTakeEachAway) {
    // Two folders, each an account of its own, named so that they sort the same way every run.
    QTemporaryDir root;
    const QString first = root.filePath(QStringLiteral("a"));
    const QString second = root.filePath(QStringLiteral("b"));
    QDir().mkpath(first);
    QDir().mkpath(second);
    auto defaults = std::make_shared<UserDefaults>(root.filePath(QStringLiteral("defaults.json")));
    manager->setCalendarFilesHandling(defaults, [](const QStringList& paths) { return std::make_shared<IcsEventStore>(paths); });
    manager->setStore(std::make_shared<IcsEventStore>(QStringList()));
    const QString team = first + QStringLiteral("/team.ics");
    const QString home = second + QStringLiteral("/home.ics");
    activitytest::writeFile(team, "BEGIN:VCALENDAR\nVERSION:2.0\nX-WR-CALNAME:Team\nEND:VCALENDAR\n");
    activitytest::writeFile(home, "BEGIN:VCALENDAR\nVERSION:2.0\nX-WR-CALNAME:Home\nEND:VCALENDAR\n");
    QStringList answer;
    QStringList startedIn;
    // Notes the folder each dialog is told to start in, for the check further down.
    calendarPopup::setFilesChooser([&](QWidget*, const QString& directory) {
        startedIn << directory;
        return answer;
    });
    // Acts as Qt does for a user's choice: the current index has already moved to the item when
    // activated() arrives, so the pop-up has to move it back after an action. Rows are found by
    // title because their positions shift as files come and go. ASSERT_GE leaves this lambda, not
    // the whole test.
    const auto choose = [&](const QString& title) {
        const int index = popup.findText(title);
        ASSERT_GE(index, 0) << title.toStdString();
        popup.setCurrentIndex(index);
        emit popup.activated(index);
        queue->runPending();
    };

    // The first dialog starts at home, whatever folder another dialog was left in.
    fill(QString());
    answer = {team};
    choose(calendarPopup::addCalendarFilesTitle);
    // The store gives the calendar its identifier, so it is read back from there and then passed
    // in, as an owner with this calendar chosen would do.
    const QString teamId = manager->store()->calendars().value(0).calendarIdentifier;
    fill(teamId);
    EXPECT_EQ(shownItems(popup),
              (QStringList{QStringLiteral("*Team"), QStringLiteral("Add Calendar Files…"), QStringLiteral("Remove “team.ics”")}));

    // A second file from another folder: the dialog starts beside the first; the chosen calendar stays.
    answer = {home};
    choose(calendarPopup::addCalendarFilesTitle);
    // Team stands before Home because rows are grouped by account and folder a sorts before b; by
    // title alone Home would be first.
    EXPECT_EQ(shownItems(popup), (QStringList{QStringLiteral("*Team"), QStringLiteral("Home"), QStringLiteral("Add Calendar Files…"),
                                              QStringLiteral("Remove “team.ics”"), QStringLiteral("Remove “home.ics”")}));
    // Cancelled: the calendar chosen before is shown again, not the item.
    answer.clear();
    choose(calendarPopup::addCalendarFilesTitle);
    EXPECT_EQ(popup.currentText(), QStringLiteral("Team"));
    // Three dialogs were opened: the first with no files kept, the second after team.ics from
    // folder a, and the cancelled third after home.ics from folder b.
    EXPECT_EQ(startedIn, (QStringList{QDir::homePath(), first, second}));

    // Taking the chosen calendar's file away leaves the rule or break with the unavailable warning.
    choose(QStringLiteral("Remove “team.ics”"));
    // The identifier of the lost calendar is still the chosen one. Home is not picked in its
    // place, so the user sees that a new choice is needed.
    EXPECT_EQ(shownItems(popup), (QStringList{QStringLiteral("*(⚠️ Calendar unavailable — select a calendar)"), QStringLiteral("Home"),
                                              QStringLiteral("Add Calendar Files…"), QStringLiteral("Remove “home.ics”")}));
    EXPECT_EQ(CalendarManager::calendarFiles(*defaults), QStringList{home});
    // The last one gone: the menu offers to add some, as at first.
    choose(QStringLiteral("Remove “home.ics”"));
    // With no files left even the warning goes, although the chosen calendar is still missing.
    EXPECT_EQ(shown(popup), QStringList{QStringLiteral("Add Calendar Files…")});
    EXPECT_TRUE(manager->store()->calendars().isEmpty());
}

TEST(CalendarPopupTitleTest, TwoChosenFilesOfOneNameAreTakenAwayByTheirPaths) {
    const QStringList chosen{QStringLiteral("/a/team.ics"), QStringLiteral("/b/team.ics"), QStringLiteral("/c/Calendars")};
    // Two chosen files are named team.ics, so the title gives the whole path to tell them apart;
    // Calendars is the one entry of its name and its last path component is enough.
    EXPECT_EQ(calendarPopup::removeCalendarFileTitle(chosen[0], chosen), QStringLiteral("Remove “/a/team.ics”"));
    EXPECT_EQ(calendarPopup::removeCalendarFileTitle(chosen[2], chosen), QStringLiteral("Remove “Calendars”"));
}

TEST_F(CalendarPopupTest, TheSwatchIsAFilledRoundedSquareInsetByOnePoint) {
    const QImage image = calendarPopup::swatch(QColor(0, 0, 200)).pixmap(13, 13).toImage();
    EXPECT_EQ(image.size(), QSize(13, 13));
    EXPECT_EQ(image.pixelColor(6, 6), QColor(0, 0, 200));
    // The rim's stroke reaches half a pixel outside the inset square; the corners stay clear.
    EXPECT_LT(image.pixelColor(0, 6).alpha(), 255);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    // The rim is lighter than the fill.
    EXPECT_GT(image.pixelColor(6, 1).red(), 0);
}

TEST(CalendarColorTest, TheFilesColourElseAStableOneFromTheIdentifier) {
    QTemporaryDir dir;
    struct Case {
        const char* file;
        const char* text;
        const char* expected;  // empty: derived
    };
    // The eight digits in b.ics end with the alpha, which is dropped: #0000FFFF is blue. QColor
    // would take the same text as alpha first and read 00FFFF, a cyan. A colour name such as
    // turquoise is not used, even though QColor knows it, and the colour is derived as if none
    // were given.
    const Case cases[] = {
        {"a.ics", "BEGIN:VCALENDAR\nVERSION:2.0\nCOLOR:#A1B2C3\nEND:VCALENDAR\n", "#a1b2c3"},
        {"b.ics", "BEGIN:VCALENDAR\nVERSION:2.0\nX-APPLE-CALENDAR-COLOR:#0000FFFF\nEND:VCALENDAR\n", "#0000ff"},
        {"c.ics", "BEGIN:VCALENDAR\nVERSION:2.0\nCOLOR:turquoise\nEND:VCALENDAR\n", ""},
        {"d.ics", "BEGIN:VCALENDAR\nVERSION:2.0\nEND:VCALENDAR\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        activitytest::writeFile(path, c.text);
        const auto calendars = IcsEventStore({path}).calendars();
        ASSERT_EQ(calendars.size(), 1);
        const QString expected = *c.expected ? QString::fromLatin1(c.expected)
                                             : IcsEventStore::derivedColor(calendars[0].calendarIdentifier);
        EXPECT_EQ(calendars[0].color, expected);
        // A second store opened on the same path must agree, so that a calendar does not change
        // colour when its files are opened again.
        EXPECT_EQ(IcsEventStore({path}).calendars()[0].color, expected);
        EXPECT_TRUE(QColor(calendars[0].color).isValid());
    }
    EXPECT_EQ(IcsEventStore(QStringList()).fullAccess(), (EventStoreAccess{false, std::nullopt}));
    // A folder is accepted in place of a file; this one holds the four calendars written above.
    EXPECT_EQ(IcsEventStore({dir.path()}).fullAccess(), EventStoreAccess{});
}

}  // namespace
}  // namespace lumivex
