// Which messages may reach this user, which one a break shows, and how often.
#include "messages/MessagesManager.h"

#include <algorithm>
#include <limits>

namespace lumivex {

namespace {

// Each switch is on unless stored as a bool false: a text typed in by hand counts as on.
bool messageSwitch(const UserDefaults& defaults, const QString& key) {
    // The type is tested before the value because toBool() alone would turn a stored text "false"
    // or a number 0 into off.
    const QVariant value = defaults.objectForKey(key);
    return value.typeId() != QMetaType::Bool || value.toBool();
}

// The declared order of MessagePriority is the sort order: an enumerator with a smaller value
// comes first, so reordering the enum changes which message a break shows.
int priorityRank(MessagePriority priority) { return static_cast<int>(priority); }

bool isUrgentOrWelcome(MessagePriority priority) {
    return priority == MessagePriority::urgent || priority == MessagePriority::welcome;
}

// Paced: a welcome message, or one that is neither urgent nor delivered at once.
bool isPacedRecord(const DeliveredMessage& record) {
    // The copy of the publication kept in the record is judged, not the catalog's entry. An urgent
    // message with welcome delivery is paced; a message of lower priority delivered at once is
    // not.
    const MessagePublication& p = record.publication;
    const bool immediate = p.initialDelivery && p.initialDelivery->behavior == MessageInitialDelivery::Behavior::immediate;
    const bool welcome = p.initialDelivery && p.initialDelivery->behavior == MessageInitialDelivery::Behavior::welcome;
    return welcome || (p.priority != MessagePriority::urgent && !immediate);
}

// Counts by calendar day, not by the last 24 hours: a showing at 23:50 no longer counts at 00:10.
qsizetype presentationsOn(const DeliveredMessage& record, Date now) {
    return std::count_if(record.presentationDates.cbegin(), record.presentationDates.cend(),
                         [now](Date date) { return isSameCalendarDay(date, now); });
}

}  // namespace

bool MessagesManager::receivesMessages() const { return messageSwitch(*services_.defaults, receiveKey); }
bool MessagesManager::showsBreakMessages() const { return messageSwitch(*services_.defaults, showDuringBreaksKey); }
bool MessagesManager::showsPromotionalMessages() const { return messageSwitch(*services_.defaults, showPromotionsKey); }

Date MessagesManager::messageTime() const { return testingClock_.messageDate(services_.clock->now()); }

// Takes one snapshot of time, user and switches, so that the rules of a selection pass all judge
// the same moment. It is not const because the "new" debug cohort may store its installation date
// here.
MessageSelectionContext MessagesManager::selectionContext(double breakDuration, bool isPreview) {
    MessageSelectionContext context;
    context.now = messageTime();
    // Only a real date value is accepted. Otherwise the user counts as installed now by the real
    // clock, even while message time is simulated.
    const QVariant installed = services_.defaults->objectForKey(installDateKey);
    context.installationDate = installed.typeId() == QMetaType::QDateTime
                                   ? Date::fromQDateTime(installed.toDateTime())
                                   : services_.clock->now();
    context.edition = services_.edition;
    const QVariant cohort = services_.defaults->objectForKey(debugCohortKey);
    if (cohort.typeId() == QMetaType::QString) {
        if (cohort.toString() == QLatin1String("new")) {
            // The date is fixed on first use and reused afterwards. Taking the current time on
            // each call would keep the user at day zero, and a minimum number of days after
            // installation would never pass.
            if (!debugNewInstallationDate_) setDebugNewInstallationDate(context.now);
            context.installationDate = debugNewInstallationDate_.value_or(context.now);
        } else if (cohort.toString() == QLatin1String("existing")) {
            context.installationDate = Date::fromTimeIntervalSince1970(0);
        }
    }
    const QVariant edition = services_.defaults->objectForKey(debugEditionKey);
    if (edition.typeId() == QMetaType::QString) context.edition = edition.toString();
    context.appVersion = services_.appVersion;
    context.breakDuration = breakDuration;
    context.isPreview = isPreview;
    context.receivesMessages = receivesMessages();
    context.showsBreakMessages = showsBreakMessages();
    context.showsPromotionalMessages = showsPromotionalMessages();
    return context;
}

// Decides from the publication and the context alone whether a message may reach this user; what
// was already shown or dismissed is left to isWelcomeFinished and canPresent. The two flags let a
// caller skip the break length and the days after installation.
bool MessagesManager::isEligible(const MessagePublication& p, const MessageSelectionContext& context,
                                 bool ignoringBreakDuration, bool ignoringMinimumDays) const {
    if (p.state != MessageState::active) return false;
    if (p.isPromotional.value_or(false) && !context.showsPromotionalMessages) return false;
    // The start is included and the end is not: a message running from 10:00 to 12:00 is eligible
    // at exactly 10:00 and no longer at exactly 12:00.
    if (p.startsAt && *p.startsAt > context.now) return false;
    if (p.endsAt && !(context.now < *p.endsAt)) return false;
    if (!ignoringBreakDuration) {
        // The message's own minimum replaces the catalog's, even when it is lower. With a minimum
        // of 30, a break of 20 seconds is refused and one of exactly 30 passes.
        const double minimum = (p.presentation && p.presentation->minimumBreakDuration)
                                   ? *p.presentation->minimumBreakDuration
                                   : catalog_.presentationDefaults.minimumBreakDuration;
        if (context.breakDuration < minimum) return false;
    }
    if (!p.eligibility) return true;
    const MessageEligibility& e = *p.eligibility;
    // Both version bounds are inclusive, as only a strictly lower or higher version is refused. An
    // empty edition list sets no limit, just like a missing one.
    if (e.minimumAppVersion && compareVersions(context.appVersion, *e.minimumAppVersion) < 0) return false;
    if (e.maximumAppVersion && compareVersions(context.appVersion, *e.maximumAppVersion) > 0) return false;
    if (e.editions && !e.editions->isEmpty() && !e.editions->contains(context.edition)) return false;
    // An installation exactly at the boundary counts as new. With neither a boundary nor a start
    // date the boundary is the distant past, so the new-user cohort takes in practically everybody
    // and the existing cohort nobody.
    const Date boundary = e.cohortBoundary ? *e.cohortBoundary : p.startsAt.value_or(Date::distantPast());
    if (e.cohort == MessageEligibility::Cohort::newUsers && context.installationDate < boundary) return false;
    if (e.cohort == MessageEligibility::Cohort::existing && context.installationDate >= boundary) return false;
    if (!ignoringMinimumDays && e.minimumDaysAfterInstall) {
        // Counted in calendar days: with 3 days and an installation on 10 May, the message waits
        // until 13 May. If the date cannot be computed, this check is passed over.
        const auto earliest = addingCalendarDays(context.installationDate, *e.minimumDaysAfterInstall);
        if (earliest && context.now < *earliest) return false;
    }
    return true;
}

// The message's own limit comes first, then the catalog's, then 2.
static qint64 lifetimeLimitOf(const MessagePublication& p, const MessagePresentationDefaults& defaults) {
    if (p.presentation && p.presentation->maximumLifetimePresentations) return *p.presentation->maximumLifetimePresentations;
    return defaults.maximumLifetimePresentations.value_or(2);
}

// A finished welcome message leaves the candidates in nextBreakMessage, which ends its hold on
// ordinary messages. With a limit of 2 it is finished after the second showing, or earlier once
// read or dismissed.
bool MessagesManager::isWelcomeFinished(const MessagePublication& p) const {
    if (p.effectivePriority() != MessagePriority::welcome) return false;
    const auto it = store_.records.constFind(p.id);
    if (it == store_.records.constEnd()) return false;
    return it->readDate || it->dismissedDate ||
           it->presentationDates.size() >= lifetimeLimitOf(p, catalog_.presentationDefaults);
}

bool MessagesManager::isEarlierInCatalog(const MessagePublication& a, const MessagePublication& b) const {
    const auto indexOf = [this](const QString& id) {
        for (qsizetype i = 0; i < catalog_.messages.size(); ++i)
            if (catalog_.messages[i].id == id) return i;
        // An id that is not in the catalog sorts after those that are. Two such ids tie here and
        // are then ordered by id, which keeps the comparison strict, as std::sort requires.
        return std::numeric_limits<qsizetype>::max();
    };
    const qsizetype ia = indexOf(a.id), ib = indexOf(b.id);
    if (ia != ib) return ia < ib;
    return a.id < b.id;
}

bool MessagesManager::isOrderedBefore(const MessagePublication& a, const MessagePublication& b) const {
    const MessagePriority pa = a.effectivePriority(), pb = b.effectivePriority();
    // When either side is urgent or welcome, rank decides before showing counts are looked at, so
    // such a message does not lose its place by having been shown more often.
    if (pa != pb && (isUrgentOrWelcome(pa) || isUrgentOrWelcome(pb))) return priorityRank(pa) < priorityRank(pb);
    // Welcome messages keep the catalog's sequence whatever their counts, so an introduction is
    // followed in its written order.
    if (pa == MessagePriority::welcome && pb == MessagePriority::welcome) return isEarlierInCatalog(a, b);
    const auto count = [this](const MessagePublication& p) {
        const auto it = store_.records.constFind(p.id);
        return it == store_.records.constEnd() ? qsizetype(0) : it->presentationDates.size();
    };
    const qsizetype ca = count(a), cb = count(b);
    // Fewer showings win over priority here: an ordinary message shown 0 times goes before a
    // better-ranked one shown once. Priority and then catalog position only break ties.
    if (ca != cb) return ca < cb;
    if (pa != pb) return priorityRank(pa) < priorityRank(pb);
    return isEarlierInCatalog(a, b);
}

bool MessagesManager::isListedBefore(const DeliveredMessage& a, const DeliveredMessage& b) const {
    const Date da = a.sortDate(), db = b.sortDate();
    if (da != db) return da > db;
    // The newest date is listed first. The arguments are swapped on purpose for equal dates, which
    // puts the message later in the catalog on top.
    return isEarlierInCatalog(b.publication, a.publication);
}

// Filters the catalog, lets welcome messages hold back ordinary ones, sorts what is left and
// returns the first that canPresent allows. It records nothing itself.
std::optional<MessagePublication> MessagesManager::nextBreakMessage(const MessageSelectionContext& context) const {
    if (context.isPreview || !context.receivesMessages) return std::nullopt;
    QList<MessagePublication> candidates;
    for (const MessagePublication& p : catalog_.messages)
        if (isEligible(p, context, false, false) && !isWelcomeFinished(p)) candidates << p;
    qsizetype welcomeCount = 0;
    bool allUndelivered = true;
    // This count must run before the next removal. With break messages switched off, that removal
    // drops delivered messages, and a welcome series already begun would then look undelivered.
    for (const MessagePublication& p : candidates) {
        if (p.effectivePriority() != MessagePriority::welcome) continue;
        ++welcomeCount;
        if (store_.records.contains(p.id)) allUndelivered = false;
    }
    if (!context.showsBreakMessages)
        candidates.removeIf([this](const MessagePublication& p) { return store_.records.contains(p.id); });
    if (welcomeCount > 0) {
        // With break messages off, welcome messages pass only while none of the unfinished ones
        // has been delivered. If A was delivered and B was not, B is removed too, and just urgent
        // messages remain.
        const bool keepWelcome = allUndelivered || context.showsBreakMessages;
        candidates.removeIf([keepWelcome](const MessagePublication& p) {
            const MessagePriority priority = p.effectivePriority();
            if (priority == MessagePriority::urgent) return false;
            if (priority == MessagePriority::welcome) return !keepWelcome;
            return true;
        });
    }
    std::sort(candidates.begin(), candidates.end(),
              [this](const MessagePublication& a, const MessagePublication& b) { return isOrderedBefore(a, b); });
    // The best candidate may be blocked by pacing, so the next ones are tried. Ordinary messages
    // removed above do not return: a welcome message that must wait until tomorrow still keeps
    // them back today.
    for (const MessagePublication& p : candidates)
        if (canPresent(p, context)) return p;
    return std::nullopt;
}

// A queued message skips eligibility, pacing and limits, but still respects previews and the
// switches for receiving and promotions.
std::optional<MessagePublication> MessagesManager::queuedTestingMessage(const MessageSelectionContext& context) {
    if (context.isPreview || !context.receivesMessages || !queuedDebugMessageID_) return std::nullopt;
    for (const MessagePublication& p : catalog_.messages) {
        if (p.id != *queuedDebugMessageID_ || p.isTombstone()) continue;
        // Leaves the message queued, so it can still appear once promotions are switched on.
        if (p.isPromotional.value_or(false) && !context.showsPromotionalMessages) return std::nullopt;
        // Cleared before returning, so one queue command gives one showing.
        setQueuedDebugMessageID(std::nullopt);
        return p;
    }
    // The id is unknown or belongs to a tombstone; the queue is emptied so later breaks do not
    // search for it again.
    setQueuedDebugMessageID(std::nullopt);
    return std::nullopt;
}

// Applies what the store remembers: answers and dismissals first, then either the urgent rules or
// the daily limits, spacing and lifetime limit of other messages.
bool MessagesManager::canPresent(const MessagePublication& p, const MessageSelectionContext& context) const {
    const MessagePresentationDefaults& defaults = catalog_.presentationDefaults;
    const auto found = store_.records.constFind(p.id);
    const DeliveredMessage* record = found == store_.records.constEnd() ? nullptr : &*found;
    const qsizetype today = record ? presentationsOn(*record, context.now) : 0;
    const qsizetype count = record ? record->presentationDates.size() : 0;
    const auto since = [&context](Date date) { return context.now.timeIntervalSince(date); };
    // A message never shown gets the distant past, so interval checks against its last showing
    // pass.
    const Date lastShown = record && !record->presentationDates.isEmpty() ? record->presentationDates.last() : Date::distantPast();
    const MessagePresentationPolicy policy = p.presentation.value_or(MessagePresentationPolicy{});

    if (record && record->surveyResponse) return false;
    if (record && record->dismissedDate) {
        // A dismissal is final unless the policy schedules a return and gives an interval. With an
        // interval of 604,800 seconds, a message dismissed 6 days ago stays away and one dismissed
        // 7 days ago may go on to the checks below.
        if (!(p.dismissal && p.dismissal->behavior == MessageDismissalPolicy::Behavior::scheduledReturn)) return false;
        if (!p.dismissal->minimumReturnInterval || since(*record->dismissedDate) < *p.dismissal->minimumReturnInterval)
            return false;
    }
    // Urgent messages return from this block and so skip the shared daily limit, the spacing and
    // the lifetime limit. Unless their policy says more, they are shown once in total.
    if (p.effectivePriority() == MessagePriority::urgent) {
        // A click or dismissal ends an urgent message, even when a scheduled return let it past
        // the check above.
        if (record && (record->clickedDate || record->dismissedDate)) return false;
        if (count >= policy.maximumTotalOccurrences.value_or(1)) return false;
        if (today >= policy.maximumPresentationsPerDay.value_or(1)) return false;
        if (since(lastShown) < policy.minimumOccurrenceInterval.value_or(0)) return false;
        // The active days run from the start date; without one this limit does not apply.
        if (policy.maximumActiveDays && p.startsAt) {
            const auto end = addingCalendarDays(*p.startsAt, *policy.maximumActiveDays);
            if (end && context.now >= *end) return false;
        }
        return true;
    }
    qsizetype shownToday = 0;
    // Showings of all records are added up, urgent ones included. With a daily limit of 2, one
    // urgent and one ordinary showing today leave no room for another ordinary message.
    for (const DeliveredMessage& other : store_.records) shownToday += presentationsOn(other, context.now);
    if (shownToday >= defaults.maximumTotalPresentationsPerDay) return false;
    if (today >= policy.maximumPresentationsPerDay.value_or(defaults.maximumPresentationsPerMessagePerDay)) return false;
    if (!record) {
        // No record means this would be a first delivery, so the limit on new messages applies.
        // Messages delivered at once are left out, or a batch of them would use up the day's
        // allowance.
        const auto newToday = std::count_if(store_.records.cbegin(), store_.records.cend(), [&context](const DeliveredMessage& r) {
            const bool immediate = r.publication.initialDelivery &&
                                   r.publication.initialDelivery->behavior == MessageInitialDelivery::Behavior::immediate;
            return !immediate && isSameCalendarDay(r.deliveryDate, context.now);
        });
        if (newToday >= defaults.maximumNewMessagesPerDay || !newMessageSpacingElapsed(context)) return false;
    } else {
        // Welcome messages may repeat without waiting for the spacing after other messages.
        if (!p.isWelcome() && !repeatSpacingElapsed(context)) return false;
        if (!record->presentationDates.isEmpty()) {
            // A message that was shown and read does not repeat, unless it was dismissed and has
            // passed its return interval. A record without showings skips both checks, as it still
            // awaits its first.
            if (!record->dismissedDate && record->readDate) return false;
            if (since(lastShown) < policy.repeatInterval.value_or(defaults.repeatInterval)) return false;
        }
    }
    const qint64 limit = lifetimeLimitOf(p, defaults);
    // A limit of 2 allows a message shown once and refuses one shown twice. Without a record the
    // count is zero, so only a limit below 1 refuses it.
    return record ? count < limit : limit >= 1;
}

namespace {

// The spacing after the latest paced record (of those `counts` takes): its own next-message
// interval, else the catalog's, must have passed since that record's last showing or delivery.
template <typename Take>
bool spacingElapsed(const DeliveredMessageStore& store, const MessagePresentationDefaults& defaults, Date now, Take counts) {
    const DeliveredMessage* latest = nullptr;
    Date latestDate;
    for (const DeliveredMessage& record : store.records) {
        if (!isPacedRecord(record) || !counts(record)) continue;
        // A record delivered but not yet shown is placed by its delivery date.
        const Date date = record.presentationDates.isEmpty() ? record.deliveryDate : record.presentationDates.last();
        if (!latest || date > latestDate) {
            latest = &record;
            latestDate = date;
        }
    }
    if (!latest) return true;
    // The previous message decides how long the next one waits. If it was last shown at 10:00 with
    // an interval of 3,600 seconds, the next may come from exactly 11:00.
    const auto& policy = latest->publication.presentation;
    const double interval = policy && policy->nextMessageInterval ? *policy->nextMessageInterval : defaults.nextMessageInterval;
    return now.timeIntervalSince(latestDate) >= interval;
}

}  // namespace

bool MessagesManager::newMessageSpacingElapsed(const MessageSelectionContext& context) const {
    // Records delivered but never shown count as well, so a fresh delivery already delays the next
    // new message.
    return spacingElapsed(store_, catalog_.presentationDefaults, context.now, [](const DeliveredMessage&) { return true; });
}

bool MessagesManager::repeatSpacingElapsed(const MessageSelectionContext& context) const {
    // Only shown records count; otherwise a message just delivered would hold back its own first
    // showing.
    return spacingElapsed(store_, catalog_.presentationDefaults, context.now,
                          [](const DeliveredMessage& record) { return !record.presentationDates.isEmpty(); });
}

}  // namespace lumivex
