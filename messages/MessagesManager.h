#pragma once

#include "analytics/MessageAnalytics.h"
#include "messages/DeliveredMessageStore.h"
#include "messages/MessageCatalog.h"
#include "messages/MessageSelectionContext.h"
#include "messages/MessageServices.h"
#include "messages/MessageTestingClock.h"
#include "messages/MessageValidation.h"
#include "messages/SidebarMessages.h"
#include "platform/Clock.h"
#include "platform/ContinuousDeadline.h"
#include "platform/MainQueue.h"
#include "platform/MakerSite.h"
#include "platform/NotificationCenter.h"
#include "platform/Subscription.h"
#include "platform/TimerFactory.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "platform/network/HttpsClient.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>

namespace lumivex {

// The in-app messages from the maker: the catalog in use (cached download, else the one we ship),
// what was delivered to this user and what the user did with it ("Delivered.json"), which message
// a break shows, the icon pictures, the twice-a-day catalog download and the developer testing
// commands. Main thread only; each property's signal comes only when its value really changed.
class MessagesManager : public QObject,
                        public MessageService,
                        public SidebarMessages,
                        public std::enable_shared_from_this<MessagesManager> {
    Q_OBJECT

public:
    static constexpr double refreshInterval = 43'200.0;
    static constexpr double retryDelay = 3'600.0;
    static constexpr int requestTimeoutMilliseconds = 60'000;
    static constexpr qint64 maximumIconBytes = 5'000'000;
    // Far above any catalog we publish; a larger body is not ours.
    static constexpr qint64 maximumCatalogBytes = 5'000'000;
    static constexpr int maximumImmediateDeliveriesPerPass = 3;
    // The catalog's place on the maker's site (and on the local test server in testing mode).
    static inline const QString catalogPath = QStringLiteral("/messages/lumivex/catalog-v1.json");

    static inline const QString shouldShowDetailNotification = QStringLiteral("MessagesShouldShowDetailNotification");
    static inline const QString receiveKey = QStringLiteral("MessagesReceive");
    static inline const QString showDuringBreaksKey = QStringLiteral("MessagesShowDuringBreaks");
    static inline const QString showPromotionsKey = QStringLiteral("MessagesShowPromotions");
    static inline const QString fetchDateKey = QStringLiteral("MessagesCatalogFetchDate");
    static inline const QString testingModeKey = QStringLiteral("MessagesTestingMode");
    static inline const QString timeScaleKey = QStringLiteral("MessagesTestingTimeScale");
    static inline const QString simulatedDateKey = QStringLiteral("MessagesTestingSimulatedDate");
    static inline const QString debugCohortKey = QStringLiteral("MessagesDebugCohort");
    static inline const QString debugEditionKey = QStringLiteral("MessagesDebugEdition");
    static inline const QString installDateKey = QStringLiteral("ZarvoStatsInstallDate");

    struct Services {
        std::shared_ptr<Clock> clock;
        std::shared_ptr<MainQueue> mainQueue;
        std::shared_ptr<TimerFactory> timers;
        std::shared_ptr<UserDefaults> defaults;
        std::shared_ptr<NotificationCenter> center;
        std::shared_ptr<HttpsClient> client;
        // Optional: message events and survey answers.
        std::shared_ptr<MessageAnalytics> analytics;
        // Optional: its did-wake event re-checks the wait for the next download.
        std::shared_ptr<Workspace> workspace;
        MakerSite site;
        // The application-group folder; the engine keeps its files in "Library/Messages".
        QString groupFolder;
        // The program's shipped data holding "MessagesCatalog.json".
        QString resourcesPath;
        // What runs: the version text and the edition ("direct", "setapp", "iPad", "appStore").
        QString appVersion = QStringLiteral("?");
        QString edition = QStringLiteral("appStore");
    };

    // A picture to fetch for a message's image icon.
    struct IconRequest {
        MessagePublication publication;
        QUrl url;
    };

    explicit MessagesManager(Services services);
    ~MessagesManager() override;

    static std::shared_ptr<MessagesManager> shared();
    static void setShared(std::shared_ptr<MessagesManager> manager);

    // What the engine was made with (the Messages pane fetches articles through the same client).
    const Services& services() const { return services_; }

    // ---- State
    const QList<DeliveredMessage>& deliveredMessages() const { return deliveredMessages_; }
    qint64 unreadCount() const override { return unreadCount_; }
    qint64 sidebarBadgeCount() const { return unreadCount_; }
    bool isPrepared() const { return isPrepared_; }
    const std::optional<QString>& lastErrorMessage() const { return lastErrorMessage_; }
    std::optional<QString> selectedMessageID() const override { return selectedMessageID_; }
    void setSelectedMessageID(const std::optional<QString>& identifier) override;
    const QString& searchQuery() const { return searchQuery_; }
    void setSearchQuery(const QString& query);
    const MessageCatalog& catalog() const { return catalog_; }
    const DeliveredMessageStore& store() const { return store_; }
    const std::optional<QString>& queuedDebugMessageID() const { return queuedDebugMessageID_; }
    const MessageTestingClock& testingClock() const { return testingClock_; }
    const std::optional<Date>& debugNewInstallationDate() const { return debugNewInstallationDate_; }

    QString messagesFolder() const;
    QString deliveredFilePath() const;
    QString catalogFilePath() const;
    QString iconsFolder() const;

    // ---- Preparation and persistence
    void prepare() override;
    // Nothing, or the reason the folders could not be made.
    std::optional<QString> createFolders() const;
    // Throw DecodingError (with the file's read error as its reason when it could not be read).
    DeliveredMessageStore loadDeliveredStore() const;
    MessageCatalog loadCatalog() const;
    void save();

    // ---- The catalog and the list
    void applyCatalog(bool deliverImmediately);
    void updateUnreadCount();

    // ---- The break teaser
    std::optional<QByteArray> teaserJSON(double breakDurationSeconds, bool isPreview) override;

    // ---- Interactions
    void prepareDetail(const QString& messageIdentifier) override;
    void activatePreparedDetail(const QString& messageIdentifier) override;
    void dismissMessage(const QString& messageIdentifier) override;
    void markMessageRead(const QString& identifier);
    void selectMessage(const QString& identifier);
    void markAllRead();
    void recordActionChoice(const MessageAction& action, const QString& identifier);
    std::optional<DeliveredMessage> deliveredMessageForID(const QString& identifier) const;
    // Title, subtitle or preview contains the query, ignoring case and accents.
    static bool messageMatchesSearch(const QString& query, const MessagePublication& publication);

    // ---- The icon cache
    QUrl iconFileURL(const MessagePublication& publication) const;
    std::optional<QUrl> cachedIconFileURL(const MessagePublication& publication) const;
    std::optional<IconRequest> iconDownloadRequest(const MessagePublication& publication) const;
    void cacheCatalogIcons();

    // ---- Selection
    // Message time: the testing clock's simulated date while it runs, else the current date.
    Date messageTime() const;
    MessageSelectionContext selectionContext(double breakDuration, bool isPreview);
    bool isEligible(const MessagePublication& publication, const MessageSelectionContext& context,
                    bool ignoringBreakDuration, bool ignoringMinimumDays) const;
    std::optional<MessagePublication> nextBreakMessage(const MessageSelectionContext& context) const;
    std::optional<MessagePublication> queuedTestingMessage(const MessageSelectionContext& context);
    bool isWelcomeFinished(const MessagePublication& publication) const;
    bool isOrderedBefore(const MessagePublication& a, const MessagePublication& b) const;
    bool isEarlierInCatalog(const MessagePublication& a, const MessagePublication& b) const;
    bool isListedBefore(const DeliveredMessage& a, const DeliveredMessage& b) const;
    bool canPresent(const MessagePublication& publication, const MessageSelectionContext& context) const;
    bool newMessageSpacingElapsed(const MessageSelectionContext& context) const;
    bool repeatSpacingElapsed(const MessageSelectionContext& context) const;

    // ---- Settings: each on unless stored as a bool false.
    bool receivesMessages() const;
    bool showsBreakMessages() const;
    bool showsPromotionalMessages() const;

    // ---- Catalog sync
    void refreshCatalogIfDue(bool force);
    void scheduleCatalogRefresh(std::optional<double> delay = std::nullopt);
    bool isRefreshing() const { return refreshTask_ != nullptr; }
    // Seconds of continuous time until the scheduled check; none when none waits.
    std::optional<double> scheduledRefreshDelay() const;

    // ---- The testing clock
    std::optional<Date> simulatedMessageDate() const;
    void resetTestingClock();
    void restoreTestingClock();
    void saveTestingClock();
    void updateDebugNewInstallationDate();
    void applicationWillTerminate();

    // ---- Developer testing commands ("messages" URLs; the shell passes them only on a
    // developer's machine). True when the command was recognised and carried out.
    bool handleTestingURL(const QUrl& url);

signals:
    void deliveredMessagesChanged();
    void unreadCountChanged(qint64 count);
    void isPreparedChanged(bool prepared);
    void lastErrorMessageChanged();
    void selectedMessageIDChanged();
    void searchQueryChanged();
    void catalogChanged();
    void storeChanged();
    void queuedDebugMessageIDChanged();
    void testingClockChanged();
    void debugNewInstallationDateChanged();

private:
    bool testingMode() const;
    void setLastErrorMessage(std::optional<QString> message);
    void setCatalog(MessageCatalog catalog);
    void setStore(DeliveredMessageStore store);
    void storeRecord(const DeliveredMessage& record);
    void setQueuedDebugMessageID(std::optional<QString> identifier);
    void setTestingClock(MessageTestingClock clock);
    void setDebugNewInstallationDate(std::optional<Date> date);
    // Counts an event with the analytics, except in testing mode.
    void reportEvent(AnalyticsMessageEvent::Kind kind, const DeliveredMessage& record, const QString& payload = {});
    bool keepStoreAside();

    void refreshCatalog(bool force);
    // `connectionFailed`: the description is the transport's own ("Host … not found"), which the
    // log words for a reader.
    void refreshFailed(const QString& description, bool connectionFailed = false);
    void downloadIcons(QList<IconRequest> requests);

    void resetDeliveredState();
    void resetMessageContent();
    void clearScenario();
    bool applyScenario(const QUrl& url);
    bool applyTimeScale(const QUrl& url);
    bool deliverTestingMessage(const QString& identifier);
    std::pair<QList<MessagePublication>, MessageSelectionContext> testingCandidates(const QUrl& url);
    bool deliverNextTestingMessage(const QUrl& url);
    bool deliverAllTestingMessages(const QUrl& url);
    bool queueTestingMessage(const QUrl& url);
    void setTestingMode(bool on);

    Services services_;
    QList<DeliveredMessage> deliveredMessages_;
    qint64 unreadCount_ = 0;
    bool isPrepared_ = false;
    std::optional<QString> lastErrorMessage_;
    // The last refresh failure the log was told of; empty once a refresh works.
    QString saidRefreshFailure_;
    std::optional<QString> selectedMessageID_;
    QString searchQuery_;
    MessageCatalog catalog_ = MessageCatalog::empty();
    DeliveredMessageStore store_;
    std::optional<QString> queuedDebugMessageID_;
    MessageTestingClock testingClock_;
    std::optional<Date> debugNewInstallationDate_;
    // Set while an unreadable "Delivered.json" still lies where the next save would write.
    bool storeFileUnreadable_ = false;

    std::shared_ptr<HttpsClient::Cancellation> refreshTask_;
    // A timer does not count time asleep: the wait is checked against the continuous clock.
    ContinuousDeadline scheduledRefresh_;
    Subscription wakeSubscription_;
};

}  // namespace lumivex
