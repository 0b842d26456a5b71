#pragma once

#include "activity/ActivityDay.h"
#include "activity/ActivityGroup.h"
#include "model/settings/Activity.h"
#include "platform/Clock.h"

#include <QAbstractItemModel>
#include <QSet>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <vector>

class QTreeView;

namespace lumivex {

class ActivityRecorder;

// The activity outline's items: the recorded days at the top level, oldest first and today last,
// and each day's groups beneath. An earlier day's file is read when the day is first opened (and
// again when that read failed); its groups are built once, until the next reload.
class ActivityOutlineDelegate : public QAbstractItemModel {
    Q_OBJECT
public:
    using ScaleSource = std::function<Settings::Activity::Scale()>;
    static constexpr int dayRowHeight = 26;
    static constexpr int groupRowHeight = 40;

    ActivityOutlineDelegate(std::shared_ptr<ActivityRecorder> recorder, std::shared_ptr<Clock> clock, ScaleSource scale,
                            QObject* parent = nullptr);

    // The grouping's bucket for a scale: 86400 s for one day ... 60 s for one minute, 0 for entries.
    static double scaleSeconds(Settings::Activity::Scale scale);

    void reload();
    // Some day holds entries: today, or an earlier day (one not read yet has a file, so it has).
    bool hasActivity() const;
    // The row of the latest day with entries; -1 for none.
    int latestDayWithEntries() const;
    // Opens the loaded days that are shown, and the latest day with entries when today has none
    // yet, and wires expanding and collapsing to the days.
    void expandDaysWithOutlineView(QTreeView* outline);
    void scrollToBottomWithOutlineView(QTreeView* outline);

    const std::vector<ActivityDayPtr>& activityDays() const { return activityDays_; }
    ActivityDayPtr dayAt(const QModelIndex& index) const;
    std::shared_ptr<ActivityGroup> groupAt(const QModelIndex& index) const;
    QString dayLabel(const ActivityDay& day) const;
    QString groupLabel(const ActivityGroup& group) const;
    // The user opened or closed a day.
    void setDayShown(const QModelIndex& index, bool shown);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    int groupCount(const ActivityDay& day) const;

    std::shared_ptr<ActivityRecorder> recorder_;
    std::shared_ptr<Clock> clock_;
    ScaleSource scale_;
    std::vector<ActivityDayPtr> activityDays_;
    QSet<const ActivityDay*> loading_;
    // The days opened because today had nothing yet.
    QSet<QDate> openedForNothingToday_;
    // Bumped at each reload, so a read that finishes after one lands nowhere.
    quint64 generation_ = 0;
};

// Paints the outline's rows: a day's label across the width, a group's label and its timeline;
// the tool tip over a group row is that of the span under the pointer.
class ActivityOutlineItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int groupLabelWidth = 90;

    explicit ActivityOutlineItemDelegate(QTreeView* outline);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // The timeline's part of a group row.
    static QRectF timelineRect(const QRect& row);

private:
    QTreeView* outline_;
};

}  // namespace lumivex
