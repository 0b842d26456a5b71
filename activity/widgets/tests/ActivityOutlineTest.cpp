/*
 * Runs the outline model against real day files in a temporary folder, with a virtual clock
 * standing at 10:00 on March 5, 2025. The fixture writes two earlier days, hands the folder to the
 * manager and loads the model, so a test starts with three day rows. Reads wait on a manual queue
 * and land when the test drains it, which is why an expectation placed before drain() sees the day
 * still unread. The tests then move files, the clock or the scale and check rows, labels and what
 * a tree view keeps open.
 */
#include "activity/ActivityEntries.h"
#include "activity/ActivityGroup.h"
#include "activity/ActivityManager.h"
#include "activity/ActivityRecorder.h"
#include "activity/tests/ActivityTestSupport.h"
#include "activity/widgets/ActivityOutlineDelegate.h"
#include "activity/widgets/tests/WidgetTestSupport.h"
#include "platform/NotificationCenter.h"
#include "platform/testing/ManualQueue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QApplication>
#include <QTreeView>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using Scale = Settings::Activity::Scale;

class ActivityOutline : public ::testing::Test {
protected:
    // The order matters: the day files exist before the manager is given the folder, and the queue
    // is drained before reload() builds the rows from what was found.
    ActivityOutline() {
        writeDay(2025, 3, 3);
        writeDay(2025, 3, 4);
        manager.prepareWithFolderURL(QUrl::fromLocalFile(folder()));
        recorder->previousActivityDays();
        queue->drain();
        model.reload();
    }
    QString folder() const { return dir.path() + QStringLiteral("/Activity"); }
    QString dayPath(int year, int month, int day) const {
        // Month and day are padded to two digits: March 3, 2025 becomes 2025/03/03.lvactivity
        // below the folder.
        return QStringLiteral("%1/%2/%3/%4.lvactivity").arg(folder()).arg(year).arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
    }
    // Two idle half hours from 09:00 local time.
    void writeDay(int year, int month, int day) {
        // 09:00 and 09:30 with 1800 seconds each fill 09:00 to 10:00 exactly, so at the one hour
        // scale a day read from this file has a single group.
        const QString date = activitytest::local(year, month, day, 9).toISOString();
        const QString later = activitytest::local(year, month, day, 9, 30).toISOString();
        activitytest::writeFile(dayPath(year, month, day),
                                QJsonDocument(QJsonObject{{"version", 1},
                                                          {"activity", QJsonArray{QJsonObject{{"type", "idle"}, {"date", date}, {"duration", 1800}},
                                                                                  QJsonObject{{"type", "idle"}, {"date", later}, {"duration", 1800}}}}})
                                    .toJson());
    }
    QStringList dayLabels() const {
        QStringList labels;
        for (int row = 0; row < model.rowCount(); ++row) labels << model.index(row, 0).data().toString();
        return labels;
    }

    // Members are built in the order declared, so the zone is pinned before the clock's start is
    // worked out as a local time. The same order gives the queue its clock and the recorder its
    // queue and center.
    CalendarContext::Pin pin{activitytest::zone};
    QTemporaryDir dir;
    std::shared_ptr<testkit::VirtualClock> clock = std::make_shared<testkit::VirtualClock>(activitytest::local(2025, 3, 5, 10, 0));
    std::shared_ptr<testkit::ManualQueue> queue = std::make_shared<testkit::ManualQueue>(clock);
    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>(queue);
    std::shared_ptr<ActivityRecorder> recorder = std::make_shared<ActivityRecorder>(clock, queue, center);
    ActivityManager manager{recorder, clock, center};
    Scale scale = Scale::oneHour;
    // The scale is read through the fixture at the time of the call, so a test changes it by
    // assigning to scale, without building a new model.
    ActivityOutlineDelegate model{recorder, clock, [this] { return scale; }};
};

TEST_F(ActivityOutline, ListsDaysOldestFirstAndReadsAnEarlierDayWhenOpenedAgainAfterAFailedRead) {
    EXPECT_EQ(dayLabels(), (QStringList{QStringLiteral("Monday, March 3, 2025"), QStringLiteral("Yesterday"),
                                        QStringLiteral("Today")}));
    EXPECT_TRUE(model.hasActivity()) << "today has nothing yet, the earlier days have their files";
    const QModelIndex monday = model.index(0, 0);
    // An unread day claims children while its row count is 0; that lets a view offer to open it,
    // which is what triggers the read.
    EXPECT_TRUE(model.hasChildren(monday));
    EXPECT_EQ(model.rowCount(monday), 0);

    // The file went missing: nothing to show, the day stays unread.
    QFile::rename(dayPath(2025, 3, 3), dayPath(2025, 3, 3) + QStringLiteral(".away"));
    ASSERT_TRUE(model.canFetchMore(monday));
    model.fetchMore(monday);
    queue->drain();
    EXPECT_EQ(model.rowCount(monday), 0);
    EXPECT_FALSE(model.dayAt(monday)->activity());

    // Back again: opening reads it, shows it, and its rows arrive.
    QFile::rename(dayPath(2025, 3, 3) + QStringLiteral(".away"), dayPath(2025, 3, 3));
    // A failed read must not mark the day as fetched, or it could not be opened again.
    ASSERT_TRUE(model.canFetchMore(monday));
    model.fetchMore(monday);
    EXPECT_EQ(model.rowCount(monday), 0);  // not before the read lands
    queue->drain();
    // Both half hours fall into the hour from 9:00, hence one row and not two.
    EXPECT_EQ(model.rowCount(monday), 1);
    EXPECT_TRUE(model.dayAt(monday)->isShown());
    EXPECT_EQ(model.index(0, 0, monday).data().toString(), QStringLiteral("9:00 AM"));
    EXPECT_EQ(model.index(0, 0, monday).data(Qt::SizeHintRole).toSize().height(), 40);
    EXPECT_EQ(monday.data(Qt::SizeHintRole).toSize().height(), 26);
    EXPECT_FALSE(model.canFetchMore(monday));

    // Today's first entry closed: there is activity.
    clock->advance(60);
    // The first call opens an idle entry; the second, 60 seconds later, closes it.
    manager.startingIdle();
    clock->advance(60);
    manager.startingIdle();
    model.reload();
    EXPECT_TRUE(model.hasActivity());
}

TEST_F(ActivityOutline, GroupsAreLabelledByTheScale) {
    struct Case {
        Scale scale;
        int hour;
        int minute;
        const char* label;
    };
    // 11:59 and 12:00 stand on either side of the change from morning to afternoon.
    const Case cases[] = {
        {Scale::oneDay, 9, 0, "all day"},     {Scale::twelveHours, 11, 59, "morning"},
        {Scale::twelveHours, 12, 0, "afternoon"}, {Scale::oneHour, 9, 0, "9:00 AM"},
        {Scale::entries, 16, 5, "4:05 PM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        scale = c.scale;
        const ActivityGroup group({activitytest::local(2025, 3, 5, c.hour, c.minute), 60}, {});
        EXPECT_EQ(model.groupLabel(group), QString::fromLatin1(c.label));
    }
    EXPECT_EQ(ActivityOutlineDelegate::scaleSeconds(Scale::oneDay), 86400);
    EXPECT_EQ(ActivityOutlineDelegate::scaleSeconds(Scale::oneMinute), 60);
    // Entries have no fixed length, so this scale answers 0; a caller must not divide by it.
    EXPECT_EQ(ActivityOutlineDelegate::scaleSeconds(Scale::entries), 0);
}

TEST_F(ActivityOutline, ADayKeepsItsOpenOrClosedStateAcrossReloads) {
    QTreeView outline;
    outline.setModel(&model);
    // A view does not take ownership of its item delegate, so the outline is made its parent.
    outline.setItemDelegate(new ActivityOutlineItemDelegate(&outline));
    outline.resize(500, 400);
    outline.show();
    model.expandDaysWithOutlineView(&outline);
    const QModelIndex yesterday = model.index(1, 0);
    outline.expand(yesterday);
    // The view may put off expanding until its pending layout has run, so events are processed
    // first and the read it asks for is drained after.
    QApplication::processEvents();
    queue->drain();
    ASSERT_EQ(model.rowCount(yesterday), 1);
    model.reload();
    model.expandDaysWithOutlineView(&outline);
    // The index is asked for anew, as one taken before a reload may no longer be valid.
    EXPECT_TRUE(outline.isExpanded(model.index(1, 0)));
    EXPECT_FALSE(outline.isExpanded(model.index(0, 0)));
    testkit::keepScreenshot(outline, QStringLiteral("activity-outline"));

    outline.collapse(model.index(1, 0));
    model.reload();
    model.expandDaysWithOutlineView(&outline);
    // Closing has to be remembered too, or the day would spring open again after the reload.
    EXPECT_FALSE(outline.isExpanded(model.index(1, 0)));
}

}  // namespace
}  // namespace lumivex
