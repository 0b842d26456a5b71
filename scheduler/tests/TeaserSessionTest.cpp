// The first break of a fresh install carries the welcome message to the break window: the real
// message engine over the shipped catalog, a fake break window at the other end.
#include "messages/MessagesManager.h"
#include "model/break/Info.h"
#include "model/break/State.h"
#include "platform/UserDefaults.h"
#include "scheduler/SchedulerSessions.h"
#include "scheduler/testing/FakeHelper.h"
#include "scheduler/testing/SchedulerHarness.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

// Stands in for the engine until the harness's clock and queue exist to make it with.
class LaterMessages final : public MessageService {
public:
    void prepare() override {
        if (target) target->prepare();
    }
    std::optional<QByteArray> teaserJSON(double duration, bool isPreview) override {
        return target ? target->teaserJSON(duration, isPreview) : std::nullopt;
    }
    void prepareDetail(const QString& id) override { target->prepareDetail(id); }
    void activatePreparedDetail(const QString& id) override { target->activatePreparedDetail(id); }
    void dismissMessage(const QString& id) override { target->dismissMessage(id); }
    std::shared_ptr<MessageService> target;
};

TEST(TeaserSession, theFirstBreakCarriesTheWelcomeMessageToTheBreakWindow) {
    auto connector = std::make_shared<testkit::FakeHelperConnector>();
    auto sessions = std::make_shared<SchedulerSessions>(connector);
    auto messages = std::make_shared<LaterMessages>();
    testkit::SchedulerHarness h(sessions, messages);

    MessagesManager::Services services;
    services.clock = h.clock;
    services.mainQueue = h.queue;
    services.timers = h.timers;
    services.center = h.notifications;
    services.defaults = std::make_shared<UserDefaults>(h.groupPath() + QStringLiteral("/defaults.json"), h.clock);
    // The catalog was fetched just now: nothing is downloaded.
    services.defaults->setDate(h.now(), MessagesManager::fetchDateKey);
    services.groupFolder = h.groupPath() + QLatin1Char('/');
    services.resourcesPath = QStringLiteral(LUMIVEX_RESOURCES);
    services.appVersion = QStringLiteral("1.0");
    services.edition = QStringLiteral("direct");
    messages->target = std::make_shared<MessagesManager>(services);

    sessions->attach(*h.scheduler);
    ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
    h.addBreak(QStringLiteral("Walk"), [&](Break& b) { b.state()->dates()->nextDue = h.now(); });
    h.advance(1);
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        h.runPending();
    }
    ASSERT_FALSE(connector->helpers.empty());
    const auto start = connector->helper()->last<ipc::StartBreak>();
    ASSERT_TRUE(start);
    ASSERT_TRUE(start->message.has_value());
    const QJsonObject teaser = QJsonDocument::fromJson(*start->message).object();
    EXPECT_FALSE(teaser.value(QStringLiteral("id")).toString().isEmpty()) << start->message->constData();
    EXPECT_FALSE(teaser.value(QStringLiteral("title")).toString().isEmpty()) << start->message->constData();
}

}  // namespace
}  // namespace lumivex
