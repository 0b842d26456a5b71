/*
 * Keeps the messages delivered to the user and the catalog they come from, and derives from them a
 * sorted list, an unread count and the break teaser. prepare loads both, applies the catalog and
 * asks for a refresh if one is due; teaserJSON calls it when it has not run yet. An interaction
 * that alters a record works on a copy, which then goes through storeRecord, save and
 * updateUnreadCount in that order. Until storeRecord runs, the change exists only in the copy. The
 * records in memory are what gets written, and saving is refused while an unreadable store file is
 * still in place.
 */
#include "messages/MessagesManager.h"

#include "core/DecodingError.h"
#include "platform/AtomicFile.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/StoreFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace lumivex {

namespace {

// Returns a reference so that setShared can assign through it. The pointer is created empty on
// first use, so shared() gives null until a manager has been set.
std::shared_ptr<MessagesManager>& sharedMessagesManager() {
    static std::shared_ptr<MessagesManager> manager;
    return manager;
}

// A catalog file that reads, decodes and passes validation; throws the first failure.
MessageCatalog readValidCatalog(const QString& path) {
    QString error;
    const auto bytes = Files::readAll(path, &error);
    if (!bytes) throw DecodingError(QString(), error);
    auto checked = validated(MessageCatalog::decode(*bytes));
    // A broken rule arrives as a value and is turned into the exception that a failed read also
    // raises, so callers have one type to catch.
    if (const auto* failure = std::get_if<MessageValidationError>(&checked))
        throw DecodingError(QString(), failure->description());
    return std::get<MessageCatalog>(std::move(checked));
}

}  // namespace

// The parameter is moved from in the first initialiser, so everything after it must read
// services_. scheduledRefresh_ also takes its arguments from services_, which therefore has to be
// declared before it in the class.
MessagesManager::MessagesManager(Services services)
    : services_(std::move(services)), scheduledRefresh_(services_.clock, services_.timers) {
    testingClock_ = MessageTestingClock::off(services_.clock->now());
    if (services_.workspace)
        wakeSubscription_ = services_.workspace->observe([this](const Workspace::Event& event) {
            // A refresh may have fallen due while the machine slept, so waking prompts a check.
            if (event.kind == Workspace::EventKind::didWake) scheduledRefresh_.check();
        });
}

MessagesManager::~MessagesManager() {
    if (refreshTask_) refreshTask_->cancel();
}

std::shared_ptr<MessagesManager> MessagesManager::shared() { return sharedMessagesManager(); }
void MessagesManager::setShared(std::shared_ptr<MessagesManager> manager) { sharedMessagesManager() = std::move(manager); }

// ---- Observable setters

void MessagesManager::setSelectedMessageID(const std::optional<QString>& identifier) {
    if (selectedMessageID_ == identifier) return;
    selectedMessageID_ = identifier;
    emit selectedMessageIDChanged();
}

void MessagesManager::setSearchQuery(const QString& query) {
    if (searchQuery_ == query) return;
    searchQuery_ = query;
    emit searchQueryChanged();
}

void MessagesManager::setLastErrorMessage(std::optional<QString> message) {
    if (lastErrorMessage_ == message) return;
    lastErrorMessage_ = std::move(message);
    emit lastErrorMessageChanged();
}

void MessagesManager::setCatalog(MessageCatalog catalog) {
    if (catalog_ == catalog) return;
    catalog_ = std::move(catalog);
    emit catalogChanged();
}

// Comparing first keeps a pass that changed nothing from emitting storeChanged; the other setters
// follow the same pattern.
void MessagesManager::setStore(DeliveredMessageStore store) {
    if (store_ == store) return;
    store_ = std::move(store);
    emit storeChanged();
}

// Files the record under its publication's identifier, replacing an earlier one. An identical
// record is left alone and causes no signal.
void MessagesManager::storeRecord(const DeliveredMessage& record) {
    const auto it = store_.records.constFind(record.publication.id);
    if (it != store_.records.constEnd() && *it == record) return;
    store_.records.insert(record.publication.id, record);
    emit storeChanged();
}

void MessagesManager::setQueuedDebugMessageID(std::optional<QString> identifier) {
    if (queuedDebugMessageID_ == identifier) return;
    queuedDebugMessageID_ = std::move(identifier);
    emit queuedDebugMessageIDChanged();
}

void MessagesManager::setTestingClock(MessageTestingClock clock) {
    if (testingClock_ == clock) return;
    testingClock_ = clock;
    emit testingClockChanged();
}

void MessagesManager::setDebugNewInstallationDate(std::optional<Date> date) {
    if (debugNewInstallationDate_ == date) return;
    debugNewInstallationDate_ = date;
    emit debugNewInstallationDateChanged();
}

bool MessagesManager::testingMode() const {
    const QVariant value = services_.defaults->objectForKey(testingModeKey);
    // Only a stored boolean counts. A missing value, the number 1 or the text "true" leaves
    // testing mode off, although QVariant would convert the last two to true.
    return value.typeId() == QMetaType::Bool && value.toBool();
}

// Drops the event in testing mode, so that trial runs stay out of the analytics, and also when
// there is no analytics service.
void MessagesManager::reportEvent(AnalyticsMessageEvent::Kind kind, const DeliveredMessage& record, const QString& payload) {
    if (testingMode() || !services_.analytics) return;
    services_.analytics->recordMessageEvent(AnalyticsMessageEvent::of(kind, payload), record.publication.id,
                                            record.publication.reportedRevision());
}

// ---- Files

QString MessagesManager::messagesFolder() const { return QDir(services_.groupFolder).filePath(QStringLiteral("Library/Messages")); }
QString MessagesManager::deliveredFilePath() const { return messagesFolder() + QStringLiteral("/Delivered.json"); }
QString MessagesManager::catalogFilePath() const { return messagesFolder() + QStringLiteral("/Catalog.json"); }
QString MessagesManager::iconsFolder() const { return messagesFolder() + QStringLiteral("/Icons"); }

// Making the icons folder also makes the messages folder above it. An empty result means success,
// including when the folders already exist.
std::optional<QString> MessagesManager::createFolders() const {
    if (QDir().mkpath(iconsFolder())) return std::nullopt;
    return QStringLiteral("The folder \u201c%1\u201d couldn\u2019t be created.").arg(iconsFolder());
}

// A missing file simply means an empty store. A file that exists but cannot be read throws
// instead, so that lost access is not mistaken for an empty history.
DeliveredMessageStore MessagesManager::loadDeliveredStore() const {
    const QString path = deliveredFilePath();
    if (!AtomicFile::entryExists(path)) return {};
    QString error;
    const auto bytes = Files::readAll(path, &error);
    if (!bytes) throw DecodingError(QString(), error);
    return DeliveredMessageStore::decode(*bytes);
}

// A failure of the downloaded copy is swallowed here, but a failure of the shipped copy reaches
// the caller.
MessageCatalog MessagesManager::loadCatalog() const {
    try {
        return readValidCatalog(catalogFilePath());
    } catch (const DecodingError&) {
        // A damaged or outdated download is replaced by the next one; the shipped catalog serves.
    }
    const QString resource = QDir(services_.resourcesPath).filePath(QStringLiteral("MessagesCatalog.json"));
    // The empty path is tested separately because QDir would take it as the current folder and
    // might find an unrelated file there.
    if (services_.resourcesPath.isEmpty() || !QFileInfo::exists(resource))
        throw DecodingError(QString(), QStringLiteral("The file \u201cMessagesCatalog.json\u201d couldn\u2019t be opened "
                                                      "because there is no such file."));
    return readValidCatalog(resource);
}

// An unreadable store is the user's whole history: it is kept under a time-stamped name before
// the first save would write over it.
bool MessagesManager::keepStoreAside() {
    // True means that writing may go ahead: the store was readable, the bad file is gone, or it
    // has been renamed.
    if (!storeFileUnreadable_) return true;
    const QString path = deliveredFilePath();
    if (!AtomicFile::entryExists(path)) {
        storeFileUnreadable_ = false;
        return true;
    }
    const QString aside = Files::asidePath(path, QStringLiteral("unreadable"), services_.clock->now());
    if (!QFile::rename(path, aside)) {
        log::error(QStringLiteral("%1 cannot be read and could not be moved aside; nothing is saved over it").arg(path));
        // The flag stays set, so the next save tries the move again.
        return false;
    }
    log::line(QStringLiteral("%1 cannot be read; kept it as %2").arg(path, aside));
    storeFileUnreadable_ = false;
    return true;
}

// Runs once, on the main thread. Loading errors are caught and kept as the last error, so callers
// need not handle DecodingError.
void MessagesManager::prepare() {
    Q_ASSERT(services_.mainQueue->isMainThread());
    if (isPrepared_) return;
    try {
        if (const auto error = createFolders()) throw DecodingError(QString(), *error);
        StoreFolder::open(messagesFolder(), {QFileInfo(deliveredFilePath()).fileName(), QFileInfo(catalogFilePath()).fileName()});
        // The icons folder holds nothing but the pictures we downloaded.
        StoreFolder::openRecords(iconsFolder(), QString());
        try {
            setStore(loadDeliveredStore());
        } catch (const DecodingError&) {
            // The flag has to be set before keepStoreAside, which does nothing while it is clear.
            // If the move fails, the flag remains and save keeps refusing to write.
            storeFileUnreadable_ = AtomicFile::entryExists(deliveredFilePath());
            keepStoreAside();
            // Rethrown so that the outer handler records the error and the catalog steps below are
            // skipped.
            throw;
        }
        // Comes before applyCatalog, which stamps new deliveries with message time and so depends
        // on the testing clock.
        restoreTestingClock();
        setCatalog(loadCatalog());
        applyCatalog(true);
        setLastErrorMessage(std::nullopt);
    } catch (const DecodingError& error) {
        setLastErrorMessage(error.message());
        log::line(QStringLiteral("Unable to prepare Messages: %1").arg(error.message()));
    }
    // Set after a failure too, so a bad file does not make each break repeat the whole
    // preparation. The refresh check below still runs in that case.
    isPrepared_ = true;
    emit isPreparedChanged(true);
    updateUnreadCount();
    refreshCatalogIfDue(false);
}

// Writes all records, then the testing clock. Any failure is logged and kept as the last error
// while the records stay in memory for a later save.
void MessagesManager::save() {
    if (!keepStoreAside()) {
        const QString message = QStringLiteral("%1 cannot be read and was kept as it is").arg(deliveredFilePath());
        setLastErrorMessage(message);
        log::line(QStringLiteral("Unable to save Messages: %1").arg(message));
        return;
    }
    const QByteArray bytes = store_.encode();
    std::optional<QString> error;
    // Empty output is treated as a failure, because writing it would replace the saved records
    // with an empty file.
    if (bytes.isEmpty())
        error = QStringLiteral("The delivered messages could not be encoded.");
    // A folder removed while the program runs is made again: the records are only in memory now.
    else if (!QFileInfo(messagesFolder()).isDir())
        error = createFolders();
    if (!error) error = AtomicFile::write(deliveredFilePath(), bytes);
    if (error) {
        setLastErrorMessage(*error);
        log::line(QStringLiteral("Unable to save Messages: %1").arg(*error));
        return;
    }
    // Reached only once the records have been written; each failure above returns first.
    saveTestingClock();
}

// ---- The catalog and the list

void MessagesManager::applyCatalog(bool deliverImmediately) {
    const MessageSelectionContext context = selectionContext(0, false);
    int delivered = 0;
    // The pass works on a copy and installs it once, so observers get at most one storeChanged
    // instead of one for each message.
    DeliveredMessageStore store = store_;
    QList<DeliveredMessage> newlyDelivered;
    for (const MessagePublication& publication : catalog_.messages) {
        if (publication.isTombstone()) {
            // A withdrawn message leaves the user's list along with its dates and answers.
            store.records.remove(publication.id);
            continue;
        }
        const auto it = store.records.find(publication.id);
        // Only a higher revision replaces the stored content, and a missing revision counts as 0.
        // With revision 3 stored, another 3 changes nothing while a 4 replaces the publication;
        // the record's own dates and answers stay.
        if (it != store.records.end() && publication.revision.value_or(0) > it->publication.revision.value_or(0))
            it->publication = publication;
        // The limit applies to one pass, so messages beyond it can still be delivered by a later
        // one. Looking in the copy keeps a message that already has a record from being delivered
        // again.
        if (deliverImmediately && context.receivesMessages && delivered < maximumImmediateDeliveriesPerPass &&
            publication.initialDelivery &&
            publication.initialDelivery->behavior == MessageInitialDelivery::Behavior::immediate &&
            !store.records.contains(publication.id) && isEligible(publication, context, true, false)) {
            const DeliveredMessage record = DeliveredMessage::delivered(publication, context.now);
            store.records.insert(publication.id, record);
            newlyDelivered << record;
            ++delivered;
        }
    }
    // save encodes store_, so the copy must be installed first. The sorted list and the unread
    // count are not touched here; prepare calls updateUnreadCount afterwards.
    setStore(std::move(store));
    for (const DeliveredMessage& record : newlyDelivered) reportEvent(AnalyticsMessageEvent::Kind::delivered, record);
    save();
    cacheCatalogIcons();
}

// Rebuilds the sorted list from the store and counts the unread messages in it, so it has to run
// after the store has changed.
void MessagesManager::updateUnreadCount() {
    QList<DeliveredMessage> list = store_.records.values();
    std::sort(list.begin(), list.end(),
              [this](const DeliveredMessage& a, const DeliveredMessage& b) { return isListedBefore(a, b); });
    if (list != deliveredMessages_) {
        deliveredMessages_ = std::move(list);
        emit deliveredMessagesChanged();
    }
    const auto count = static_cast<qint64>(
        std::count_if(deliveredMessages_.cbegin(), deliveredMessages_.cend(), [](const DeliveredMessage& m) { return m.isUnread(); }));
    if (count != unreadCount_) {
        unreadCount_ = count;
        emit unreadCountChanged(count);
    }
    // The signals above fire only on a change, but this notification is posted on each call.
    services_.center->post(didChangeNotification);
}

// ---- The break teaser

std::optional<QByteArray> MessagesManager::teaserJSON(double breakDurationSeconds, bool isPreview) {
    Q_ASSERT(services_.mainQueue->isMainThread());
    if (!isPrepared_) prepare();
    const MessageSelectionContext context = selectionContext(breakDurationSeconds, isPreview);
    // A queued debug message takes the place of the normal selection. If it yields no candidate,
    // no other message is tried for this break.
    const auto candidate = queuedDebugMessageID_ ? queuedTestingMessage(context) : nextBreakMessage(context);
    if (!candidate) return std::nullopt;
    const auto existing = store_.records.constFind(candidate->id);
    const bool isNew = existing == store_.records.constEnd();
    // A message picked here for the first time is delivered on the spot, so its delivered event
    // comes before the presented one.
    DeliveredMessage record = isNew ? DeliveredMessage::delivered(*candidate, context.now) : *existing;
    // An existing record takes over the candidate's content but keeps its history, so the list
    // shows the same text as the teaser.
    record.publication = *candidate;
    if (isNew) reportEvent(AnalyticsMessageEvent::Kind::delivered, record);
    // With break messages turned off, the message still reaches the list and only the teaser is
    // withheld. No presentation date is added, so this does not count as a showing.
    if (!context.showsBreakMessages) {
        storeRecord(record);
        save();
        updateUnreadCount();
        return std::nullopt;
    }
    record.presentationDates << context.now;
    reportEvent(AnalyticsMessageEvent::Kind::presented, record);
    storeRecord(record);
    save();
    updateUnreadCount();
    const QByteArray json = messages::BreakMessageTeaser::of(*candidate, cachedIconFileURL(*candidate)).encode();
    // An empty encoding becomes none, so a caller that gets a value has some JSON to show.
    if (json.isEmpty()) return std::nullopt;
    return json;
}

// ---- Interactions

std::optional<DeliveredMessage> MessagesManager::deliveredMessageForID(const QString& identifier) const {
    // Hands out a copy; changes to it take effect only when it goes back through storeRecord.
    const auto it = store_.records.constFind(identifier);
    if (it == store_.records.constEnd()) return std::nullopt;
    return *it;
}

bool MessagesManager::messageMatchesSearch(const QString& query, const MessagePublication& publication) {
    // Case- and accent-blind: both sides decomposed, marks dropped, folded.
    const auto fold = [](const QString& text) {
        QString out;
        // For example, "Café" decomposes to "Cafe" plus an accent, the accent is dropped, and
        // folding gives "cafe", which the query "CAFE" also becomes.
        for (const QChar c : text.normalized(QString::NormalizationForm_KD))
            if (c.category() != QChar::Mark_NonSpacing) out.append(c);
        return out.toCaseFolded();
    };
    const QString needle = fold(query);
    // Absent texts are skipped. An empty needle is contained in any text, so an empty query
    // matches as soon as one of the three is present.
    for (const auto& text : {publication.title, publication.subtitle, publication.preview})
        if (text && fold(*text).contains(needle)) return true;
    return false;
}

void MessagesManager::prepareDetail(const QString& identifier) {
    Q_ASSERT(services_.mainQueue->isMainThread());
    auto record = deliveredMessageForID(identifier);
    if (!record) return;
    // A search that does not match this message is cleared, so that it cannot filter the selected
    // message out of view.
    if (!searchQuery_.isEmpty() && !messageMatchesSearch(searchQuery_, record->publication)) setSearchQuery(QString());
    setSelectedMessageID(identifier);
    record->clickedDate = messageTime();
    reportEvent(AnalyticsMessageEvent::Kind::clicked, *record);
    storeRecord(*record);
    save();
    updateUnreadCount();
    // Posted last, so that observers already find the selection, the record and the unread count
    // updated.
    services_.center->post(Notification{shouldShowDetailNotification, std::any(identifier), nullptr, {}});
}

// Records the opening separately from the click in prepareDetail. Neither of them sets readDate;
// that is left to markMessageRead, markAllRead and recordActionChoice.
void MessagesManager::activatePreparedDetail(const QString& identifier) {
    Q_ASSERT(services_.mainQueue->isMainThread());
    auto record = deliveredMessageForID(identifier);
    if (!record) return;
    setSelectedMessageID(identifier);
    record->activatedDate = messageTime();
    reportEvent(AnalyticsMessageEvent::Kind::opened, *record);
    storeRecord(*record);
    save();
    updateUnreadCount();
}

void MessagesManager::dismissMessage(const QString& identifier) {
    Q_ASSERT(services_.mainQueue->isMainThread());
    auto record = deliveredMessageForID(identifier);
    if (!record) return;
    record->dismissedDate = messageTime();
    // The behaviour is copied as text at the moment of dismissal, so a later revision with another
    // policy does not alter the recorded outcome. Without a policy the outcome stays empty.
    record->dismissalOutcome = record->publication.dismissal
                                   ? std::optional(MessageDismissalPolicy::toString(record->publication.dismissal->behavior))
                                   : std::nullopt;
    reportEvent(AnalyticsMessageEvent::Kind::dismissed, *record, record->dismissalOutcome.value_or(QString()));
    storeRecord(*record);
    save();
    updateUnreadCount();
}

void MessagesManager::markMessageRead(const QString& identifier) {
    auto record = deliveredMessageForID(identifier);
    // The first read date stands: reading a message again neither moves it nor reports a second
    // event.
    if (!record || record->readDate) return;
    record->readDate = messageTime();
    reportEvent(AnalyticsMessageEvent::Kind::read, *record);
    storeRecord(*record);
    save();
    updateUnreadCount();
}

void MessagesManager::selectMessage(const QString& identifier) {
    const auto record = deliveredMessageForID(identifier);
    if (!record) return;
    setSelectedMessageID(identifier);
    // Only the selection changes and an event goes out. The record itself is untouched, so there
    // is nothing to save.
    reportEvent(AnalyticsMessageEvent::Kind::opened, *record);
}

void MessagesManager::markAllRead() {
    const Date now = messageTime();
    // storeRecord changes store_.records inside the loop, so the loop runs over a separate copy.
    const auto records = store_.records;
    for (DeliveredMessage record : records) {
        if (record.readDate) continue;
        record.readDate = now;
        reportEvent(AnalyticsMessageEvent::Kind::read, record);
        storeRecord(record);
    }
    // One save and one recount cover the whole batch, and all its records share the same read
    // date.
    save();
    updateUnreadCount();
}

void MessagesManager::recordActionChoice(const MessageAction& action, const QString& identifier) {
    auto record = deliveredMessageForID(identifier);
    if (!record) return;
    const bool wasUnread = record->isUnread();
    // Choosing an action on an unread message also counts as reading it, and the read event goes
    // out before the choice is reported.
    if (wasUnread) {
        record->readDate = messageTime();
        reportEvent(AnalyticsMessageEvent::Kind::read, *record);
    }
    // Each chosen action is kept once, in the order of first choice.
    if (!record->selectedActionIDs.contains(action.id)) record->selectedActionIDs << action.id;
    const auto& group = record->publication.actionGroup;
    // An answer needs both a value and a group of one of these two kinds. In any other group the
    // same action is reported as a plain action.
    const bool isSurveyAnswer = action.value && group &&
                                (group->kind == MessageActionGroup::Kind::singleChoice ||
                                 group->kind == MessageActionGroup::Kind::confirmation);
    if (isSurveyAnswer) {
        // Compared before the old answer is overwritten. Picking the same value again queues
        // nothing, while switching from one value to another queues the new one.
        const bool changed = record->surveyResponse != action.value;
        record->surveyResponse = action.value;
        // Queued in testing mode too: the analytics marks such answers itself.
        if (changed && services_.analytics)
            services_.analytics->queueSurveyResponse(identifier, record->publication.reportedRevision(), action.id, *action.value);
    } else {
        reportEvent(AnalyticsMessageEvent::Kind::action, *record, action.id);
    }
    storeRecord(*record);
    save();
    updateUnreadCount();
}

}  // namespace lumivex
