// The testing clock and the developer testing commands ("messages" URLs).
#include "messages/MessagesManager.h"

#include "core/DecodingError.h"
#include "platform/AtomicFile.h"
#include "platform/Files.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QUrlQuery>

namespace lumivex {

namespace {

// The first (or last) value of a query parameter; none when absent. A parameter without a value
// reads as the empty text.
std::optional<QString> queryValue(const QUrlQuery& query, const QString& name, bool last) {
    // With `last` set the loop runs to the end and keeps overwriting, so
    // cohort=new&cohort=existing gives "existing"; without it the first match ends the loop and
    // gives "new".
    std::optional<QString> found;
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key != name) continue;
        found = value;
        if (!last) break;
    }
    return found;
}

// Absent, empty and unparsable text all give none, so callers need a single check: "0.5" gives
// 0.5, "abc" gives none. The range is not checked here.
std::optional<double> numberValue(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return std::nullopt;
    bool ok = false;
    const double value = text->toDouble(&ok);
    if (!ok) return std::nullopt;
    return value;
}

}  // namespace

// ---- The testing clock

std::optional<Date> MessagesManager::simulatedMessageDate() const {
    // Outside testing mode the answer is none, even while testingClock_ still holds a scale.
    if (!testingMode()) return std::nullopt;
    return testingClock_.simulatedDate(services_.clock->now());
}

// The clock in memory and both saved keys go together. A key left behind would let
// restoreTestingClock bring the old scale back at a later start.
void MessagesManager::resetTestingClock() {
    setTestingClock(MessageTestingClock::off(services_.clock->now()));
    services_.defaults->removeObjectForKey(timeScaleKey);
    services_.defaults->removeObjectForKey(simulatedDateKey);
}

// Takes up the clock that saveTestingClock wrote. The scale and the date count only as a pair: if
// either is missing, has the wrong type or is refused by the clock, both keys are removed and
// testingClock_ stays as it was.
void MessagesManager::restoreTestingClock() {
    const auto forget = [this] {
        services_.defaults->removeObjectForKey(timeScaleKey);
        services_.defaults->removeObjectForKey(simulatedDateKey);
    };
    if (!testingMode()) return forget();
    const QVariant scale = services_.defaults->objectForKey(timeScaleKey);
    const QVariant date = services_.defaults->objectForKey(simulatedDateKey);
    // A scale saved as a double may come back as an integer type, so these are accepted too. Text
    // such as "60" is not.
    const bool isNumber = scale.typeId() == QMetaType::Double || scale.typeId() == QMetaType::LongLong ||
                          scale.typeId() == QMetaType::Int;
    if (!isNumber || date.typeId() != QMetaType::QDateTime) return forget();
    // The scale is tried on a copy, so a refused value never reaches testingClock_.
    MessageTestingClock clock = testingClock_;
    if (!clock.setTimeScale(scale.toDouble(), Date::fromQDateTime(date.toDateTime()), services_.clock->now())) return forget();
    setTestingClock(clock);
    // Comes after setTestingClock because the date is taken from messageTime(), which has to be
    // read with the restored clock in place.
    updateDebugNewInstallationDate();
}

// Writes the scale together with the message time of this moment, the pair restoreTestingClock
// expects. Outside testing mode or without a scale it returns and leaves the saved keys alone.
void MessagesManager::saveTestingClock() {
    if (!testingMode() || !testingClock_.secondsPerDay) return;
    services_.defaults->setDouble(*testingClock_.secondsPerDay, timeScaleKey);
    services_.defaults->setDate(messageTime(), simulatedDateKey);
}

// Derives the date from the stored cohort: "new" makes the installation as recent as the present
// message time, while "existing" or no stored cohort gives none. Call it again after a change of
// the clock or of the cohort, as the date does not follow by itself.
void MessagesManager::updateDebugNewInstallationDate() {
    const QVariant cohort = services_.defaults->objectForKey(debugCohortKey);
    const bool isNew = cohort.typeId() == QMetaType::QString && cohort.toString() == QLatin1String("new");
    setDebugNewInstallationDate(isNew ? std::optional(messageTime()) : std::nullopt);
}

void MessagesManager::applicationWillTerminate() {
    Q_ASSERT(services_.mainQueue->isMainThread());
    // The data folder removed while the program ran: what was delivered is written again, pending
    // change or not. An unreadable file that still lies there is never written over.
    if (isPrepared_ && !store_.records.isEmpty() && !AtomicFile::entryExists(deliveredFilePath())) return save();
    // The saved date is a snapshot and message time has moved on since the last save, so it is
    // taken once more on the way out.
    saveTestingClock();
}

// ---- Commands

bool MessagesManager::handleTestingURL(const QUrl& url) {
    Q_ASSERT(services_.mainQueue->isMainThread());
    // Skipping empty parts drops the leading slash: the path "/deliver/abc" gives "deliver" and
    // "abc". With an empty path, value(0) yields an empty text instead of failing, and the command
    // ends as unknown.
    const QStringList components = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString verb = components.value(0);
    const QString text = url.toString(QUrl::FullyEncoded);
    // Only a command that was carried out is logged as handled. The `&& handled(true)` calls below
    // stop at a false result, so a refused command returns false without this line.
    const auto handled = [&text](bool done) {
        if (done) log::line(QStringLiteral("Handled Messages testing URL: %1").arg(text));
        return done;
    };
    if (verb == QLatin1String("reset-state")) {
        resetDeliveredState();
        return handled(true);
    }
    if (verb == QLatin1String("reset-content")) {
        resetMessageContent();
        return handled(true);
    }
    if (verb == QLatin1String("reset-all")) {
        // Clock, scenario and mode are cleared first, so that the two resets after them work under
        // ordinary conditions. The delivered state comes last, so its applyCatalog sees the
        // catalog that resetMessageContent may just have put in.
        resetTestingClock();
        clearScenario();
        services_.defaults->removeObjectForKey(testingModeKey);
        resetMessageContent();
        resetDeliveredState();
        return handled(true);
    }
    if (verb == QLatin1String("scenario")) {
        // A refused scenario leaves the delivered messages alone, since applyScenario has then
        // changed nothing either.
        if (!applyScenario(url)) return false;
        resetDeliveredState();
        return handled(true);
    }
    if (verb == QLatin1String("clear-scenario")) {
        clearScenario();
        resetDeliveredState();
        return handled(true);
    }
    if (verb == QLatin1String("time-scale")) return applyTimeScale(url) && handled(true);
    if (verb == QLatin1String("real-time")) {
        resetTestingClock();
        updateDebugNewInstallationDate();
        resetDeliveredState();
        return handled(true);
    }
    // Exactly two parts are needed. A bare "deliver", or one with a further part, matches no
    // branch and is reported as unknown.
    if (verb == QLatin1String("deliver") && components.size() == 2)
        return deliverTestingMessage(components[1]) && handled(true);
    if (verb == QLatin1String("next")) return deliverNextTestingMessage(url) && handled(true);
    if (verb == QLatin1String("deliver-all")) return deliverAllTestingMessages(url) && handled(true);
    if (verb == QLatin1String("queue")) return queueTestingMessage(url) && handled(true);
    if (verb == QLatin1String("refresh")) {
        // With the fetch date gone, no earlier fetch can make the refresh look early. The command
        // counts as handled once the refresh is asked for, whatever comes of it.
        services_.defaults->removeObjectForKey(fetchDateKey);
        refreshCatalogIfDue(true);
        return handled(true);
    }
    if (verb == QLatin1String("testing-mode") || verb == QLatin1String("production-mode")) {
        setTestingMode(verb == QLatin1String("testing-mode"));
        return handled(true);
    }
    log::line(QStringLiteral("Unknown Messages testing URL: %1").arg(text));
    return false;
}

// Returns to the state before any delivery. The selection, the queued message and the search are
// cleared along with the store, since they could refer to records that are gone.
void MessagesManager::resetDeliveredState() {
    setStore(DeliveredMessageStore{});
    setSelectedMessageID(std::nullopt);
    setQueuedDebugMessageID(std::nullopt);
    setSearchQuery(QString());
    QFile::remove(deliveredFilePath());
    // The flag described the file just removed, so it must not outlive it.
    storeFileUnreadable_ = false;
    // Needs the empty store set above: the catalog is applied again with nothing counted as
    // delivered.
    applyCatalog(true);
    updateUnreadCount();
}

// Drops the downloaded catalog and icons and goes back to the catalog in the resources folder.
// Delivered messages are not reset here; callers that want this call resetDeliveredState as well.
void MessagesManager::resetMessageContent() {
    QFile::remove(catalogFilePath());
    // removeRecursively deletes the icons folder itself, not just its contents, hence the
    // createFolders call right after.
    QDir(iconsFolder()).removeRecursively();
    (void)createFolders();
    // The reset counts as a fetch made now, in real time rather than message time. A caller that
    // wants a fetch soon has to remove this key afterwards, as setTestingMode does.
    services_.defaults->setDate(services_.clock->now(), fetchDateKey);
    const QString resource = QDir(services_.resourcesPath).filePath(QStringLiteral("MessagesCatalog.json"));
    QString error;
    // An empty resources path, a failed read, a decoding error or a failed validation all leave
    // the catalog in use untouched.
    if (const auto bytes = services_.resourcesPath.isEmpty() ? std::nullopt : Files::readAll(resource, &error)) {
        try {
            auto checked = validated(MessageCatalog::decode(*bytes));
            if (auto* catalog = std::get_if<MessageCatalog>(&checked)) {
                setCatalog(std::move(*catalog));
                applyCatalog(true);
            }
        } catch (const DecodingError&) {
            // The catalog in use stays.
        }
    }
    updateUnreadCount();
}

void MessagesManager::clearScenario() {
    services_.defaults->removeObjectForKey(debugCohortKey);
    services_.defaults->removeObjectForKey(debugEditionKey);
    setDebugNewInstallationDate(std::nullopt);
}

// Sets cohort and edition together. A parameter left out means "actual", not "unchanged":
// cohort=new alone also removes a stored edition. A URL without a query is refused.
bool MessagesManager::applyScenario(const QUrl& url) {
    if (!url.isValid() || !url.hasQuery()) return false;
    const QUrlQuery query(url);
    const QString cohort = queryValue(query, QStringLiteral("cohort"), true).value_or(QStringLiteral("actual"));
    const QString edition = queryValue(query, QStringLiteral("edition"), true).value_or(QStringLiteral("actual"));
    // Both values are checked before either is stored, so a bad edition cannot leave a new cohort
    // behind.
    if (!QStringList{"actual", "new", "existing"}.contains(cohort)) return false;
    if (!QStringList{"actual", "direct", "appStore", "setapp"}.contains(edition)) return false;
    // "actual" is stored as the absence of the key, the same state clearScenario leaves.
    const auto store = [this](const QString& value, const QString& key) {
        if (value == QLatin1String("actual"))
            services_.defaults->removeObjectForKey(key);
        else
            services_.defaults->setObject(value, key);
    };
    store(cohort, debugCohortKey);
    store(edition, debugEditionKey);
    updateDebugNewInstallationDate();
    return true;
}

// Works in testing mode only. A missing, unreadable or refused scale returns false before anything
// changes.
bool MessagesManager::applyTimeScale(const QUrl& url) {
    if (!testingMode()) return false;
    const auto scale = numberValue(queryValue(QUrlQuery(url), QStringLiteral("secondsPerDay"), false));
    if (!scale) return false;
    MessageTestingClock clock = testingClock_;
    if (!clock.setTimeScale(*scale, std::nullopt, services_.clock->now())) return false;
    setTestingClock(clock);
    // saveTestingClock reads testingClock_, so the new clock has to be set before this call.
    saveTestingClock();
    updateDebugNewInstallationDate();
    return true;
}

// Delivers by identifier without the checks of testingCandidates: neither eligibility nor an
// existing record stops it, only a tombstone or an unknown identifier.
bool MessagesManager::deliverTestingMessage(const QString& identifier) {
    for (const MessagePublication& p : catalog_.messages) {
        if (p.id != identifier || p.isTombstone()) continue;
        storeRecord(DeliveredMessage::delivered(p, messageTime()));
        setSelectedMessageID(identifier);
        save();
        updateUnreadCount();
        return true;
    }
    return false;
}

// Lists the messages that could be delivered now and have no record yet, best first. The context
// is returned too, so callers date the records with the same `now` that decided eligibility. A
// missing or unreadable duration counts as 300.
std::pair<QList<MessagePublication>, MessageSelectionContext> MessagesManager::testingCandidates(const QUrl& url) {
    const double duration = numberValue(queryValue(QUrlQuery(url), QStringLiteral("duration"), false)).value_or(300.0);
    const MessageSelectionContext context = selectionContext(duration, false);
    QList<MessagePublication> candidates;
    for (const MessagePublication& p : catalog_.messages)
        if (!store_.records.contains(p.id) && isEligible(p, context, false, true)) candidates << p;
    std::sort(candidates.begin(), candidates.end(),
              [this](const MessagePublication& a, const MessagePublication& b) { return isOrderedBefore(a, b); });
    return {candidates, context};
}

bool MessagesManager::deliverNextTestingMessage(const QUrl& url) {
    const auto [candidates, context] = testingCandidates(url);
    // Without permission to receive messages, or with no candidate left, the command fails and
    // nothing is stored.
    if (!context.receivesMessages || candidates.isEmpty()) return false;
    storeRecord(DeliveredMessage::delivered(candidates.first(), context.now));
    setSelectedMessageID(candidates.first().id);
    save();
    updateUnreadCount();
    return true;
}

bool MessagesManager::deliverAllTestingMessages(const QUrl& url) {
    auto [candidates, context] = testingCandidates(url);
    // Storing follows catalog order, not the selection order of testingCandidates. If the
    // candidates come as B, A and the catalog lists A before B, A is stored first and B ends up
    // selected. One save after the loop covers them all.
    std::sort(candidates.begin(), candidates.end(),
              [this](const MessagePublication& a, const MessagePublication& b) { return isEarlierInCatalog(a, b); });
    if (!context.receivesMessages || candidates.isEmpty()) return false;
    for (const MessagePublication& p : candidates) storeRecord(DeliveredMessage::delivered(p, context.now));
    setSelectedMessageID(candidates.last().id);
    save();
    updateUnreadCount();
    return true;
}

// Queues the message with the given id, or the best candidate when the id is absent or empty. An
// id that matches nothing fails; it does not fall back to a candidate.
bool MessagesManager::queueTestingMessage(const QUrl& url) {
    const auto id = queryValue(QUrlQuery(url), QStringLiteral("id"), false);
    std::optional<MessagePublication> message;
    if (id && !id->isEmpty()) {
        for (const MessagePublication& p : catalog_.messages)
            if (p.id == *id && !p.isTombstone()) {
                message = p;
                break;
            }
    } else {
        const auto candidates = testingCandidates(url).first;
        if (!candidates.isEmpty()) message = candidates.first();
    }
    if (!message) return false;
    // A queued message must not count as delivered already, so its record is taken out. The signal
    // is sent only if there was one.
    if (store_.records.remove(message->id) > 0) emit storeChanged();
    // The selection would otherwise name a message whose record has just been removed.
    if (selectedMessageID_ == message->id) setSelectedMessageID(std::nullopt);
    setQueuedDebugMessageID(message->id);
    save();
    updateUnreadCount();
    return true;
}

// Switches the mode, then starts over from the catalog in the resources folder and asks for a
// refresh. The mode key is changed first so that the later steps run under the new mode. Leaving
// testing mode also drops the testing clock; delivered messages are not reset here.
void MessagesManager::setTestingMode(bool on) {
    if (on) {
        services_.defaults->setBool(true, testingModeKey);
    } else {
        services_.defaults->removeObjectForKey(testingModeKey);
        resetTestingClock();
    }
    resetMessageContent();
    // Has to follow resetMessageContent, which has just set this date to now and would make the
    // refresh look too early.
    services_.defaults->removeObjectForKey(fetchDateKey);
    refreshCatalogIfDue(false);
}

}  // namespace lumivex
