/*
 * Turns a break's state, schedule and dates into the texts and values of its sidebar row.
 * breakRowValues walks a fixed chain of cases, from disabled down to not yet due, picks the status
 * and next-due texts, then gathers the icon, title, shortcut and last-done text into one map. It
 * also writes some statuses back into the break's state, so building a row has a side effect.
 * recordStatus follows the same order of cases but only does that writing. The caller passes in
 * the current time, so the texts of one row are measured from the same moment.
 */
#include "settings-ui/sidebar/SidebarPresentation.h"

#include "core/DateHelpers.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakInfo.h"
#include "model/break/BreakLocal.h"
#include "model/break/BreakState.h"
#include "model/break/Controls.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/SettingsBridge.h"
#include "model/settings/SettingsOptions.h"
#include "platform/gui/ShortcutKeys.h"
#include "scheduler/Scheduler.h"
#include "settings-ui/sidebar/SidebarContentRow.h"

#include <QCache>
#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <cmath>

namespace lumivex {

namespace {

using Phase = Break::State::Phase;
using Kind = Break::Schedule::Kind;

// The distance counts in both directions, so a date too far ahead and one too far back both read
// as no date.
bool isNoDate(Date date, Date now) {
    return date == Date::distantPast() || std::fabs(date.timeIntervalSince(now)) > SidebarPresentation::farDateLimit;
}

// Dropping empty parts keeps a missing relative text from leaving a stray space at the end or in
// the middle.
QString join(const QStringList& parts) {
    QStringList present;
    for (const QString& part : parts)
        if (!part.isEmpty()) present.append(part);
    return present.join(QLatin1Char(' '));
}

QString relative(Date date, const QString& fallback, Date now) {
    return zarvo_relativeStringWithStyle(date, 2, 2, false, fallback, now).value_or(QString());
}

QString dateAndTime(Date date, Date now) { return zarvo_formattedStringUsingDateStyle(date, 1, 2, true, now); }

// Without settings the answer is false, so the rows fall back to dates and times.
bool isRelative(Scheduler& scheduler) {
    const auto settings = scheduler.settings();
    return settings && settings->options()->sidebarFormat() == 1;
}

QString pauseText(const BreakBridge& item, bool relativeFormat, Date now) {
    const Date end = item.state()->pausedUntilDate();
    if (isNoDate(end, now)) return QStringLiteral("paused indefinitely");
    if (relativeFormat)
        return join({QStringLiteral("paused"), relative(end, QStringLiteral("paused indefinitely"), now)});
    return join({QStringLiteral("paused till"), dateAndTime(end, now)});
}

// Only a session started manually with a set duration counts down here; other running breaks read
// "due now".
QString breakTimeText(const BreakBridge& item, Date now) {
    const Break& model = *item.document();
    const auto& state = *model.state();
    if (state.sessionKind() != Kind::manually || !state.sessionDuration()) return QStringLiteral("due now");
    const double elapsed = now.timeIntervalSince(item.state()->lastStartedDate());
    // The beginning seconds don't use up the duration. With a 300 s session, 10 s of beginning and
    // 70.5 s elapsed, 60.5 s count and 239.5 s are left, shown as 240. During the first 10 s the
    // clamp to zero holds the text at 300.
    const double counted = std::max(0.0, elapsed - double(model.controls()->beginningSeconds()));
    // Rounding up keeps the last part of a second as 1, so the ending texts appear only once the
    // full duration has been used.
    const double remaining = std::max(0.0, std::ceil(*state.sessionDuration() - counted));
    if (remaining > 0)
        return zarvo_relativeStringForTimeInterval(remaining, 1, 2, false, std::nullopt).value_or(QString()) +
               QStringLiteral(" remaining");
    return model.controls()->showEndWhenDone() ? QStringLiteral("done, waiting to end") : QStringLiteral("ending break");
}

// The scheduler keeps each break's label image until its colour or today's counts change: the
// same image gives the same icon (and so the same cache key, which the rows compare), made once.
QIcon labelIcon(const QImage& label) {
    // Each icon costs 1, so at most 256 are kept. An evicted label gets a new icon with a new
    // cache key the next time it is asked for.
    static QCache<qint64, QIcon> icons(256);
    // The static initialiser registers the cleanup once, on the first call.
    static const bool clearedAtExit = [] {
        // Pixmaps go while the application still exists.
        qAddPostRoutine([] { icons.clear(); });
        return true;
    }();
    (void)clearedAtExit;
    // Returned by value because the cache owns its icon and may delete it on a later insert.
    if (const QIcon* icon = icons.object(label.cacheKey())) return *icon;
    QIcon icon(QPixmap::fromImage(label));
    icons.insert(label.cacheKey(), new QIcon(icon));
    return icon;
}

QString lastText(const BreakBridge& item, bool relativeFormat, Date now) {
    // When it ended as the clock reads it now: the clock set back after the break moves the end
    // with it, so the row tells how long ago it was, not where the old clock put it.
    const Date done = item.document()->state()->dates()->lastDoneAsSpan();
    // Covers a break never done as well as one whose end lies beyond the far-date limit.
    if (isNoDate(done, now)) return QStringLiteral("new break");
    if (relativeFormat) {
        // An end the clock has not reached yet (set back before this launch) was a moment ago, not
        // something to count down to.
        if (done > now) return QStringLiteral("done just now");
        return join({QStringLiteral("done"), relative(done, QStringLiteral("new break"), now), QStringLiteral("ago")});
    }
    return join({QStringLiteral("done"), dateAndTime(done, now)});
}

}  // namespace

QString SidebarPresentation::nextDueText(const std::shared_ptr<BreakBridge>& item, bool relativeFormat, Date now) {
    const Date due = item->state()->nextDueDate();
    const double remaining = due.timeIntervalSince(now);
    const double frequency = item->frequencyTimeInterval();
    const auto idle = Break::State::Idle(item->state()->idle());
    const bool countingBack = item->document()->schedule()->idle() == Break::Schedule::Idle::countBackwards;
    // While the count is back at its full length, shows the whole frequency. With 3600 s, a
    // remaining 3599.4 still reads as 3600, while 3599 or less goes on to the ordinary text. This
    // comes before the no-date check, so a very long frequency still gets a duration.
    if (relativeFormat && countingBack &&
        (idle == Break::State::Idle::countingBackwards || idle == Break::State::Idle::pausedCountdown) && frequency > 0 &&
        frequency - 1 < remaining && remaining <= frequency)
        return QStringLiteral("due in ") +
               zarvo_relativeStringForTimeInterval(frequency, 2, 2, false, QStringLiteral("not due")).value_or(QString());
    if (isNoDate(due, now)) return QStringLiteral("not due");
    if (relativeFormat) return join({QStringLiteral("due in"), relative(due, QStringLiteral("not due"), now)});
    return join({QStringLiteral("due"), dateAndTime(due, now)});
}

// An empty string means nothing to show: no shortcut, key code 0, or keys that are not usable.
QString SidebarPresentation::shortcutText(const std::shared_ptr<BreakBridge>& item) {
    const auto shortcut = item->local()->startShortcut();
    if (!shortcut || shortcut->keyCode() == 0) return {};
    // A bare key stored by an earlier version is not in use: the row does not offer it.
    const QKeySequence keys = usableKeySequenceForShortcut(*shortcut);
    return keys.isEmpty() ? QString() : keys.toString(QKeySequence::NativeText);
}

void SidebarPresentation::recordStatus(const std::shared_ptr<BreakBridge>& item, Date now) {
    auto& state = *item->state();
    const Break& model = *item->document();
    const auto phase = Phase(state.currentPhase());
    const Kind kind = model.schedule()->kind();
    // The same order of cases as the row's, so both record the same status.
    if (!state.isEnabled()) return state.setStatusString(QStringLiteral("disabled"));
    if (state.isPaused()) return state.setStatusString(QStringLiteral("paused"));
    // A running break records nothing, so the status stored before it started stays as it was.
    if (phase == Phase::preparing || phase == Phase::starting || phase == Phase::started) return;
    if (phase == Phase::finishing && model.state()->sessionKind() == Kind::manually) return;
    if (kind == Kind::manually || (kind == Kind::once && model.state()->onceConsumed())) return;
    // Less than a whole second left counts as due: 0.8 s floors to 0 and goes on, 1.2 s floors to
    // 1 and returns.
    if (std::floor(state.nextDueDate().timeIntervalSince(now)) > 0) return;
    if (model.schedule()->due() == Break::Schedule::Due::waitForIdle)
        state.setStatusString(QStringLiteral("waiting for natural break"));
    else if (model.schedule()->due() == Break::Schedule::Due::ask)
        state.setStatusString(QStringLiteral("waiting to start"));
}

QVariantMap SidebarPresentation::breakRowValues(const std::shared_ptr<BreakBridge>& item, Scheduler& scheduler, Date now) {
    const Break& model = *item->document();
    auto& state = *item->state();
    const bool relativeFormat = isRelative(scheduler);
    // The starting value for the row's status: cases below that set none show what was last
    // recorded.
    const QString recorded = state.statusString();
    const auto phase = Phase(state.currentPhase());
    const Kind kind = model.schedule()->kind();
    QString status = recorded;
    QString next;
    // Sets the row's status and stores it in the break. The passing texts of a running break are
    // assigned to status directly, which keeps them out of the stored state.
    const auto record = [&](const QString& text) {
        status = text;
        state.setStatusString(text);
    };
    // The order matters: a break both disabled and paused shows as disabled, and either one
    // outranks the phase.
    if (!state.isEnabled()) {
        record(QStringLiteral("disabled"));
        next = QStringLiteral("not due");
    } else if (state.isPaused()) {
        record(QStringLiteral("paused"));
        next = pauseText(*item, relativeFormat, now);
    } else if (phase == Phase::preparing || phase == Phase::starting) {
        status = QStringLiteral("starting break");
        next = QStringLiteral("due now");
    } else if (phase == Phase::started) {
        status = QStringLiteral("having break");
        // Here the next text carries the running session's time rather than a due date.
        next = breakTimeText(*item, now);
    } else if (phase == Phase::finishing && model.state()->sessionKind() == Kind::manually) {
        // A finishing session of another kind doesn't match and falls through to the schedule
        // cases.
        status = next = QStringLiteral("ending break");
    } else if (kind == Kind::manually) {
        next = QStringLiteral("ready");
    } else if (kind == Kind::once && model.state()->onceConsumed()) {
        next = QStringLiteral("not scheduled");
    } else if (std::floor(state.nextDueDate().timeIntervalSince(now)) <= 0) {
        next = QStringLiteral("due now");
        switch (model.schedule()->due()) {
        case Break::Schedule::Due::waitForIdle:
            record(QStringLiteral("waiting for natural break"));
            break;
        case Break::Schedule::Due::ask:
            record(QStringLiteral("waiting to start"));
            break;
        case Break::Schedule::Due::startImmediately:
            break;
        }
    } else {
        next = nextDueText(item, relativeFormat, now);
    }

    // The same keys are inserted in every case, with an empty value where there is nothing to
    // show.
    QVariantMap values;
    // A variant that holds no image converts to a null one, which leaves the icon empty.
    const QImage label = scheduler.labelImageForBreak(item).value<QImage>();
    if (!label.isNull()) values.insert(QStringLiteral("icon"), labelIcon(label));
    else values.insert(QStringLiteral("icon"), QVariant());
    values.insert(QStringLiteral("iconHelp"), item->countersString() + QLatin1Char('.'));
    values.insert(QStringLiteral("title"), item->info()->name());
    values.insert(QStringLiteral("shortcut"), shortcutText(item));
    // The break itself goes into the map only while no session kind is set. The variant holds a
    // shared pointer, so the map then keeps the break alive.
    const bool manual = kind == Kind::manually && !model.state()->sessionKind();
    values.insert(QStringLiteral("manualBreak"), manual ? QVariant::fromValue(item) : QVariant());
    values.insert(QStringLiteral("next"), next);
    values.insert(QStringLiteral("last"), lastText(*item, relativeFormat, now));
    values.insert(QStringLiteral("status"), status);
    return values;
}

}  // namespace lumivex
