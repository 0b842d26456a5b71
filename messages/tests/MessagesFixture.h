/*
 * Runs the message manager under test with a virtual clock, a hand-driven queue and a loopback
 * server, so tests choose the time, the stored files and the server's answers. The fixture's
 * constructor builds the shared parts; make() hands them to a new manager, and prepared() also
 * ships a catalog and prepares the manager over it. Tests then read the outcome from the recorded
 * analytics, the change counter, the requested details and the files on disk. Folder, defaults and
 * clock outlive a single manager, so a second one made in the same test finds what the first left
 * behind, as after a relaunch.
 */
#pragma once

#include "analytics/MessageAnalytics.h"
#include "core/CalendarContext.h"
#include "messages/MessagesManager.h"
#include "platform/UserDefaults.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/HttpsTestServer.h"
#include "platform/testing/ManualQueue.h"
#include "platform/testing/ManualTimerFactory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace lumivex::testkit {

// Records what the engine tells the analytics, in order.
class RecordingMessageAnalytics final : public MessageAnalytics {
public:
    struct Event {
        AnalyticsMessageEvent event;
        QString identifier;
        qint64 revision;
        bool operator==(const Event&) const = default;
    };
    struct Survey {
        QString messageID;
        qint64 revision;
        QString actionID;
        QString value;
        bool operator==(const Survey&) const = default;
    };
    void recordMessageEvent(const AnalyticsMessageEvent& event, const QString& identifier, qint64 revision) override {
        events.push_back({event, identifier, revision});
    }
    void queueSurveyResponse(const QString& messageID, qint64 revision, const QString& actionID, const QString& value) override {
        surveys.push_back({messageID, revision, actionID, value});
    }
    // Joins kind, payload and identifier into one text that is easy to compare: a dismissal of
    // "returning" with the payload "scheduledReturn" becomes
    // "dismissed:scheduledReturn@returning", and without a payload the colon goes too. The enum's
    // number is the index into the names, so both must keep the same order; a number beyond the
    // list gives an empty name.
    QStringList kinds() const {
        static const QStringList names = {"delivered", "presented", "clicked", "opened", "read", "dismissed", "action"};
        QStringList list;
        for (const Event& e : events)
            list << names.value(static_cast<int>(e.event.kind)) + (e.event.payload.isEmpty() ? "" : ":" + e.event.payload) +
                        "@" + e.identifier;
        return list;
    }
    std::vector<Event> events;
    std::vector<Survey> surveys;
};

// Makes the parent folders first, so a test can place a file before a manager has created its own
// folders. ASSERT_TRUE returns from the function it stands in, so this one must return void, and a
// failed open ends the helper but not the calling test.
inline void writeMessageFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// A file that cannot be opened reads as empty bytes, so callers cannot tell a missing file from an
// empty one.
inline QByteArray readMessageFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The parsed date is dereferenced without a check, so the text must be one that fromISOString
// accepts.
inline Date at(const char* iso) { return *Date::fromISOString(QString::fromLatin1(iso)); }

// A publication that passes validation: active, normal, dripped, created long ago.
inline MessagePublication publication(const QString& id, MessagePriority priority = MessagePriority::normal) {
    MessagePublication p;
    p.id = id;
    p.revision = 1;
    p.state = MessageState::active;
    p.category = MessageCategory::tip;
    p.isPromotional = false;
    p.priority = priority;
    p.createdAt = at("2024-01-01T00:00:00Z");
    p.title = "Title of " + id;
    p.subtitle = "Subtitle of " + id;
    // A dripped message is not delivered by the first preparation; tests that need it in the store
    // at once change this through withDelivery().
    p.initialDelivery = MessageInitialDelivery{MessageInitialDelivery::Behavior::drip};
    return p;
}

inline MessagePublication withDelivery(MessagePublication p, MessageInitialDelivery::Behavior behavior) {
    p.initialDelivery = MessageInitialDelivery{behavior};
    return p;
}

inline MessageCatalog catalogOf(QList<MessagePublication> messages, qint64 revision = 1) {
    MessageCatalog catalog;
    catalog.catalogRevision = revision;
    catalog.messages = std::move(messages);
    return catalog;
}

// A manager over a temporary group folder, virtual time pinned to one zone, a loopback server
// standing in for the maker's site, and a recording analytics.
class MessagesFixture : public ::testing::Test {
protected:
    MessagesFixture() : zone("Europe/Berlin") {
        group = dir.path() + "/group/";
        resources = dir.path() + "/resources";
        QDir().mkpath(resources);
        defaults = std::make_shared<UserDefaults>(dir.path() + "/defaults.json", clock);
        center = std::make_shared<NotificationCenter>(queue);
        changeObserver = center->addObserver(SidebarMessages::didChangeNotification, [this](const Notification&) { ++changes; });
        detailObserver = center->addObserver(MessagesManager::shouldShowDetailNotification, [this](const Notification& n) {
            // The pointer form of any_cast gives null for another type instead of throwing, so a
            // notification without a QString is passed over.
            if (const auto* id = std::any_cast<QString>(&n.object)) shownDetails << *id;
        });
        site = server.site(QStringLiteral("127.0.0.1"));
        site.port = server.port();
        // No catalog on the server unless a test puts one there.
        server.answer(MessagesManager::catalogPath, {404, "missing", {}, false});
    }

    // Reads the fixture's members at the moment of the call and does not prepare the manager.
    // Defaults, files and the site's port that matter to preparation have to be set before
    // prepare() runs.
    std::shared_ptr<MessagesManager> make() {
        MessagesManager::Services services;
        services.clock = clock;
        services.mainQueue = queue;
        services.timers = timers;
        services.defaults = defaults;
        services.center = center;
        services.client = std::make_shared<HttpsClient>(HttpsClient::Options{{HttpsTestServer::certificate()}});
        services.analytics = analytics;
        services.site = site;
        services.groupFolder = group;
        services.resourcesPath = resources;
        services.appVersion = "3.10";
        services.edition = "direct";
        return std::make_shared<MessagesManager>(services);
    }

    // Ships a catalog as the program's resource.
    void ship(const MessageCatalog& catalog) { writeMessageFile(resources + "/MessagesCatalog.json", catalog.encode()); }
    // A manager prepared over a shipped catalog, with no download due.
    std::shared_ptr<MessagesManager> prepared(const MessageCatalog& catalog) {
        ship(catalog);
        // A fetch made just now puts the next one a full interval away. Testing mode downloads
        // regardless of this date.
        defaults->setDate(clock->now(), MessagesManager::fetchDateKey);
        auto manager = make();
        manager->prepare();
        return manager;
    }
    QString messagesFolder() const { return group + "Library/Messages"; }

    // Runs the network's event loop and the queue until the condition holds.
    bool pump(const std::function<bool()>& condition, int timeoutMs = 8000) {
        // A reply arrives through the event loop, but work posted to the manual queue waits until
        // someone runs it. Both therefore turn on each round, before the condition is looked at.
        // The result is false on a timeout, which callers assert.
        return runEventLoopUntil([&] {
            queue->runPending();
            return condition();
        }, timeoutMs);
    }

    // Members are built in the order of declaration: the queue takes the clock and the timers take
    // the queue, so these must stay in this order.
    QTemporaryDir dir;
    CalendarContext::Pin zone;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>(at("2026-03-10T10:00:00Z"));
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>(clock);
    std::shared_ptr<ManualTimerFactory> timers = std::make_shared<ManualTimerFactory>(queue);
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<NotificationCenter> center;
    std::shared_ptr<RecordingMessageAnalytics> analytics = std::make_shared<RecordingMessageAnalytics>();
    HttpsTestServer server;
    // The maker's site and the local test server: both the loopback server unless a test says so.
    MakerSite site;
    QString group;
    QString resources;
    int changes = 0;
    QStringList shownDetails;
    // Declared after the counter and the list that the callbacks write to, so the subscriptions
    // are destroyed before them.
    Subscription changeObserver;
    Subscription detailObserver;
};

}  // namespace lumivex::testkit
