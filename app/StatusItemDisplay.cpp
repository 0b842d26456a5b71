/*
 * Turns a list of breaks, the display options and one moment into the image, title, tool tip and
 * log line of the tray item, without touching a widget. The entry is compute: it sorts the active
 * breaks by due time, picks the one to describe and then takes one of three paths, for an empty
 * list, for a list with nothing active, or for a break coming up. The last two pass a date and an
 * interval to title for formatting. No result is kept between calls, and the time is passed in, so
 * one call works with a single moment throughout.
 */
#include "app/StatusItemDisplay.h"

#include "core/DateHelpers.h"
#include "core/StringHelpers.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakWord.h"
#include "model/break/Info.h"
#include "model/break/State.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace lumivex {

namespace {

using BreakRef = SchedulerControl::BreakRef;

// Neither the item nor its document may be null: this and the helpers below dereference them
// without a check.
const Break& model(const BreakRef& item) { return *item->document(); }
const Break::State::Dates& dates(const BreakRef& item) { return *model(item).state()->dates(); }
bool isActive(const BreakRef& item) { return !model(item).state()->isPaused() && model(item).state()->isEnabled(); }
// Date::distantPast() marks a break that was never done, hence the strict comparison.
bool hasLastDone(const BreakRef& item) { return dates(item).lastDone > Date::distantPast(); }
// The limit is inclusive: a break of exactly 60 seconds is long, one of 59 is not.
bool isLong(const BreakRef& item) { return item->durationTimeInterval() >= 60.0; }

// Sorts its own copy, so the caller's order is untouched. The sort is stable: of two breaks due at
// the same moment, the one earlier in the list stays first, which settles which of them compute
// picks.
SchedulerControl::Breaks sortedByDue(SchedulerControl::Breaks list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const BreakRef& a, const BreakRef& b) { return dates(a).nextDue < dates(b).nextDue; });
    return list;
}

QString relative(Date date, Date now) {
    return zarvo_relativeStringWithStyle(date, 3, 2, false, QStringLiteral("forever"), now).value_or(QString());
}

QString shortTime(Date date) { return zarvo_formattedStringUsingDateStyle(date, 0, 1); }

// Starts with its own blank line, so it can be appended directly to a finished tool tip.
const QString quickCommandsHint = QStringLiteral("\n\nRight-click for quick commands.");

}  // namespace

StatusItemDisplay::Image StatusItemDisplay::appIcon(qint64 iconKind) {
    static const QHash<qint64, QString> names = {
        {10, QStringLiteral("Lumivex-color")},
        {11, QStringLiteral("Lumivex-gray")},
        {12, QStringLiteral("Lumivex-mono")},
        {13, QStringLiteral("Lumivex-white")},
        {20, QStringLiteral("LumivexPalmTemplate")},
        {21, QStringLiteral("beach.umbrella.fill")},
        {22, QStringLiteral("tree.fill")},
        {23, QStringLiteral("leaf.fill")},
        {24, QStringLiteral("sun.horizon.fill")},
        {25, QStringLiteral("cup.and.saucer.fill")},
        {26, QStringLiteral("water.waves")},
        {27, QStringLiteral("pause.circle.fill")},
        {30, QStringLiteral("figure.walk")},
        {31, QStringLiteral("figure.mixed.cardio")},
        {32, QStringLiteral("figure.strengthtraining.functional")},
        {33, QStringLiteral("figure.flexibility")},
        {34, QStringLiteral("figure.mind.and.body")},
        {35, QStringLiteral("figure.cooldown")},
    };
    const auto found = names.constFind(iconKind);
    // A kind outside the table, such as 14 or the label kinds 5 and 6, gives an image of
    // Kind::none. Stored in a Result that is still a present image, unlike the absent one that
    // leaves the current picture alone.
    if (found == names.constEnd()) return {};
    return {Image::Kind::named, *found, nullptr};
}

// A countdown of 90 seconds gives ceil(90) - 1 = 89 and reads "01:29"; the same 90 seconds as
// elapsed time read "01:30". From an hour on the seconds are dropped: 3725 elapsed seconds are 62
// minutes and read "01:02".
QString StatusItemDisplay::statusInterval(double seconds, bool countdown) {
    if (seconds < 0) return QStringLiteral("waiting");
    // Whole seconds, clamped so that a huge or non-finite value cannot overflow.
    const double whole = countdown ? std::ceil(seconds) - 1 : std::floor(seconds);
    // The clamp also lifts the -1 that a countdown of exactly 0 yields back to 0. NaN and infinity
    // never reach the conversion to an integer and read "00:00".
    const qint64 t = std::isfinite(whole) ? qint64(std::clamp(whole, 0.0, 9.0e15)) : 0;
    const qint64 m = t / 60;
    const qint64 first = t < 3600 ? m : m / 60;
    const qint64 second = t < 3600 ? t % 60 : m % 60;
    return QStringLiteral("%1:%2").arg(first, 2, 10, QLatin1Char('0')).arg(second, 2, 10, QLatin1Char('0'));
}

// For the kinds below briefSinceLast, dueDate is when the break is due or the pause ends; from
// there on compute passes the end of the last break done, or no date when there is none. A kind
// that needs a date leaves the text empty without one, and the title is then empty.
QString StatusItemDisplay::title(qint64 titleKind, std::optional<Date> dueDate, double dueInterval,
                                 double breakDuration, Date now) {
    const bool sinceLast = titleKind >= briefSinceLast;
    QString text;
    switch (titleKind) {
    case startTime:
        if (dueDate) text = shortTime(*dueDate);
        break;
    case briefCountdown:
    case briefSinceLast:
        if (dueDate) text = zarvo_relativeStringWithStyle(*dueDate, 1, 1, false, QStringLiteral("--"), now).value_or(QString());
        break;
    case detailedCountdown:
        text = statusInterval(dueInterval, true);
        break;
    case detailedSinceLast:
        // Before any break is done there is no time since one to show: "00:00" would say one just ended.
        if (dueDate) text = statusInterval(dueInterval, false);
        break;
    case finishTime:
    case lastEndTime:
        if (dueDate) text = shortTime(dueDate->addingTimeInterval(breakDuration));
        break;
    case duration:
    case lastDuration:
        // A duration of 0 means there is no break length to show, as when compute describes a
        // pause, so the interval takes its place: 90 seconds of pause left read "01:29" for the
        // kind duration.
        text = breakDuration == 0 ? statusInterval(dueInterval, !sinceLast) : statusInterval(breakDuration, false);
        break;
    default:
        return {};
    }
    if (text.isEmpty()) return {};
    // A date in the distant future has no useful time or countdown, so dashes replace whatever was
    // formatted. The check comes after the one for empty text, so a kind without a title does not
    // gain dashes.
    return dueDate && *dueDate == Date::distantFuture() ? QStringLiteral("--") : text;
}

QString StatusItemDisplay::tooltipForBreak(const BreakBridge& breakItem, double nextDueInterval, Date now) {
    const auto& breakModel = *breakItem.document();
    // When it ended as the clock reads it now: after the clock was set back the stored end lies
    // ahead, and "ago" must never count down.
    const Date lastDone = breakModel.state()->dates()->lastDoneAsSpan();
    const QString last = lastDone > Date::distantPast()
                             ? QStringLiteral(" (last done %1 ago)")
                                   .arg(zarvo_stringWithRoundedTimeInterval(std::max(now.timeIntervalSince(lastDone), 0.0)))
                             : QString();
    // The line break comes first, so entries can be joined without a separator. The three strings
    // are filled in by one arg call, which does not scan inserted text again: a percent sign and
    // digit in a break's name stay as they are.
    return QStringLiteral("\n• %1 due in about %2%3")
        .arg(withBreakWord(breakModel.info()->name()), zarvo_stringWithRoundedTimeInterval(nextDueInterval), last);
}

QString StatusItemDisplay::tooltipWithQuickCommandsHint(const QString& toolTip) { return toolTip + quickCommandsHint; }

StatusItemDisplay::Result StatusItemDisplay::compute(const SchedulerControl::Breaks& breaks, const Options& options,
                                                     Date now) {
    Result result;
    const bool usesLabel = options.iconKind == breakLabelIcon || options.iconKind == doneLabelIcon;
    if (options.settingsChanged && !usesLabel) result.image = appIcon(options.iconKind);

    SchedulerControl::Breaks active;
    for (const auto& item : sortedByDue(breaks))
        if (isActive(item)) active.push_back(item);
    // With statusOnlyLong the next break is the first long one, but if no active break is long,
    // all active ones stay candidates. With a 20-second break due in 5 minutes and a 300-second
    // break due in 30, the latter is chosen.
    SchedulerControl::Breaks candidates = active;
    if (options.statusOnlyLong) {
        SchedulerControl::Breaks longOnes;
        std::copy_if(active.begin(), active.end(), std::back_inserter(longOnes), isLong);
        if (!longOnes.empty()) candidates = longOnes;
    }
    const BreakRef next = candidates.empty() ? nullptr : candidates.front();
    result.nextBreak = next;

    // The done label and the "since last" titles describe the active break that ended most
    // recently. Here statusOnlyLong filters strictly, without the fallback used for the
    // candidates; if nothing qualifies, labelBreak stays the next break.
    BreakRef labelBreak = next;
    if (options.iconKind == doneLabelIcon || options.titleKind >= briefSinceLast) {
        SchedulerControl::Breaks done;
        for (const auto& item : breaks)
            if (isActive(item) && hasLastDone(item) && (!options.statusOnlyLong || isLong(item))) done.push_back(item);
        std::stable_sort(done.begin(), done.end(),
                         [](const BreakRef& a, const BreakRef& b) { return dates(a).lastDone > dates(b).lastDone; });
        if (!done.empty()) labelBreak = done.front();
    }

    if (!next && breaks.empty()) {
        result.image = appIcon(options.iconKind);
        result.title = QStringLiteral("none");
        result.toolTip = tooltipWithQuickCommandsHint(QStringLiteral("Lumivex\n\nNo breaks are active"));
        if (options.logChanges) result.logLine = QStringLiteral("Status: none");
        return result;
    }

    // Breaks exist but each is paused or disabled. The paused one described is the first by due
    // time, which need not be the one whose pause ends first.
    if (!next) {
        BreakRef paused;
        for (const auto& item : sortedByDue(breaks))
            if (model(item).state()->isPaused()) {
                paused = item;
                break;
            }
        const std::optional<Date> pauseEnd = paused ? std::optional(dates(paused).pausedUntil) : std::nullopt;
        const double interval = pauseEnd ? pauseEnd->timeIntervalSince(now) : 0.0;
        if (usesLabel) result.image = Image{Image::Kind::named, QStringLiteral("StatusPausedTemplate"), nullptr};
        result.title = title(options.titleKind, pauseEnd, interval, 0, now);
        result.toolTip = tooltipWithQuickCommandsHint(
            QStringLiteral("Lumivex\n\nPaused about %1").arg(zarvo_stringWithRoundedTimeInterval(interval)));
        if (options.logChanges)
            result.logLine = QStringLiteral("Status: paused: %1 (%2)")
                                 .arg(interval, 0, 'f', 1)
                                 .arg(pauseEnd ? relative(*pauseEnd, now) : QStringLiteral("forever"));
        return result;
    }

    // From here next is set, since both cases without it have returned, and so is labelBreak,
    // which starts out as next and is replaced only by an active break.
    const Date dueDate = dates(next).nextDue;
    const double interval = dueDate.timeIntervalSince(now);
    // Label images are set at every refresh, whatever settingsChanged says, because the break they
    // show can change without a change of settings.
    if (options.iconKind == breakLabelIcon) result.image = Image{Image::Kind::label, {}, next};
    if (options.iconKind == doneLabelIcon) result.image = Image{Image::Kind::label, {}, labelBreak};

    if (options.titleKind >= briefSinceLast) {
        const std::optional<Date> lastDone = hasLastDone(labelBreak) ? std::optional(dates(labelBreak).lastDone)
                                                                     : std::nullopt;
        const double elapsed = lastDone ? now.timeIntervalSince(*lastDone) : 0.0;
        result.title = title(options.titleKind, lastDone, elapsed, labelBreak->durationTimeInterval(), now);
    } else {
        result.title = title(options.titleKind, dueDate, interval, next->durationTimeInterval(), now);
    }

    QString toolTip = QStringLiteral("Lumivex\n");
    toolTip += interval > 0
                   ? tooltipForBreak(*next, interval, now)
                   : QStringLiteral("\n%1 due now; waiting for you to finish what you're doing")
                         .arg(withBreakWord(model(next).info()->name()));
    // Lists the other active breaks in due order, including short ones that statusOnlyLong kept
    // from being chosen as next.
    for (const auto& item : active)
        if (item != next) toolTip += tooltipForBreak(*item, dates(item).nextDue.timeIntervalSince(now), now);
    result.toolTip = tooltipWithQuickCommandsHint(toolTip);
    if (options.logChanges)
        result.logLine = QStringLiteral("Status: normal: %1 (%2)").arg(interval, 0, 'f', 1).arg(relative(dueDate, now));
    return result;
}

}  // namespace lumivex
