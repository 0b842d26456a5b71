// What the Schedule page shows for each kind of break: the section states as tables, the widgets
// found by name (with screenshots for the record), the highlight targets as unions of the visible
// rows, the weekday order of two locales, and the pickers that must not be reset or rebuilt.
#include "settings-ui/schedule/tests/ScheduleFixture.h"

#include "model/break/State.h"
#include "settings-ui/base/SettingsHighlighter.h"
#include "settings-ui/interval/IntervalPickerField.h"
#include "settings-ui/schedule/ScheduleAvailabilityView.h"
#include "settings-ui/schedule/ScheduleBasicsView.h"
#include "settings-ui/schedule/ScheduleNativePickers.h"
#include "settings-ui/schedule/ScheduleNaturalView.h"
#include "settings-ui/schedule/ScheduleView.h"
#include "settings-ui/schedule/ScheduleViewState.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using testkit::ScheduleFixture;
using Kind = Break::Schedule::Kind;
using Adjustment = Break::Schedule::Adjustment;
using Units = Interval::Units;

// The breaks the page is looked at with.
struct KindFixture {
    // The tables of the tests below refer to a case by this name, and the screenshots carry it in
    // their file names.
    const char* name;
    // Changes the document behind the page's back. A test that looks at the widgets has to refresh
    // the model afterwards.
    std::function<void(ScheduleFixture&)> setUp;
};

// The list is static because the searches below call this twice, once for begin() and once for
// end(), and both iterators must belong to the same vector.
const std::vector<KindFixture>& kindFixtures() {
    static const std::vector<KindFixture> fixtures{
        {"manual", [](ScheduleFixture& f) { f.schedule().setKind(Kind::manually); }},
        {"once", [](ScheduleFixture& f) { f.schedule().setKind(Kind::once); }},
        {"once-done",
         [](ScheduleFixture& f) {
             f.schedule().setKind(Kind::once);
             f.item->document()->state()->setOnceConsumed(true);
         }},
        {"every", [](ScheduleFixture&) {}},
        {"every-fixed-time", [](ScheduleFixture& f) { f.schedule().setAdjustment(Adjustment::fixedTime); }},
        {"every-calendar",
         [](ScheduleFixture& f) {
             f.schedule().setAdjustment(Adjustment::calendar);
             // Without an identifier the page would say that the calendar is unavailable, instead
             // of showing a working choice.
             f.schedule().setCalendarIdentifier(ScheduleFixture::calendarIdentifier());
         }},
        {"random",
         [](ScheduleFixture& f) {
             f.schedule().setKind(Kind::randomly);
             f.schedule().configureRandomRanges();
         }},
        {"random-error",
         [](ScheduleFixture& f) {
             f.schedule().setKind(Kind::randomly);
             f.schedule().configureRandomRanges();
             // 90 minutes are more than the fixture's shortest gap of 60. Setting it on the
             // schedule, not through the model's binding, keeps the gaps from being carried along,
             // so the error remains to be shown.
             f.schedule().setMaximumDurationInterval(std::make_shared<Interval>(90, Units::minute));
         }},
    };
    return fixtures;
}

// The state is computed from the break alone, so what each kind shows can be checked without
// building a widget.
TEST(ScheduleViewState, theBasicsOfEachKind) {
    struct Expected {
        const char* fixture;
        bool maximums, frequency, frequencyEnabled, repeating, dueRow, notScheduled, duePickerEnabled;
        QString manualNote, dueLabel, footer;
        bool footerIsError;
    };
    const QString manualNote = QStringLiteral("Start this break from the sidebar, the tray icon, or a keyboard shortcut.");
    const QString randomNote =
        QStringLiteral("Frequency includes the break duration and is subject to availability and deferrals.");
    const std::vector<Expected> table{
        {"manual", false, false, true, false, false, false, true, manualNote, "Next due:", "", false},
        {"once", false, false, true, false, true, false, true, "", "Due:", "", false},
        {"once-done", false, false, true, false, true, true, true, "", "Due:", "", false},
        {"every", false, true, true, true, true, false, true, "", "Next due:", "", false},
        {"every-fixed-time", false, true, true, true, true, false, true, "", "Next due:", "", false},
        {"every-calendar", false, true, false, true, true, false, true, "", "Next due:", "", false},
        {"random", true, true, true, true, true, false, true, "", "Next due:", randomNote, false},
        {"random-error", true, true, true, true, true, false, true, "", "Next due:",
         "The maximum break duration must be no greater than the minimum frequency.", false},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.fixture);
        ScheduleFixture f;
        // Each name in the table has to be one of kindFixtures(), because the iterator found is
        // used as it is.
        const auto fixture = std::find_if(kindFixtures().begin(), kindFixtures().end(),
                                          [&](const KindFixture& k) { return QLatin1String(k.name) == e.fixture; });
        fixture->setUp(f);
        const ScheduleBasicsState s = scheduleBasicsState(*f.item, f.calendar.get(), false);
        // One column serves both maximums, since the longest break and the longest gap are shown
        // together, for random breaks.
        EXPECT_EQ(s.showsMaximumDuration, e.maximums);
        EXPECT_EQ(s.showsMaximumFrequency, e.maximums);
        EXPECT_EQ(s.showsFrequency, e.frequency);
        // The duration is enabled exactly when the frequency is. Only the calendar adjustment
        // turns them off, as the events then set both times.
        EXPECT_EQ(s.durationEnabled, e.frequencyEnabled);
        EXPECT_EQ(s.frequencyEnabled, e.frequencyEnabled);
        EXPECT_EQ(s.showsRepeatingRows, e.repeating);
        EXPECT_EQ(s.showsDueRow, e.dueRow);
        EXPECT_EQ(s.showsNotScheduled, e.notScheduled);
        EXPECT_EQ(s.manualNote, e.manualNote);
        // The label matters only where the row is visible; a manual break has no due row.
        if (e.dueRow) {
            EXPECT_EQ(s.dueLabel, e.dueLabel);
        }
        // A state without a footer counts as the empty text of the table.
        EXPECT_EQ(s.footer.value_or(QString()), e.footer);
        // Only the sentence about the ranges is an error; the note on random breaks uses the same
        // footer as plain information.
        EXPECT_EQ(s.footerIsError, QString(e.footer).startsWith("The maximum"));
        // The prefix takes in "once-done" too, so the option remains after the break has been had.
        EXPECT_EQ(s.showsDeleteWhenDone, QString(e.fixture).startsWith("once"));
        EXPECT_FALSE(s.showsDisabledMessage);
    }
}

TEST(ScheduleViewState, notesAndHelpThatDependOnTheBreak) {
    ScheduleFixture f;
    auto& schedule = f.schedule();
    schedule.setFrequencyInterval(std::make_shared<Interval>(1, Units::hour));
    schedule.setDurationInterval(std::make_shared<Interval>(10, Units::minute));
    // The work time is the frequency less the duration, 60 - 10 = 50 minutes, although the two are
    // given in different units.
    EXPECT_EQ(scheduleWorkNote(*f.item), QStringLiteral("(work for 50 minutes)"));
    schedule.setDurationInterval(std::make_shared<Interval>(0, Units::minute));
    EXPECT_EQ(scheduleWorkNote(*f.item), QStringLiteral("(work for 1 hour)"));
    schedule.setAdjustment(Adjustment::lastDone);
    // Counted from the last break done, the frequency is not split into break and work, so there
    // is no note at all.
    EXPECT_FALSE(scheduleWorkNote(*f.item));
    schedule.setAdjustment(Adjustment::lastDue);
    // A break as long as its frequency, or longer, leaves no time to work: said, not left out.
    schedule.setDurationInterval(std::make_shared<Interval>(2, Units::hour));
    EXPECT_EQ(scheduleWorkNote(*f.item), QStringLiteral("(the break is longer than its frequency: no time to work)"));
    schedule.setDurationInterval(std::make_shared<Interval>(60, Units::minute));
    EXPECT_EQ(scheduleWorkNote(*f.item), QStringLiteral("(the break takes its whole frequency: no time to work)"));
    // The work time is exact: a half in one word, another rest in the next unit.
    struct Work {
        qint64 frequency, duration;  // seconds
        const char* text;
    };
    // Each text is frequency less duration: 120 - 30 = 90 seconds is a half and reads "1½
    // minutes", 300 - 200 = 100 seconds is not and takes a second unit, and 7200 - 540 = 6660
    // seconds are 1 hour 51 minutes. A whole day stays in hours.
    for (const Work& w : {Work{120, 30, "1½ minutes"}, Work{3600, 600, "50 minutes"}, Work{60, 59, "1 second"},
                          Work{300, 200, "1 minute 40 seconds"}, Work{5400, 0, "1½ hours"},
                          Work{7200, 540, "1 hour 51 minutes"}, Work{86400, 0, "24 hours"}, Work{45, 0, "45 seconds"}}) {
        // Both are given in seconds, so the unit in the note has to be chosen from the size of the
        // result and not from the units entered.
        schedule.setFrequencyInterval(std::make_shared<Interval>(w.frequency, Units::second));
        schedule.setDurationInterval(std::make_shared<Interval>(w.duration, Units::second));
        EXPECT_EQ(scheduleWorkNote(*f.item), QStringLiteral("(work for %1)").arg(QString::fromUtf8(w.text)))
            << w.frequency << " " << w.duration;
    }

    // A disabled break says so, in the manual note or in its own row.
    f.item->document()->state()->setIsEnabled(false);
    // No calendar manager is passed, which the state allows for a break that is not adjusted to a
    // calendar.
    EXPECT_TRUE(scheduleBasicsState(*f.item, nullptr, false).showsDisabledMessage);
    schedule.setKind(Kind::manually);
    const auto manual = scheduleBasicsState(*f.item, nullptr, false);
    EXPECT_EQ(manual.manualNote, ScheduleBasicsState::disabledMessage);
    // The manual note already carries the message, and a second row would say it twice.
    EXPECT_FALSE(manual.showsDisabledMessage);

    // A random break whose adjustment is for every breaks only shows Last Due, and offers neither.
    schedule.setKind(Kind::randomly);
    schedule.setAdjustment(Adjustment::fixedTime);
    const auto adjustment = scheduleAdjustmentState(*f.item);
    EXPECT_EQ(adjustment.selected, int(Adjustment::lastDue));
    // The indexes are places in the menu, not values of the enumeration.
    EXPECT_FALSE(adjustment.items[2].enabled);
    EXPECT_FALSE(adjustment.items[3].enabled);
    // The stored adjustment was left alone while Last Due was shown in its place, so it is back as
    // soon as the kind allows it.
    schedule.setKind(Kind::every);
    EXPECT_EQ(scheduleAdjustmentState(*f.item).selected, int(Adjustment::fixedTime));
    schedule.setFrequencyInterval(std::make_shared<Interval>(1, Units::minute));
    // The minutes field is off at a frequency of one minute and on from two, so the limit lies
    // between them.
    EXPECT_FALSE(scheduleAdjustmentState(*f.item).minutesEnabled);
    schedule.setFrequencyInterval(std::make_shared<Interval>(2, Units::minute));
    EXPECT_TRUE(scheduleAdjustmentState(*f.item).minutesEnabled);

    // The pop-ups' help follows the choice; their menus are not in the enumerations' order.
    schedule.setDue(Break::Schedule::Due::waitForIdle);
    const auto due = scheduleDueState(schedule);
    // An item carries its enumeration value, so a selection has to be matched by value and not by
    // its place in the menu.
    EXPECT_EQ(due.items[0].value, int(Break::Schedule::Due::startImmediately));
    EXPECT_TRUE(due.help.startsWith(QStringLiteral("Wait for 15 seconds idle")));
    schedule.setIdle(Break::Schedule::Idle::pauseCountdown);
    EXPECT_EQ(scheduleIdleState(schedule).help, QStringLiteral("Stop the countdown while idle."));
}

// Goes through the answers in order: no calendar chosen, a calendar with no event ahead, an event
// ending on the day it starts, and one ending on a later day.
TEST(ScheduleViewState, theCalendarStatusSaysWhenTheEventEndsOrWhyNoneIsKnown) {
    ScheduleFixture f;
    auto& schedule = f.schedule();
    schedule.setAdjustment(Adjustment::calendar);
    EXPECT_EQ(scheduleCalendarStatus(*f.item, f.calendar.get()),
              QStringLiteral("⚠️ calendar unavailable; select a calendar"));
    schedule.setCalendarIdentifier(ScheduleFixture::calendarIdentifier());
    auto& dates = *f.item->document()->state()->dates();
    // The distant future as the end stands for a search that found nothing.
    dates.nextEnd = Date::distantFuture();
    EXPECT_EQ(scheduleCalendarStatus(*f.item, f.calendar.get()), QStringLiteral("⚠️ no more events"));
    dates.nextDue = ScheduleFixture::utc(2025, 1, 6, 10);
    dates.nextEnd = ScheduleFixture::utc(2025, 1, 6, 10, 30);
    const QString sameDay = scheduleCalendarStatus(*f.item, f.calendar.get());
    EXPECT_TRUE(sameDay.startsWith(QStringLiteral("ends: ")));
    // On the same day the time is enough; a date would bring the year and its 25 into the text.
    EXPECT_FALSE(sameDay.contains(QStringLiteral("25"))) << qPrintable(sameDay);
    dates.nextEnd = ScheduleFixture::utc(2025, 1, 8, 10, 30);
    // Only the lengths are compared, because the wording of a date depends on the locale. Two days
    // later the text has to carry more than the time.
    EXPECT_NE(scheduleCalendarStatus(*f.item, f.calendar.get()).size(), sameDay.size());
}

// The page on its own, at a fixed size, with a highlighter of its own.
struct PageFixture : ScheduleFixture {
    // The base class has built and refreshed the model by now, so the view can take it. The font
    // is set before the widgets exist and the size before they are laid out, to keep the
    // screenshots comparable. Events are processed last, so that the rows have their places when a
    // test measures them.
    PageFixture() {
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        // Uses the harness's queue and notifications, so the highlighter runs on the same virtual
        // time as the scheduler.
        highlighter = std::make_shared<SettingsHighlighter>(h.queue, h.notifications,
                                                            std::make_shared<FixedReducedMotion>());
        view = std::make_unique<ScheduleView>(model.get(), highlighter);
        view->resize(760, 620);
        view->apply();
        view->show();
        QApplication::processEvents();
    }
    // Gives null when no child has both this object name and this type, so callers that
    // dereference it rely on the name being right.
    template <class T = QWidget>
    T* find(const char* name) const {
        return view->findChild<T*>(QLatin1String(name));
    }
    // Asks whether the widget would be visible inside the page, whatever the state of the window
    // around it. A name that does not exist counts as hidden, so a renamed widget fails where true
    // is expected but passes unnoticed where false is.
    bool shown(const char* name) const {
        QWidget* w = find(name);
        return w && w->isVisibleTo(view.get());
    }
    void grab(const QString& name) const {
        // Saving an image does not create its folder, so this has to come first.
        QDir().mkpath(QStringLiteral(LUMIVEX_SCREENSHOTS));
        // Lets pending layout and repaint events through, so the picture shows the state the test
        // has just set.
        QApplication::processEvents();
        view->grab().save(QStringLiteral(LUMIVEX_SCREENSHOTS "/%1.png").arg(name));
    }
    std::shared_ptr<SettingsHighlighter> highlighter;
    // Declared last and so destroyed first, while the model, which it holds by plain pointer, and
    // the highlighter still exist.
    std::unique_ptr<ScheduleView> view;
};

// Each row of the table gets a page of its own, looked at twice: with the further options closed,
// then open. The manual break is the extreme case, with no due row and no button to open more.
TEST(SchedulePage, showsTheRowsOfEachKindClosedAndOpen) {
    struct Rows {
        const char* fixture;
        bool frequency, maximumFrequency, fromRow, dueRow, setDue, reload, natural, due;
    };
    const std::vector<Rows> table{
        {"manual", false, false, false, false, false, false, false, false},
        {"once", false, false, false, true, false, false, false, true},
        {"once-done", false, false, false, true, true, false, false, true},
        {"every", true, false, true, true, false, false, true, true},
        {"every-fixed-time", true, false, true, true, false, false, true, true},
        {"every-calendar", true, false, true, true, false, true, true, true},
        {"random", true, true, true, true, false, false, true, true},
        {"random-error", true, true, true, true, false, false, true, true},
    };
    for (const Rows& r : table) {
        SCOPED_TRACE(r.fixture);
        PageFixture f;
        const auto fixture = std::find_if(kindFixtures().begin(), kindFixtures().end(),
                                          [&](const KindFixture& k) { return QLatin1String(k.name) == r.fixture; });
        fixture->setUp(f);
        // The setup wrote to the schedule directly, and the widgets learn of it only through this.
        f.model->refresh(f.item);
        EXPECT_EQ(f.shown("frequencyPicker"), r.frequency);
        EXPECT_EQ(f.shown("maximumFrequencyPicker"), r.maximumFrequency);
        // Shares its column with the longest gap: both appear for random breaks and for no other
        // kind.
        EXPECT_EQ(f.shown("maximumDurationPicker"), r.maximumFrequency);
        EXPECT_EQ(f.shown("fromRow"), r.fromRow);
        EXPECT_EQ(f.shown("dueRow"), r.dueRow);
        EXPECT_EQ(f.shown("setDueButton"), r.setDue);
        EXPECT_EQ(f.shown("reloadCalendarButton"), r.reload);
        EXPECT_EQ(f.shown("moreOptionsButton"), r.dueRow);
        // Closed at the start in every case, because each fixture has a new preferences file.
        EXPECT_FALSE(f.shown("idlePopUp"));
        f.grab(QStringLiteral("schedule-%1-closed").arg(QLatin1String(r.fixture)));

        // Nothing is applied by hand afterwards: the page has to follow the model's own signal.
        f.model->setShowsMoreOptions(true);
        // A break had once has no countdown to pause or restart, so it gets the due options
        // without the idle ones.
        EXPECT_EQ(f.shown("idlePopUp"), r.natural);
        EXPECT_EQ(f.shown("duePopUp"), r.due);
        if (r.dueRow) {
            EXPECT_EQ(f.find<QToolButton>("moreOptionsButton")->text(), QStringLiteral("Hide More Options"));
        }
        f.grab(QStringLiteral("schedule-%1-open").arg(QLatin1String(r.fixture)));

        if (QLatin1String(r.fixture) == QLatin1String("random-error")) {
            auto* footer = f.find<QLabel>("footer");
            // The error is told apart from an ordinary footer by its text colour.
            EXPECT_EQ(footer->palette().color(QPalette::WindowText), QColor(Qt::red));
        }
        if (QLatin1String(r.fixture) == QLatin1String("every-calendar")) {
            // The events of the calendar decide when and how long the break is, so these rows stay
            // visible but cannot be edited.
            EXPECT_FALSE(f.find("durationRow")->isEnabled());
            EXPECT_FALSE(f.find("frequencyPicker")->isEnabled());
            EXPECT_FALSE(f.find("availabilityPopUp")->isEnabled());
        }
        if (QLatin1String(r.fixture) == QLatin1String("every")) {
            // Compares the first 21 characters, the length of the expected words; the range and
            // other hints may follow.
            EXPECT_EQ(f.find("durationPicker")->toolTip().left(21), QStringLiteral("Duration of the break"));
            // The fixture's break takes 5 of every 60 minutes.
            EXPECT_EQ(f.find<QLabel>("workNote")->text(), QStringLiteral("(work for 55 minutes)"));
        }
    }
}

// Showing a break writes nothing into it, also one whose units the fields' menus lack (a break made
// by another program or an older version): only the user's own edit writes.
TEST(SchedulePage, showingABreakWritesNothingIntoIt) {
    PageFixture f;
    auto& schedule = f.schedule();
    schedule.setKind(Break::Schedule::Kind::randomly);
    // Days, weeks, quarters, months and years are used on purpose: a field that cannot show the
    // unit might convert the value and write it back.
    schedule.setDurationInterval(std::make_shared<Interval>(5, Interval::Units::day));
    schedule.setMaximumDurationInterval(std::make_shared<Interval>(1, Interval::Units::week));
    schedule.setFrequencyInterval(std::make_shared<Interval>(2, Interval::Units::quarter));
    schedule.setMaximumFrequencyInterval(std::make_shared<Interval>(3, Interval::Units::quarter));
    schedule.setResetWhenIdleInterval(std::make_shared<Interval>(2, Interval::Units::day));
    schedule.setSkipForHigherPriorityInterval(std::make_shared<Interval>(1, Interval::Units::month));
    schedule.setDueAskInterval(std::make_shared<Interval>(1, Interval::Units::year));
    // Encodes into a new object on each call, so the two results are independent and a change in
    // any encoded field makes them differ.
    const auto encodedSchedule = [&] {
        QJsonObject object;
        schedule.encode(object);
        return object;
    };
    // Taken after the setup and before the page has seen the new values.
    const QJsonObject before = encodedSchedule();
    f.model->refresh(f.item);
    // The idle, skip and ask intervals have their fields among the further options, so these have
    // to be open to take part.
    f.model->setShowsMoreOptions(true);
    f.view->apply();
    QApplication::processEvents();
    // A write could also be put off, so both the Qt events and the harness's queue are run before
    // comparing.
    f.h.runPending();
    EXPECT_EQ(encodedSchedule(), before);
    // Makes sure that the fields were really on show; a hidden page would pass the comparison
    // without proving anything.
    EXPECT_TRUE(f.shown("durationPicker"));
    EXPECT_TRUE(f.shown("maximumFrequencyPicker"));
}

TEST(SchedulePage, eachHighlightPathRegistersTheUnionOfItsVisibleRows) {
    PageFixture f;
    f.model->setShowsMoreOptions(true);
    f.view->apply();
    QApplication::processEvents();
    // Works out the expected rectangle from the widgets themselves, in the coordinates of the
    // page's content. Hidden rows are left out, and the empty rectangle it starts from adds
    // nothing to a union.
    const auto unionOf = [&](const QList<QWidget*>& rows) {
        QRectF rect;
        for (QWidget* row : rows)
            if (row->isVisibleTo(f.view.get()))
                rect = rect.united(QRectF(row->mapTo(f.view->content(), QPoint(0, 0)), row->size()));
        return rect;
    };
    // The list names all three rows for good. Visibility is asked on each call, so the same list
    // serves again after the due row is hidden.
    const QList<QWidget*> basics{f.find("durationRow"), f.find("kindRow"), f.find("dueRow")};
    ASSERT_TRUE(f.highlighter->targetRect(QStringLiteral("break.selected.schedule.basics")));
    EXPECT_EQ(*f.highlighter->targetRect(QStringLiteral("break.selected.schedule.basics")), unionOf(basics));
    // Direct children only: they are the rows, and whatever is nested in them lies within their
    // rectangles.
    const auto natural = f.view->naturalView()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    EXPECT_EQ(*f.highlighter->targetRect(QStringLiteral("break.selected.schedule.natural")),
              unionOf(QList<QWidget*>(natural.begin(), natural.end())));
    EXPECT_TRUE(f.highlighter->targetRect(QStringLiteral("break.selected.schedule.weekdays")));
    // Asks whether the path is registered at all: the kind has no target of its own and is covered
    // by the basics.
    EXPECT_FALSE(f.highlighter->hasTarget(QStringLiteral("break.selected.schedule.kind")));

    // A manual break hides its due row: the basics target shrinks to the rows left.
    f.schedule().setKind(Kind::manually);
    f.model->refresh(f.item);
    // The rows move up when one is hidden, and they have to be laid out again before they are
    // measured.
    QApplication::processEvents();
    EXPECT_EQ(*f.highlighter->targetRect(QStringLiteral("break.selected.schedule.basics")), unionOf(basics));
    EXPECT_FALSE(f.highlighter->targetRect(QStringLiteral("break.selected.schedule.due")));
}

TEST(SchedulePage, weekdayButtonsFollowTheLocalesFirstDayButStoreSundayAsOne) {
    // The number is the stored one, with Sunday as 1, so a week beginning on Monday begins with 2.
    for (const auto& [locale, first, name] : std::vector<std::tuple<QLocale, int, QString>>{
             {QLocale(QLocale::English, QLocale::UnitedStates), 1, QStringLiteral("sunday")},
             {QLocale(QLocale::English, QLocale::UnitedKingdom), 2, QStringLiteral("monday")}}) {
        SCOPED_TRACE(name.toStdString());
        ScheduleFixture f;
        f.schedule().setAvailability(Break::Schedule::Availability::allDayOnWeekdays);
        // The locale is passed in, so the result does not depend on the machine the test runs on.
        ScheduleWeekdaysView days(f.model.get(), locale);
        days.apply();
        ASSERT_EQ(days.buttons().size(), 7u);
        // The object name carries the stored number of the day, not its place in the row.
        EXPECT_EQ(days.buttons().front()->objectName(), QStringLiteral("weekday%1").arg(first));
        EXPECT_EQ(days.buttons().front()->width(), 26);
        EXPECT_TRUE(days.buttons().front()->toolTip().endsWith(
            QStringLiteral(". Toggle days to choose on which days of the week to have this break.")));
        days.buttons().front()->click();
        // The first button was on and the click excludes its day. The British row stores "2" for
        // Monday; storing the position would give "1" in both cases.
        EXPECT_EQ(f.schedule().exceptWeekdays(), QString::number(first));
        QDir().mkpath(QStringLiteral(LUMIVEX_SCREENSHOTS));
        days.grab().save(QStringLiteral(LUMIVEX_SCREENSHOTS "/weekdays-%1.png").arg(name));
    }
}

// Setting a picker's value or rebuilding its menu disturbs someone who is using it, so both
// widgets count how often it happens and the test compares the counts.
TEST(SchedulePage, pickersKeepWhatIsBeingEditedAndRebuildOncePerRevision) {
    PageFixture f;
    ScheduleNextDuePicker* due = f.view->basicsView()->nextDuePicker();
    const int shown = due->valuesShown();
    f.model->refresh(f.item);
    f.model->refresh(f.item);
    EXPECT_EQ(due->valuesShown(), shown) << "an equal date is not set again";
    // Written straight into the state, so the picker first sees the new date at the refresh and
    // sets it once.
    f.item->document()->state()->dates()->nextDue = f.h.now().addingTimeInterval(600);
    f.model->refresh(f.item);
    EXPECT_EQ(due->valuesShown(), shown + 1);

    f.schedule().setAdjustment(Adjustment::calendar);
    f.model->refresh(f.item);
    ScheduleCalendarPicker* calendar = f.view->basicsView()->calendarPicker();
    // Counted after the adjustment has brought the picker up, so its first build is not included.
    const int builds = calendar->menuBuilds();
    f.model->refresh(f.item);
    EXPECT_EQ(calendar->menuBuilds(), builds);
    // Raises the revision, which is what the menu is rebuilt for; the refresh after it brings no
    // new revision and no rebuild.
    f.model->findNextCalendarEvent(true, true);
    EXPECT_EQ(calendar->menuBuilds(), builds + 1);
    f.model->refresh(f.item);
    EXPECT_EQ(calendar->menuBuilds(), builds + 1);
    // The pop-up lists the calendar of the .ics file once the manager answers; the break names
    // none yet, so none is chosen.
    for (int i = 0; i < 20 && calendar->findText(QStringLiteral("Work")) < 0; ++i) {
        // The answer passes through the harness's queue and then through Qt's events, so both are
        // run in turn. The loop ends as soon as the title is there and gives up after 20 rounds.
        f.h.runPending();
        QApplication::processEvents();
    }
    ASSERT_GE(calendar->findText(QStringLiteral("Work")), 0);
    EXPECT_EQ(calendar->currentIndex(), -1);

    // The event filter writes every keystroke and keeps its text.
    auto* filter = f.view->basicsView()->eventFilterField();
    // The typing is sent key by key, and each key writes to the schedule. If the page then set the
    // text anew from a stale value, letters would be lost or out of order.
    filter->setFocus();
    QTest::keyClicks(filter, "rev");
    EXPECT_EQ(f.schedule().calendarEventFilter(), QStringLiteral("rev"));
    EXPECT_EQ(filter->text(), QStringLiteral("rev"));
}

}  // namespace
}  // namespace lumivex

// Every number the page bounds says its range where it is typed, in the words of the range kept.
TEST(SchedulePage, eachBoundedFieldSaysItsRange) {
    // A random break with the further options open brings up the most fields. The others are found
    // all the same, because the search by name does not ask whether a widget is visible.
    PageFixture f;
    f.schedule().setKind(Break::Schedule::Kind::randomly);
    f.model->refresh(f.item);
    f.model->setShowsMoreOptions(true);
    f.view->apply();
    // The tooltip only has to contain the range. The entries without a full stop allow the
    // sentence to go on, and those with one require it to end there.
    const struct {
        const char* field;
        const char* range;
    } table[] = {
        {"durationPicker", "From 1 to 999"},
        {"maximumDurationPicker", "From 1 to 999."},
        {"frequencyPicker", "From 1 to 999"},
        {"maximumFrequencyPicker", "From 1 to 999."},
        {"minutesField", "From 0 to 59 minutes past the hour."},
        {"resetWhenIdlePicker", "From 1 to 99 seconds, minutes or hours."},
        {"skipForHigherPicker", "From 1 to 99 seconds, minutes or hours."},
        {"askIntervalPicker", "From 1 to 99 seconds, minutes or hours."},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.field);
        QWidget* field = f.find(row.field);
        // Stops the test at a name that is not found, as the next check reads the widget's
        // tooltip.
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->toolTip().contains(QLatin1String(row.range))) << field->toolTip().toStdString();
    }
}
