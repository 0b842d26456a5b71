/*
 * Drives the settings window's Activity pane through its widgets, gestures and files, over a clock
 * that the tests move themselves. ActivityPane builds the recorder and the two managers, installs
 * them as the shared instances and opens the pane with the sidebar's own select action. Defaults
 * and history that the pane should open with must be in place before show() is called. The checks
 * look at what a user would meet: which views are visible, their texts, the stored settings and
 * the day headings around midnight.
 */
#include "activity/ActivityEntries.h"
#include "activity/ActivityManager.h"
#include "activity/ActivityRecorder.h"
#include "activity/StatisticsManager.h"
#include "activity/widgets/ActivityOutlineDelegate.h"
#include "core/CalendarContext.h"
#include "model/settings/Activity.h"
#include "model/settings/SettingsBridge.h"
#include "settings-ui/activity/ActivityDetailController.h"
#include "settings-ui/activity/ActivityPageController.h"
#include "settings-ui/activity/StatisticsPageController.h"
#include "settings-ui/tests/SettingsFixture.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QGuiApplication>
#include <QMessageBox>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

// The Activity pane over recorder, activity and statistics managers of the fixture's own.
void grabTo(QWidget& window, const QString& name) {
    const QString folder = QStringLiteral(LUMIVEX_SCREENSHOTS);
    QDir().mkpath(folder);
    // Lets pending layout and drawing finish before the grab. The picture is saved but not
    // compared, so only a failed save counts against the test.
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// Owns the objects behind the pane. The base class is built first, so its clock, queue and
// notifications exist when the members below are initialised; the recorder is declared before the
// activity manager, which is built from it.
struct ActivityPane : testkit::SettingsFixture {
    explicit ActivityPane(const QStringList& breakNames = {}) : testkit::SettingsFixture(breakNames) {
        ActivityRecorder::setShared(recorder);
        ActivityManager::setShared(manager);
        StatisticsManager::setShared(statistics);
        manager->prepareWithFolderURL(QUrl::fromLocalFile(dir.path() + QStringLiteral("/Activity")));
        h.runPending();
    }
    ~ActivityPane() {
        // The shared instances outlive a fixture, so they are cleared before the next one installs
        // its own.
        ActivityRecorder::setShared(nullptr);
        ActivityManager::setShared(nullptr);
        StatisticsManager::setShared(nullptr);
    }
    ActivityDetailController& show() {
        // Takes the way of a click on the sidebar row, then lets the window settle, since the
        // controller is looked up among the open window's children.
        sidebar().handleRowAction(QStringLiteral("select"), QStringLiteral("activityDetail"), nullptr);
        settle();
        auto* pane = open().findChild<ActivityDetailController*>();
        EXPECT_TRUE(pane);
        return *pane;
    }
    template <typename Page>
    Page* page(ActivityDetailController& pane) {
        // Gives null when the other page is showing, which is why the tests assert the result
        // before using it.
        return qobject_cast<Page*>(pane.pageController());
    }
    Settings::Activity& activity() { return *h.scheduler->settings()->document()->activity(); }
    void record(int count) {
        for (int i = 0; i < count; ++i) {
            h.advance(60);
            manager->startingIdle();
        }
        settle();
    }
    std::shared_ptr<SchedulerActivity> current() const {
        return std::dynamic_pointer_cast<SchedulerActivity>(recorder->currentActivity());
    }

    QTemporaryDir dir;
    std::shared_ptr<ActivityRecorder> recorder = std::make_shared<ActivityRecorder>(h.clock, h.queue, h.notifications);
    std::shared_ptr<ActivityManager> manager = std::make_shared<ActivityManager>(recorder, h.clock, h.notifications);
    std::shared_ptr<StatisticsManager> statistics = std::make_shared<StatisticsManager>(h.clock, h.queue);
};

TEST(ActivityPaneTest, RestoresTheActivityOrStatisticsPageAndShowsEachPagesControls) {
    struct Case {
        const char* stored;
        const char* page;
        int segment;
        bool activityButton, share, zoom;
    };
    const Case cases[] = {
        {"activityLogPage", "activityActivityPage", 0, true, false, true},
        {"activityStatisticsPage", "activityStatisticsPage", 1, false, true, false},
        {nullptr, "activityActivityPage", 0, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        ActivityPane f;
        if (c.stored) f.defaults->setObject(QString::fromLatin1(c.stored), ActivityDetailController::activityPageKey);
        ActivityDetailController& pane = f.show();
        EXPECT_EQ(pane.pageIdentifier(), QString::fromLatin1(c.page));
        EXPECT_TRUE(pane.segment(c.segment)->isChecked());
        // isVisibleTo() asks whether the view would show along with the pane, so the answer does
        // not depend on the window being on the screen.
        EXPECT_EQ(pane.accessoryViews()->activityButton->isVisibleTo(pane.view()), c.activityButton);
        EXPECT_EQ(pane.accessoryViews()->shareButton->isVisibleTo(pane.view()), c.share);
        EXPECT_EQ(pane.zoomContainerView()->isVisibleTo(pane.view()), c.zoom);
        // Showing a page writes its identifier back: a stored "activityLogPage" is replaced by
        // "activityActivityPage", and the case with nothing stored ends with a value too.
        EXPECT_EQ(f.defaults->stringForKey(ActivityDetailController::activityPageKey), QString::fromLatin1(c.page));
    }
}

TEST(ActivityPaneTest, TrackingStartsAndStopsOnlyWhenTrackingAsAWholeChanges) {
    ActivityPane f;
    f.activity().setTrackBreaks(false);
    f.activity().setTrackApps(false);
    auto* page = f.page<ActivityPageController>(f.show());
    ASSERT_TRUE(page);
    const auto toggle = [&](const QString& title) {
        // The button's action runs before each choice, and the menu is read only after it. A title
        // that matches no item triggers nothing, which the later expectations have to notice.
        page->performAddButton(nullptr);
        for (QAction* item : page->trackMenu()->actions())
            if (item->text() == title) item->trigger();
    };
    toggle(QStringLiteral("Track Breaks"));
    EXPECT_TRUE(f.activity().trackBreaks());
    ASSERT_TRUE(f.current());
    EXPECT_EQ(f.current()->kind(), SchedulerActivityKind::enabled);
    // Kept to tell a continued entry from a new one of the same kind: comparing the kinds alone
    // would miss a restart.
    const auto started = f.recorder->currentActivity();
    toggle(QStringLiteral("Track Apps"));
    EXPECT_TRUE(f.activity().trackApps());
    EXPECT_EQ(f.recorder->currentActivity(), started);
    // Breaks go off while apps are still tracked, so tracking as a whole goes on and the entry
    // must stay the same object. Only the next toggle leaves both off and brings the disabled
    // entry.
    toggle(QStringLiteral("Track Breaks"));
    EXPECT_EQ(f.recorder->currentActivity(), started);
    toggle(QStringLiteral("Track Apps"));
    EXPECT_FALSE(f.activity().trackApps());
    ASSERT_TRUE(f.current());
    EXPECT_EQ(f.current()->kind(), SchedulerActivityKind::disabled);
}

TEST(ActivityPaneTest, ZoomsBySliderAndPinchWithinTheScalesAndHidesTheLabelAfterASecond) {
    ActivityPane f;
    // The history comes before the pane, as the slider is enabled only while there are entries to
    // zoom.
    f.record(3);
    f.activity().setScale(Settings::Activity::Scale::twoHours);
    ActivityDetailController& pane = f.show();
    auto* page = f.page<ActivityPageController>(pane);
    ASSERT_TRUE(page);
    QSlider* slider = pane.accessoryViews()->zoomSlider;
    QLabel* label = pane.accessoryViews()->zoomLabel;
    EXPECT_EQ(slider->maximum(), 10);
    // Two hours is step 3 of 0 to 10. The steps grow finer upwards, from one day at 0 to single
    // entries at 10.
    EXPECT_EQ(slider->value(), 3);
    EXPECT_TRUE(slider->isEnabled());

    slider->setValue(5);
    EXPECT_EQ(f.activity().scale(), Settings::Activity::Scale::thirtyMinutes);
    EXPECT_EQ(label->text(), Settings::Activity::scaleDescription(Settings::Activity::Scale::thirtyMinutes));
    EXPECT_TRUE(label->isVisibleTo(pane.view()));
    // The two advances stand on either side of the one second limit: at 0.9 the label must still
    // show, at 1.1 it must be gone.
    f.h.advance(0.9);
    EXPECT_TRUE(label->isVisibleTo(pane.view()));
    f.h.advance(0.2);
    EXPECT_FALSE(label->isVisibleTo(pane.view()));

    // A pinch: its running total moves the magnification (the scale times 10), kept within 0 to 100.
    const auto pinch = [&](QList<double> steps) {
        QWidget* viewport = page->outlineView()->viewport();
        const QPointF at(10, 10);
        const QPointingDevice* device = QPointingDevice::primaryPointingDevice();
        // The gesture goes straight to the viewport as a full sequence of begin, zoom and end.
        // Each step is a difference that the page adds to the magnification it already had.
        QNativeGestureEvent begin(Qt::BeginNativeGesture, device, 0, at, at, at, 0, {}, 0);
        QCoreApplication::sendEvent(viewport, &begin);
        for (double step : steps) {
            QNativeGestureEvent zoom(Qt::ZoomNativeGesture, device, 0, at, at, at, step, {}, 0);
            QCoreApplication::sendEvent(viewport, &zoom);
        }
        QNativeGestureEvent end(Qt::EndNativeGesture, device, 0, at, at, at, 0, {}, 0);
        QCoreApplication::sendEvent(viewport, &end);
    };
    pinch({-20, -5.5});  // 50 - 25.5 = 24.5: 2.45 rounds to 2
    EXPECT_EQ(page->magnification(), 24.5);
    EXPECT_EQ(f.activity().scale(), Settings::Activity::Scale::sixHours);
    EXPECT_EQ(slider->value(), 2);
    // Goes on from the 24.5 the last pinch left, not from the 20 its rounded scale stands for:
    // 24.5 + 20.5 = 45 gives step 5, while 40.5 would give step 4.
    pinch({20.5});  // 45: a half goes away from zero
    EXPECT_EQ(f.activity().scale(), Settings::Activity::Scale::thirtyMinutes);
    pinch({500});
    EXPECT_EQ(page->magnification(), 100);
    EXPECT_EQ(f.activity().scale(), Settings::Activity::Scale::entries);
    pinch({-500});
    EXPECT_EQ(page->magnification(), 0);
    EXPECT_EQ(f.activity().scale(), Settings::Activity::Scale::oneDay);
}

TEST(ActivityPaneTest, ClearingAfterConfirmationShowsTheEmptyView) {
    ActivityPane f;
    f.record(3);
    ActivityDetailController& pane = f.show();
    auto* page = f.page<ActivityPageController>(pane);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->outlineView()->isVisibleTo(pane.view()));
    f.window->resize(860, 620);
    f.settle();
    grabTo(*f.window, QStringLiteral("activity-page"));

    const auto answer = [&](const QString& button) {
        // clearActivity() has to return with the alert still open, since the alert is looked up
        // and answered afterwards. An alert that ran its own event loop would hold the test here.
        page->clearActivity();
        auto* alert = f.window->findChild<QMessageBox*>(QStringLiteral("clearActivityAlert"));
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->text(), QStringLiteral("Are you sure you wish to clear all of the activity?"));
        EXPECT_EQ(alert->informativeText(), QStringLiteral("This can not be undone."));
        EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
        for (QAbstractButton* candidate : alert->buttons())
            if (candidate->text() == button) candidate->click();
        QApplication::processEvents();
    };
    answer(QStringLiteral("Cancel"));
    EXPECT_TRUE(page->outlineView()->isVisibleTo(pane.view()));
    answer(QStringLiteral("Clear"));
    EXPECT_FALSE(page->outlineView()->isVisibleTo(pane.view()));
    EXPECT_TRUE(page->noneView()->isVisibleTo(pane.view()));
    EXPECT_FALSE(pane.accessoryViews()->zoomSlider->isEnabled());
}

TEST(ActivityPaneTest, StatisticsShowTheEmptyViewUnderTwoDaysAndShareTheirText) {
    ActivityPane f({QStringLiteral("Rest")});
    f.defaults->setObject(ActivityDetailController::statisticsPage, ActivityDetailController::activityPageKey);
    ActivityDetailController& pane = f.show();
    auto* page = f.page<StatisticsPageController>(pane);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->noneView()->isVisibleTo(pane.view()));
    EXPECT_FALSE(page->lineChartView()->isVisibleTo(pane.view()));
    EXPECT_EQ(page->shareText(), QStringLiteral("I'm trying to improve my health using Zarvo Lumivex - a handy Linux app to "
                                                "remind you to take regular breaks.  How about you?  https://lumivex.example/lumivex/"));
    f.window->resize(860, 620);
    f.settle();
    grabTo(*f.window, QStringLiteral("statistics-page-empty"));

    // The statistics are filed under the break's identifier, so it is taken from the fixture's own
    // break and put into both days below.
    const QString id = f.bridge(QStringLiteral("Rest"))->info()->identifier();
    QFile file(f.dir.path() + QStringLiteral("/Statistics.lvstats"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Two days are enough to bring up the chart. The shared text sums "done" and "duration": 3 + 2
    // = 5 breaks and 900 + 600 = 1500 seconds, which is 25 minutes. "started" adds up to 6, so
    // mixing up the two counts would show.
    file.write(QStringLiteral(R"([{"version": 1, "date": "2025-03-03T11:00:00Z", "breaks": {"%1": {"version": 1, "started": 4, "postponed": 1, "skipped": 0, "done": 3, "duration": 900}}},
                                  {"version": 1, "date": "2025-03-04T11:00:00Z", "breaks": {"%1": {"version": 1, "started": 2, "postponed": 0, "skipped": 1, "done": 2, "duration": 600}}}])")
                   .arg(id)
                   .toUtf8());
    file.close();
    // The file is written and closed before the manager is given the folder. The page was opened
    // earlier, so it has to be reloaded to take in the new days.
    f.statistics->prepareWithFolderURL(QUrl::fromLocalFile(f.dir.path()));
    page->reload();
    EXPECT_FALSE(page->noneView()->isVisibleTo(pane.view()));
    EXPECT_TRUE(page->lineChartView()->isVisibleTo(pane.view()));
    f.settle();
    grabTo(*f.window, QStringLiteral("statistics-page"));

    const QString shared = QStringLiteral("I've improved my health by taking a break 5 times for a total of 25 minutes using Zarvo "
                                          "Lumivex - a handy Linux app to remind you to take regular breaks.  How about you?  "
                                          "https://lumivex.example/lumivex/");
    EXPECT_EQ(page->shareText(), shared);
    ASSERT_EQ(page->shareMenu()->actions().size(), 2);
    page->shareMenu()->actions().first()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), shared);
    EXPECT_EQ(page->mailURL().scheme(), QStringLiteral("mailto"));
    // The body is percent-encoded in the address, so the query is decoded before it is compared
    // with the plain text.
    EXPECT_EQ(page->mailURL().query(QUrl::FullyDecoded), QStringLiteral("body=") + shared);

    // The measure pop-up stores its choice.
    page->changeShow(4);
    EXPECT_EQ(f.h.scheduler->settings()->document()->statistics()->show(), Settings::Statistics::Show::duration);
}

// Launched just after midnight: today holds nothing yet, yesterday's file three breaks. The pane
// shows yesterday open with its groups, not "No Activity".
TEST(ActivityPaneTest, ANewDayWithNothingYetShowsTheLatestDayWithEntries) {
    ActivityPane f;
    const CalendarContext calendar = CalendarContext::current();
    const QDate yesterday = calendar.day(f.h.now()).addDays(-1);
    QJsonArray breaks;
    for (const int hour : {10, 11, 12})
        breaks.append(QJsonObject{{"type", "break"}, {"name", "Micro"}, {"identifier", "micro"}, {"duration", 60},
                                  {"date", calendar.date(yesterday, QTime(hour, 0))->toISOString()}});
    const QString file = QStringLiteral("%1/Activity/%2.lvactivity").arg(f.dir.path(), yesterday.toString("yyyy/MM/dd"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The fixture's constructor prepared the manager's folder before this file existed, so the day
    // has to be found by a later read, at the latest when the pane opens.
    out.write(QJsonDocument(QJsonObject{{"version", 1}, {"activity", breaks}}).toJson());
    out.close();

    ActivityDetailController& pane = f.show();
    f.settle();
    auto* page = f.page<ActivityPageController>(pane);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->outlineView()->isVisibleTo(pane.view()));
    EXPECT_FALSE(page->noneView()->isVisibleTo(pane.view()));
    const ActivityOutlineDelegate* model = page->outlineDelegate();
    ASSERT_EQ(model->activityDays().size(), 2u);
    EXPECT_EQ(calendar.day(model->activityDays()[0]->date()), yesterday);
    EXPECT_TRUE(page->outlineView()->isExpanded(model->index(0, 0)));
    EXPECT_GT(model->rowCount(model->index(0, 0)), 0) << "yesterday's groups";
}

// The pane left open across midnight: the day's heading follows the date (a break at 23:59 is no
// longer under "Today" at 00:00:17), woken once at midnight, not before.
TEST(ActivityPaneTest, TheHeadingsFollowTheDateWhileThePaneIsOpen) {
    ActivityPane f;
    const CalendarContext calendar = CalendarContext::current();
    const QDate day = calendar.day(f.h.now());
    // The clock is set before anything is recorded; record(1) then moves it on by a minute, to
    // about 23:59 and still on the old date.
    f.h.setNow(*calendar.date(day, QTime(23, 58, 0)));
    f.record(1);
    ActivityDetailController& pane = f.show();
    f.settle();
    auto* page = f.page<ActivityPageController>(pane);
    ASSERT_TRUE(page);
    const ActivityOutlineDelegate* model = page->outlineDelegate();
    int resets = 0;
    // Counting begins once the pane has settled, so resets made while it opens are left out.
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    const auto lastHeading = [&] {
        return model->data(model->index(model->rowCount() - 1, 0), Qt::DisplayRole).toString();
    };
    ASSERT_EQ(lastHeading(), "Today");
    // The step is worked out from the clock's present time, so it ends at 23:59:59 however far
    // recording and settling have moved it.
    f.h.advance(calendar.date(day, QTime(23, 59, 59))->timeIntervalSince(f.h.now()));
    EXPECT_EQ(resets, 0) << "nothing read again before midnight";
    f.h.advance(calendar.date(day.addDays(1), QTime(0, 0, 17))->timeIntervalSince(f.h.now()));
    f.settle();
    EXPECT_EQ(resets, 1) << "the view was not told of the new date";
    EXPECT_EQ(lastHeading(), "Yesterday");
}

// The zone changed while the pane is open, from Berlin's 23:58 to Kolkata's 04:28 of the next date:
// the headings follow at the scheduler's next pass, not at Berlin's midnight.
TEST(ActivityPaneTest, TheHeadingsFollowAChangeOfZone) {
    ActivityPane f({QStringLiteral("Micro")});
    const QDate day = CalendarContext::current().day(f.h.now());
    f.h.setNow(*CalendarContext::current().date(day, QTime(23, 58, 0)));
    f.record(1);
    ActivityDetailController& pane = f.show();
    f.settle();
    auto* page = f.page<ActivityPageController>(pane);
    ASSERT_TRUE(page);
    const ActivityOutlineDelegate* model = page->outlineDelegate();
    int resets = 0;
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    CalendarContext::Pin kolkata(QByteArray("Asia/Kolkata"));
    // One second leaves Berlin's midnight still about a minute away, so the single reset expected
    // below has to come from the change of zone.
    f.h.advance(1);
    f.settle();
    EXPECT_EQ(resets, 1) << "the view was not told of the new date";
    EXPECT_EQ(model->data(model->index(model->rowCount() - 1, 0), Qt::DisplayRole).toString(), "Yesterday");
}

}  // namespace
}  // namespace lumivex
