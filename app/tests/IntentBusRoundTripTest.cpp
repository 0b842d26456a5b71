// lumivexctl against the intents served on a private session bus (run by the e2e label only).
#include "app/IntentBus.h"
#include "app/IntentService.h"
#include "app/LumivexIntents.h"
#include "app/tests/FakeScheduler.h"
#include "model/break/Schedule.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/Printers.h"
#include "platform/testing/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace lumivex::testkit {
namespace {

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

class IntentBusRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariable("LUMIVEX_E2E") != QStringLiteral("1")) GTEST_SKIP() << "end-to-end only";
        bus = std::make_unique<testkit::PrivateBus>();
        address = bus->address();
        if (address.isEmpty()) GTEST_SKIP() << bus->failure().toStdString();
        QDBusConnection connection = QDBusConnection::connectToBus(address, QStringLiteral("intents-e2e"));
        ASSERT_TRUE(connection.isConnected());

        Break::State::setClock(Clock::system());
        micro = scheduler->add(QStringLiteral("Micro Break"), QStringLiteral("micro"));
        micro->document()->state()->dates()->nextDue = Clock::system()->now().addingTimeInterval(1500);
        cafe = scheduler->add(QStringLiteral("Café Pause"), QStringLiteral("cafe"));
        cafe->document()->schedule()->setKind(Break::Schedule::Kind::manually);
        intents = std::make_shared<LumivexIntents>(scheduler, Clock::system(), MainQueue::system());
        service = std::make_unique<IntentService>(intents);
        auto owned = std::make_shared<bool>(false);
        ASSERT_TRUE(service->registerOn(connection, [owned](bool granted) { *owned = granted; }));
        // The name is granted a moment later: the program does not wait for the bus.
        ASSERT_TRUE(runEventLoopUntil([owned] { return *owned; }));
    }

    void TearDown() override {
        service.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("intents-e2e"));
        bus.reset();
        Break::State::setClock(nullptr);
    }

    // Runs lumivexctl on the private bus while this process keeps serving.
    Outcome ctl(const QStringList& arguments) { return ctlAtOnce({arguments}).front(); }

    // Runs several lumivexctl at once, each its own client of the service, and answers their
    // outcomes in the order given.
    std::vector<Outcome> ctlAtOnce(const std::vector<QStringList>& commands) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        std::vector<std::unique_ptr<QProcess>> processes;
        for (const QStringList& arguments : commands) {
            auto process = std::make_unique<QProcess>();
            process->setProcessEnvironment(environment);
            process->start(QStringLiteral(LUMIVEXCTL_EXECUTABLE), arguments);
            processes.push_back(std::move(process));
        }
        testkit::runEventLoopUntil(
            [&] {
                return std::all_of(processes.begin(), processes.end(),
                                   [](const auto& p) { return p->state() == QProcess::NotRunning; });
            },
            120000);
        std::vector<Outcome> outcomes;
        for (const auto& process : processes)
            outcomes.push_back({process->state() == QProcess::NotRunning && process->exitStatus() == QProcess::NormalExit
                                    ? process->exitCode()
                                    : -1,
                                QString::fromUtf8(process->readAllStandardOutput()).trimmed(),
                                QString::fromUtf8(process->readAllStandardError()).trimmed()});
        return outcomes;
    }

    std::unique_ptr<testkit::PrivateBus> bus;
    QString address;
    std::shared_ptr<FakeScheduler> scheduler = std::make_shared<FakeScheduler>();
    SchedulerControl::BreakRef micro, cafe;
    std::shared_ptr<LumivexIntents> intents;
    std::unique_ptr<IntentService> service;
};

TEST_F(IntentBusRoundTrip, EachCommandAnswersWithItsIntentsText) {
    struct Case {
        QStringList arguments;
        int exitCode;
        QString out;
        QString err;
    };
    const Case cases[] = {
        {{"start"}, 0, "Requested the Micro Break. Its usual start rules still apply.", ""},
        {{"start", "micro", "break"}, 0, "Requested the Micro Break. Its usual start rules still apply.", ""},
        {{"pause", "90"}, 0, "All breaks paused for 1 hour, 30 minutes.", ""},
        {{"pause", "cafe pause", "forever"}, 0, "Café Pause paused indefinitely.", ""},
        {{"pause", "cafe pause", "indefinitely"}, 0, "Café Pause paused indefinitely.", ""},
        {{"resume", "Micro Break"}, 0, "Micro Break resumed.", ""},
        {{"postpone", "micro", "10"}, 0, "Requested postponing Micro Break for 10 minutes.", ""},
        {{"postpone"}, 1, "", LumivexIntents::noApplicableBreak},
        {{"make-due", "Café Pause", "3"}, 1, "", LumivexIntents::manualOnly},
        {{"make-due", "nothing"}, 1, "", LumivexIntents::noSuchBreak("nothing")},
        {{"skip"}, 1, "", LumivexIntents::noBreakRunning},
        {{"reset"}, 0, "All break schedules reset.", ""},
        {{"status", "micro"}, 0, "Micro Break is due in 25 minutes.", ""},
        {{"search", "CAFE"}, 0, "Café Pause\tcafe\tenabled\t-", ""},
        {{"frobnicate"}, 2, "", "unknown command: frobnicate"},
        // A break that exists, followed by what is not its minutes or is one argument too many: a
        // usage error naming that argument, never a break that does not exist.
        {{"pause", "micro", "abc"}, 2, "", "\"abc\" is not a number of minutes: pause takes a whole number from 1 to 525600."},
        {{"pause", "0"}, 2, "", "\"0\" is not a number of minutes: pause takes a whole number from 1 to 525600."},
        {{"pause", "Micro", "Break", "5", "6"}, 2, "",
         "\"6\" is one argument too many: pause takes at most a break and a number of minutes or forever."},
        {{"pause", "micro", "10", "forever"}, 2, "",
         "\"10\" is one argument too many: pause takes at most a break and a number of minutes or forever."},
        {{"postpone", "micro", "525601"}, 2, "",
         "\"525601\" is not a number of minutes: postpone takes a whole number from 1 to 525600."},
        {{"postpone", "-3"}, 2, "", "\"-3\" is not a number of minutes: postpone takes a whole number from 1 to 525600."},
        {{"make-due", "micro", "0.1"}, 2, "",
         "\"0.1\" is not a number of minutes: make-due takes a whole number from 0 to 525600."},
        {{"make-due", "Café", "Pause", "99999999999999999999"}, 2, "",
         "\"99999999999999999999\" is not a number of minutes: make-due takes a whole number from 0 to 525600."},
        {{"status", "micro", "extra"}, 2, "", "\"extra\" is one argument too many: status takes at most a break."},
        {{"start", "Micro", "Break", "now"}, 2, "", "\"now\" is one argument too many: start takes at most a break."},
        {{"resume", "cafe", "x"}, 2, "", "\"x\" is one argument too many: resume takes at most a break."},
        {{"reset", "micro", "all"}, 2, "", "\"all\" is one argument too many: reset takes at most a break."},
        {{"skip", "micro"}, 2, "", "\"micro\" is one argument too many: skip takes no arguments: it skips the running break."},
        {{"list", "all"}, 2, "", "\"all\" is one argument too many: list takes no arguments."},
        // Bounds that hold, and a break that does not exist whatever follows it.
        {{"make-due", "micro", "0"}, 0, "Micro Break is due now. Its enabled and paused settings still apply.", ""},
        {{"postpone", "micro", "525600"}, 0,
         "Requested postponing Micro Break for " + LumivexIntents::durationText(525600) + ".", ""},
        {{"pause", "nothing", "abc"}, 1, "", LumivexIntents::noSuchBreak("nothing abc")},
        // The minutes after a name that names no break are not part of the name.
        {{"make-due", "Nope", "0"}, 1, "", LumivexIntents::noSuchBreak("Nope")},
        {{"pause", "Nope", "5"}, 1, "", LumivexIntents::noSuchBreak("Nope")},
        {{"postpone", "Nope", "5"}, 1, "", LumivexIntents::noSuchBreak("Nope")},
        {{"postpone", "Nope", "Break", "99999999999999999999"}, 1, "",
         LumivexIntents::noSuchBreak("Nope Break 99999999999999999999")},
        {{"make-due", "Nope", "0.5"}, 1, "", LumivexIntents::noSuchBreak("Nope 0.5")},
        {{"status", "Mikro", "Break"}, 1, "", LumivexIntents::noSuchBreak("Mikro Break")},
        // "forever" ends the pause's arguments as a number does.
        {{"pause", "micro", "forever", "extra"}, 2, "",
         "\"extra\" is one argument too many: pause takes at most a break and a number of minutes or forever."},
        {{"pause", "forever", "extra"}, 2, "",
         "\"extra\" is one argument too many: pause takes at most a break and a number of minutes or forever."},
        // Identifiers compare without regard to case; one that is no break's is said as such.
        {{"status", "MICRO"}, 0, "Micro Break is due in 25 minutes.", ""},
        {{"status", "00000000-0000-0000-0000-000000000001"}, 1, "",
         LumivexIntents::noBreakWithIdentifier("00000000-0000-0000-0000-000000000001")},
    };
    // A usage error goes on with the usage text that --help prints.
    const Outcome help = ctl({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    ASSERT_TRUE(help.out.startsWith("usage: lumivexctl")) << help.out.toStdString();
    // Every command but the one that moves Micro's due date runs at once: none changes what another
    // answers (the scheduler here records the rest); "make-due micro 0" follows on its own, after
    // "status micro" has answered.
    const auto movesMicro = [](const Case& c) { return c.arguments == QStringList{"make-due", "micro", "0"}; };
    std::vector<QStringList> first;
    for (const auto& c : cases)
        if (!movesMicro(c)) first.push_back(c.arguments);
    const std::vector<Outcome> firstOutcomes = ctlAtOnce(first);
    std::size_t next = 0;
    for (const auto& c : cases) {
        const Outcome outcome = movesMicro(c) ? ctl(c.arguments) : firstOutcomes[next++];
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_EQ(outcome.exitCode, c.exitCode) << what << ": " << outcome.err.toStdString();
        EXPECT_EQ(outcome.out, c.out) << what;
        EXPECT_EQ(outcome.err, c.exitCode == 2 ? c.err + '\n' + help.out : c.err) << what;
    }
    EXPECT_TRUE(scheduler->calls.contains(QStringLiteral("requestStart Micro Break 1 0")));
    EXPECT_TRUE(scheduler->calls.contains(QStringLiteral("pauseBreak Café Pause 9223372036854775807")));

    const Outcome list = ctl({"list"});
    EXPECT_EQ(list.exitCode, 0);
    const QStringList rows = list.out.split('\n');
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].startsWith("Micro Break\tmicro\tenabled\t20")) << rows[0].toStdString();

    // Once the service is gone, lumivexctl says it cannot reach Lumivex.
    service.reset();
    const Outcome gone = ctl({"status"});
    EXPECT_EQ(gone.exitCode, 3);
    // One line, the bus's own reason inside it.
    EXPECT_TRUE(gone.err.startsWith("Lumivex is not running or cannot be reached (") && gone.err.endsWith(").") &&
                !gone.err.contains('\n'))
        << gone.err.toStdString();
}

// lumivexctl tells a call whose time ran out (its coarse timer may end it a twentieth early) from a
// Lumivex that went away in the middle of it (killed, say). Two stand-ins for Lumivex on a private
// bus: one answers as the bus does when a call's time is up, after 11.1 of the call's 12 seconds;
// the other leaves the bus a second into the call, and the bus itself gives the call's end.
TEST_F(IntentBusRoundTrip, AnEarlyTimeoutIsATimeoutAndALumivexGoneMidCallIsGone) {
    // The stand-ins take the service's place on the bus.
    service.reset();

    class StandIn final : public QDBusVirtualObject {
    public:
        explicit StandIn(std::function<void(const QDBusMessage&)> onCall) : onCall_(std::move(onCall)) {}
        QString introspect(const QString&) const override { return {}; }
        bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
            QDBusMessage call = message;
            call.setDelayedReply(true);
            QMetaObject::invokeMethod(qApp, [this, call] { onCall_(call); }, Qt::QueuedConnection);
            return true;
        }

    private:
        std::function<void(const QDBusMessage&)> onCall_;
    };
    const auto standIn = [&](const QString& name, std::function<void(const QDBusMessage&)> onCall) {
        QDBusConnection connection = QDBusConnection::connectToBus(address, name);
        auto object = std::make_unique<StandIn>(std::move(onCall));
        EXPECT_TRUE(connection.registerVirtualObject(intentbus::objectPath, object.get()));
        EXPECT_TRUE(connection.registerService(intentbus::serviceName));
        return object;
    };
    const auto timed = [&](double* seconds) {
        QElapsedTimer took;
        took.start();
        const Outcome outcome = ctl({QStringLiteral("status")});
        *seconds = double(took.elapsed()) / 1000.0;
        return outcome;
    };
    double seconds = 0;

    const QString leaving = QStringLiteral("ctl-leaving");
    const auto gone = standIn(leaving, [leaving](const QDBusMessage&) {
        QTimer::singleShot(1000, qApp, [leaving] { QDBusConnection::disconnectFromBus(leaving); });
    });
    const Outcome left = timed(&seconds);
    EXPECT_EQ(left.exitCode, 3);
    EXPECT_TRUE(left.err.startsWith(QStringLiteral("Lumivex cannot be reached: it went away before it answered (after ")))
        << left.err.toStdString();
    EXPECT_LT(seconds, 10.0);

    const QString late = QStringLiteral("ctl-late");
    const auto timedOut = standIn(late, [late](const QDBusMessage& call) {
        QTimer::singleShot(11100, Qt::PreciseTimer, qApp, [late, call] {
            QDBusConnection(late).send(call.createErrorReply(QDBusError::NoReply, QStringLiteral("Did not receive a reply.")));
        });
    });
    const Outcome slow = timed(&seconds);
    EXPECT_EQ(slow.exitCode, 3);
    EXPECT_EQ(slow.err, QStringLiteral("Lumivex cannot be reached: it did not answer within 12 seconds.")) << seconds << " s";
    QDBusConnection::disconnectFromBus(late);
}

}  // namespace
}  // namespace lumivex::testkit
