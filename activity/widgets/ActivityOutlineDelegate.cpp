/*
 * Presents recorded days and their time groups as a one-column tree of two levels, and paints its
 * rows. The model keeps the recorder's days, and a day's children are its groups, built for the
 * current scale. reload() refills the top level; expandDaysWithOutlineView() then reopens days
 * from their shown flags, because a model reset drops the view's own expansion state. A day whose
 * activity is not loaded is read through fetchMore(), and its rows are announced in the recorder's
 * callback. The item delegate looks up the day or group behind an index in the same model and
 * leaves the timeline to ActivityView.
 */
#include "activity/widgets/ActivityOutlineDelegate.h"

#include "activity/ActivityRecorder.h"
#include "activity/widgets/ActivityView.h"
#include "core/CalendarContext.h"
#include "core/DateHelpers.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>
#include <QTreeView>

#include <algorithm>

namespace lumivex {

namespace {
// Internal id of a day row. A group row carries its day's row plus one, so groups under day row 0
// have id 1 and cannot be mistaken for days.
constexpr quintptr topLevelId = 0;
}

ActivityOutlineDelegate::ActivityOutlineDelegate(std::shared_ptr<ActivityRecorder> recorder, std::shared_ptr<Clock> clock,
                                                 ScaleSource scale, QObject* parent)
    : QAbstractItemModel(parent), recorder_(std::move(recorder)), clock_(std::move(clock)), scale_(std::move(scale)) {}

// Seconds handed to buildGroups() for a scale. The entries scale has no fixed span and gives 0; a
// value outside the enumeration passes the switch and gets 900, the same as fifteenMinutes.
double ActivityOutlineDelegate::scaleSeconds(Settings::Activity::Scale scale) {
    using Scale = Settings::Activity::Scale;
    switch (scale) {
    case Scale::oneDay: return 86400;
    case Scale::twelveHours: return 43200;
    case Scale::sixHours: return 21600;
    case Scale::twoHours: return 7200;
    case Scale::oneHour: return 3600;
    case Scale::thirtyMinutes: return 1800;
    case Scale::fifteenMinutes: return 900;
    case Scale::tenMinutes: return 600;
    case Scale::fiveMinutes: return 300;
    case Scale::oneMinute: return 60;
    case Scale::entries: return 0;
    }
    return 900;
}

void ActivityOutlineDelegate::reload() {
    beginResetModel();
    // Reads started before this point carry the old number, so their callbacks return without
    // touching the new rows. That is also why loading_ can be cleared here.
    ++generation_;
    loading_.clear();
    activityDays_ = recorder_->previousActivityDays();
    // Today goes in last, and expandDaysWithOutlineView() relies on the final row being the newest
    // day.
    if (recorder_->todayActivityDay()) activityDays_.push_back(recorder_->todayActivityDay());
    const double seconds = scaleSeconds(scale_());
    for (const ActivityDayPtr& day : activityDays_)
        if (day->activity()) day->buildGroups(seconds);
    endResetModel();
}

namespace {

// A day with entries, or one known only by its file (written only for a day with entries).
bool holdsEntries(const ActivityDay& day) { return !day.activity() || !day.activity()->empty(); }

}  // namespace

bool ActivityOutlineDelegate::hasActivity() const {
    return std::any_of(activityDays_.begin(), activityDays_.end(), [](const ActivityDayPtr& day) { return holdsEntries(*day); });
}

// Searches from the last row back and gives -1 when no day qualifies. An unloaded day qualifies
// too, so the caller may have to read it first.
int ActivityOutlineDelegate::latestDayWithEntries() const {
    for (int row = static_cast<int>(activityDays_.size()) - 1; row >= 0; --row)
        if (holdsEntries(*activityDays_[row])) return row;
    return -1;
}

void ActivityOutlineDelegate::expandDaysWithOutlineView(QTreeView* outline) {
    // Once per outline: the user's opening and closing of days.
    if (!outline->property("lumivexActivityDays").toBool()) {
        // The mark lives on the view itself, so calling this again after a reload does not connect
        // the signals a second time.
        outline->setProperty("lumivexActivityDays", true);
        QObject::connect(outline, &QTreeView::expanded, this, [this](const QModelIndex& index) { setDayShown(index, true); });
        QObject::connect(outline, &QTreeView::collapsed, this, [this](const QModelIndex& index) { setDayShown(index, false); });
    }
    for (int row = 0; row < static_cast<int>(activityDays_.size()); ++row) {
        const ActivityDayPtr& day = activityDays_[row];
        // Unloaded days are skipped even when marked as shown, so this loop does not start a read
        // for each of them.
        if (day->activity() && day->isShown()) outline->expand(index(row, 0));
    }
    // A new day with nothing in it yet: the latest day with entries is open, read when it is not.
    const int latest = latestDayWithEntries();
    // Once: a day the user closed again stays closed.
    if (latest >= 0 && latest != static_cast<int>(activityDays_.size()) - 1 && !outline->isExpanded(index(latest, 0)) &&
        !openedForNothingToday_.contains(activityDays_[latest]->day())) {
        // Keyed by the day's own value rather than its row, and not cleared by reload(), so the
        // day is not forced open again after the model is refilled.
        openedForNothingToday_.insert(activityDays_[latest]->day());
        const QModelIndex day = index(latest, 0);
        if (canFetchMore(day)) fetchMore(day);
        outline->expand(day);
    }
}

void ActivityOutlineDelegate::scrollToBottomWithOutlineView(QTreeView* outline) {
    if (rowCount() == 0) return;
    outline->scrollToBottom();
}

// Group rows yield no day from dayAt(), so opening or closing signals for them change nothing.
void ActivityOutlineDelegate::setDayShown(const QModelIndex& index, bool shown) {
    if (const ActivityDayPtr day = dayAt(index)) day->setShown(shown);
}

ActivityDayPtr ActivityOutlineDelegate::dayAt(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() != topLevelId) return nullptr;
    if (index.row() < 0 || index.row() >= static_cast<int>(activityDays_.size())) return nullptr;
    return activityDays_[index.row()];
}

// Undoes the id scheme: id 3 means day row 2, and the index's own row picks the group. Gives null
// for day rows, for rows out of range and while the day has no groups.
std::shared_ptr<ActivityGroup> ActivityOutlineDelegate::groupAt(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() == topLevelId) return nullptr;
    const auto dayRow = static_cast<std::size_t>(index.internalId() - 1);
    if (dayRow >= activityDays_.size()) return nullptr;
    const auto& groups = activityDays_[dayRow]->groups();
    if (!groups || index.row() < 0 || index.row() >= static_cast<int>(groups->size())) return nullptr;
    return (*groups)[index.row()];
}

QString ActivityOutlineDelegate::dayLabel(const ActivityDay& day) const {
    return zarvo_formattedStringUsingDateStyle(day.date(), 4, 0, true, clock_->now());
}

QString ActivityOutlineDelegate::groupLabel(const ActivityGroup& group) const {
    const Settings::Activity::Scale scale = scale_();
    if (scale == Settings::Activity::Scale::oneDay) return QStringLiteral("all day");
    // Half-day groups are named by their starting hour: a start at 0:00 reads "morning", one at
    // 12:00 "afternoon".
    if (scale == Settings::Activity::Scale::twelveHours)
        return CalendarContext::current().timeOfDay(group.dateRange().start).hour() < 12 ? QStringLiteral("morning")
                                                                                        : QStringLiteral("afternoon");
    return zarvo_formattedStringUsingDateStyle(group.dateRange().start, 0, 1);
}

// Number of rows the view may see under a day. Groups that already exist are counted as they are,
// so a changed scale shows up after reload(), not here.
int ActivityOutlineDelegate::groupCount(const ActivityDay& day) const {
    // A read in flight publishes its rows when it lands.
    if (!day.activity() || loading_.contains(&day)) return 0;
    if (!day.groups()) {
        // The day is the model's own object: its groups are built on first demand.
        const_cast<ActivityDay&>(day).buildGroups(scaleSeconds(scale_()));
        if (!day.groups()) return 0;
    }
    return static_cast<int>(day.groups()->size());
}

QModelIndex ActivityOutlineDelegate::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    if (!parent.isValid()) return row < static_cast<int>(activityDays_.size()) ? createIndex(row, 0, topLevelId) : QModelIndex();
    const ActivityDayPtr day = dayAt(parent);
    // groupCount() also bounds the row here, so no group index is handed out while the day's read
    // is in flight.
    if (!day || row >= groupCount(*day)) return {};
    return createIndex(row, 0, static_cast<quintptr>(parent.row() + 1));
}

// The parent's row is recovered from the id alone: a group with id 3 belongs to day row 2. Days
// have the invisible root as parent.
QModelIndex ActivityOutlineDelegate::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == topLevelId) return {};
    return createIndex(static_cast<int>(child.internalId() - 1), 0, topLevelId);
}

int ActivityOutlineDelegate::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(activityDays_.size());
    const ActivityDayPtr day = dayAt(parent);
    return day ? groupCount(*day) : 0;
}

int ActivityOutlineDelegate::columnCount(const QModelIndex&) const { return 1; }

// True for any day, even one with no rows yet. Otherwise the view would treat an unloaded day as a
// leaf and it could not be opened to trigger its read.
bool ActivityOutlineDelegate::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) return !activityDays_.empty();
    return dayAt(parent) != nullptr;
}

bool ActivityOutlineDelegate::canFetchMore(const QModelIndex& parent) const {
    const ActivityDayPtr day = dayAt(parent);
    return day && !day->activity() && !loading_.contains(day.get());
}

void ActivityOutlineDelegate::fetchMore(const QModelIndex& parent) {
    const ActivityDayPtr day = dayAt(parent);
    if (!day || day->activity() || loading_.contains(day.get())) return;
    // Marked before loadDay() is called, so the callback finds the entry in place however soon it
    // runs, and a second request for the same day is refused.
    loading_.insert(day.get());
    const quint64 generation = generation_;
    // Turns null if the model is destroyed before the read finishes; the callback tests it before
    // using anything else.
    QPointer<ActivityOutlineDelegate> self = this;
    recorder_->loadDay(day, [self, day, generation](const std::optional<ActivityRecorderFailure>& failure) {
        if (!self || self->generation_ != generation) return;
        // Looked up afresh because the insertion below needs the day's current row.
        const auto found = std::find(self->activityDays_.begin(), self->activityDays_.end(), day);
        if (failure || found == self->activityDays_.end() || !day->activity()) {
            // Stays unloaded: opening the day again reads it again.
            self->loading_.remove(day.get());
            return;
        }
        // Recorded on the day itself, so a later reload() followed by expandDaysWithOutlineView()
        // opens it again.
        day->setShown(true);
        day->buildGroups(scaleSeconds(self->scale_()));
        const int count = day->groups() ? static_cast<int>(day->groups()->size()) : 0;
        const int row = static_cast<int>(found - self->activityDays_.begin());
        // The order matters: while the day is still in loading_, groupCount() reports 0, which is
        // the count the view must see before an insertion. Removing it between begin and end
        // switches the count to the new one. Four groups insert rows 0 to 3; with no groups the
        // range would end at -1, so no insertion is announced.
        if (count > 0) self->beginInsertRows(self->index(row, 0), 0, count - 1);
        self->loading_.remove(day.get());
        if (count > 0) self->endInsertRows();
    });
}

QVariant ActivityOutlineDelegate::data(const QModelIndex& index, int role) const {
    if (const ActivityDayPtr day = dayAt(index)) {
        if (role == Qt::DisplayRole) return dayLabel(*day);
        if (role == Qt::SizeHintRole) return QSize(-1, dayRowHeight);
        return {};
    }
    if (const auto group = groupAt(index)) {
        if (role == Qt::DisplayRole) return groupLabel(*group);
        if (role == Qt::SizeHintRole) return QSize(-1, groupRowHeight);
    }
    return {};
}

ActivityOutlineItemDelegate::ActivityOutlineItemDelegate(QTreeView* outline)
    : QStyledItemDelegate(outline), outline_(outline) {}

// Part of a row right of the label column, with its width held at 0 when the row is narrower than
// the label. paint() and helpEvent() share it, so tooltips are looked up in the same area that was
// drawn.
QRectF ActivityOutlineItemDelegate::timelineRect(const QRect& row) {
    return QRectF(row.left() + groupLabelWidth, row.top(), std::max(0, row.width() - groupLabelWidth), row.height());
}

void ActivityOutlineItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    const auto* model = qobject_cast<const ActivityOutlineDelegate*>(index.model());
    if (!model) return QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    if (const ActivityDayPtr day = model->dayAt(index)) {
        painter->fillRect(option.rect, option.palette.color(QPalette::AlternateBase));
        // The open or closed marker is drawn as part of the label text. Without a view it shows as
        // closed.
        const QString arrow = outline_ && outline_->isExpanded(index) ? QStringLiteral("▾ ") : QStringLiteral("▸ ");
        QFont font = option.font;
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(option.rect.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          arrow + model->dayLabel(*day));
    } else if (const auto group = model->groupAt(index)) {
        painter->fillRect(option.rect, option.palette.color(QPalette::Base));
        painter->setPen(option.palette.color(QPalette::Text));
        // The label starts 6 pixels in and is 10 narrower than its column, which leaves 4 pixels
        // between right-aligned text and the timeline.
        painter->drawText(QRect(option.rect.left() + 6, option.rect.top(), groupLabelWidth - 10, option.rect.height()),
                          Qt::AlignVCenter | Qt::AlignRight, model->groupLabel(*group));
        ActivityView::paint(*painter, timelineRect(option.rect), group.get());
    }
    painter->restore();
}

// Takes the height alone from the model, whose hint has a width of -1, and uses the option's width
// instead.
QSize ActivityOutlineItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QVariant hint = index.data(Qt::SizeHintRole);
    if (hint.isValid()) return QSize(option.rect.width(), hint.toSize().height());
    return QStyledItemDelegate::sizeHint(option, index);
}

bool ActivityOutlineItemDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) {
    const auto* model = qobject_cast<const ActivityOutlineDelegate*>(index.model());
    const auto group = model ? model->groupAt(index) : nullptr;
    if (!group || event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QRectF timeline = timelineRect(option.rect);
    // The pointer position is made relative to the timeline's corner, so over the label column its
    // x is negative.
    const auto text = ActivityView::tooltipAt(*group, timeline.size(), event->pos() - timeline.topLeft());
    if (text)
        QToolTip::showText(event->globalPos(), *text, view);
    else
        QToolTip::hideText();
    // Reported as handled even when there is no text, since hiding an earlier tooltip is also an
    // answer.
    return true;
}

}  // namespace lumivex
