/*
 * Runs the on-disk diagnostic queue, and the manager that feeds it, against a loopback HTTPS
 * server. A report becomes a record, is stored as a JSON file named after its identifier, is
 * posted on upload, and is then removed or kept depending on the answer. Enabling, enqueuing and
 * uploading carry a generation number, and the queue ignores calls from an older generation. Work
 * finishes asynchronously, so the tests spin the event loop until a step is done before they look
 * at the folder or the requests. Dates come from a virtual clock that moves only when a test
 * advances it.
 */
#include "analytics/AnalyticsEncoder.h"
#include "analytics/DiagnosticsManager.h"
#include "platform/WorkerQueue.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/HttpsTestServer.h"
#include "platform/testing/ManualQueue.h"
#include "platform/testing/ManualTimerFactory.h"
#include "platform/testing/ScriptedDiagnosticSource.h"
#include "platform/testing/SequentialUuidSource.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace lumivex;
using lumivex::testkit::runEventLoopUntil;

namespace {

const Date diagnosticsNow = Date::fromTimeIntervalSince1970(1700000000);

HttpsTestServer::Answer diagnosticAnswer(int status, QByteArray body = {}) { return {status, std::move(body), {}, false}; }

// endedAgo counts seconds back from diagnosticsNow, and a negative value puts the end after it.
// The length sets both the start and hangSeconds, so two hangs with the same end but different
// lengths have different identifiers.
DiagnosticReport hangAt(double endedAgo, double seconds = 3) {
    DiagnosticReport report;
    report.kind = DiagnosticReport::Kind::hang;
    report.end = diagnosticsNow.addingTimeInterval(-endedAgo);
    report.start = report.end.addingTimeInterval(-seconds);
    report.hangSeconds = seconds;
    return report;
}

// A queue in a temporary folder against a loopback "maker's site".
struct QueueRig {
    // Members are destroyed in reverse order, so being first keeps the folder in place until the
    // queue and the server are gone.
    QTemporaryDir root;
    HttpsTestServer server;
    std::shared_ptr<testkit::ManualQueue> manual = std::make_shared<testkit::ManualQueue>(std::make_shared<testkit::VirtualClock>(diagnosticsNow));
    std::shared_ptr<DiagnosticQueue> queue;
    int done = 0;

    QueueRig() {
        HttpsClient::Options options;
        // The loopback server presents the test's own certificate, which the client has to be
        // given as an extra authority.
        options.extraCaCertificates = {HttpsTestServer::certificate()};
        options.withoutCookies = true;
        MakerSite site;
        site.host = QStringLiteral("127.0.0.1");
        site.port = server.port();
        queue = std::make_shared<DiagnosticQueue>(DiagnosticQueue::Services{
            manual->clock(), MainQueue::system(), std::make_shared<WorkerQueue>(QStringLiteral("diag-test")),
            std::make_shared<HttpsClient>(options), site, folder()});
    }
    QString folder() const { return root.path() + QStringLiteral("/data/Zarvo/Lumivex/Diagnostics"); }
    // Runs an operation and waits for its completion.
    void run(const std::function<void(Work)>& operation) {
        // Each operation gets a number of its own, and the wait ends when its callback has stored
        // that number. The event loop has to run meanwhile, since completions are handed to the
        // main queue.
        const int expected = ++done;
        int finished = 0;
        operation([&finished, expected] { finished = expected; });
        ASSERT_TRUE(runEventLoopUntil([&] { return finished == expected; }));
    }
    QStringList files() const {
        QStringList names;
        for (const QFileInfo& info : queue->queuedFiles()) names << info.fileName();
        return names;
    }
    // A record file written directly, as a damaged or foreign one would be.
    QString writeFile(const QJsonObject& record, const QString& name, int padTo = 0) {
        // Files may be written before the queue has made its folder.
        QDir().mkpath(folder());
        QByteArray bytes = *makeAnalyticsEncoder().encode(record);
        // Trailing spaces are allowed in JSON, so padding raises the size to an exact number of
        // bytes without damaging the record.
        if (padTo > bytes.size()) bytes += QByteArray(padTo - bytes.size(), ' ');
        QFile file(folder() + "/" + name);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return name;
    }
};

// Gives a test the identifier, and with it the file name, that the queue will use for the same
// report and edition.
AppDiagnostic recordOf(const DiagnosticReport& report) { return std::get<AppDiagnostic>(makeAppDiagnostic(report, "direct")); }

}  // namespace

TEST(DiagnosticQueue, KeepsTheNewestTwentyAndEachReportOnce) {
    QueueRig rig;
    rig.run([&](Work done) { rig.queue->setEnabled(true, 1, done); });
    for (int i = 0; i < 21; ++i) {
        rig.run([&](Work done) { rig.queue->enqueue(hangAt(100, 1 + i), "direct", 1, done); });
        // The reports all end at the same moment and the virtual clock stands still, so only real
        // time passing can tell an older file from a newer one.
        QThread::msleep(3);
    }
    const QStringList files = rig.files();
    ASSERT_EQ(files.size(), 20);
    // The list has the newest first: the 21-second hang, added last, leads it, and the 1-second
    // hang, added first, is the one dropped.
    EXPECT_EQ(files.front(), recordOf(hangAt(100, 21)).reportID + ".json");
    EXPECT_FALSE(files.contains(recordOf(hangAt(100, 1)).reportID + ".json"));
    // Qt keeps the group's rights in 0x0070 and everyone else's in 0x0007, so zero means that
    // neither has any access.
    EXPECT_EQ(QFile::permissions(rig.folder()) & 0x0077, 0) << "owner only";

    rig.run([&](Work done) { rig.queue->enqueue(hangAt(100, 21), "direct", 1, done); });
    rig.run([&](Work done) { rig.queue->enqueue(hangAt(100, 99), "direct", 0, done); });  // an older generation
    EXPECT_EQ(rig.files().size(), 20);
}

TEST(DiagnosticQueue, UploadStatuses) {
    // "removed" says whether the files leave the folder, "goesOn" whether the upload continues
    // with the next file. In these rows they go together: an answer that settles a report, by
    // acknowledging it or by refusing it with 400, 413 or 422, removes it and moves on, and any
    // other keeps it and stops. Status 200 alone settles nothing; the body must be JSON that names
    // the same report.
    const struct {
        const char* name;
        int status;
        const char* body;  // "%1" stands for the report's identifier
        bool removed;
        bool goesOn;
    } cases[] = {
        {"acknowledged", 200, R"({"accepted":true,"reportID":"%1"})", true, true},
        {"another identifier", 200, R"({"accepted":true,"reportID":"0000"})", false, false},
        {"not JSON", 200, "ok", false, false},
        {"too large", 413, "", true, true},
        {"bad request", 400, "", true, true},
        {"unprocessable", 422, "", true, true},
        {"server error", 500, "", false, false},
        {"too many", 429, "", false, false},
        {"not found", 404, "", false, false},
    };
    for (const auto& c : cases) {
        QueueRig rig;
        // The handler reads the identifier from the posted body, so the acknowledging row can echo
        // the right one for both files.
        rig.server.respond("/diagnostics/", [&c](const QByteArray& body) {
            const QString id = parseAnalyticsJSON(body).toObject()["reportID"].toString();
            return diagnosticAnswer(c.status, QString::fromUtf8(c.body).arg(id).toUtf8());
        });
        rig.run([&](Work done) { rig.queue->setEnabled(true, 1, done); });
        rig.run([&](Work done) { rig.queue->enqueue(hangAt(100, 1), "direct", 1, done); });
        QThread::msleep(3);
        rig.run([&](Work done) { rig.queue->enqueue(hangAt(100, 2), "direct", 1, done); });
        rig.run([&](Work done) { rig.queue->upload(1, done); });
        // Two files are waiting, so two requests mean that the upload went on after the first
        // answer, and one that it stopped there.
        EXPECT_EQ(rig.server.requests.size(), c.goesOn ? 2 : 1) << c.name;
        EXPECT_EQ(rig.files().size(), c.removed ? 0 : 2) << c.name;
        EXPECT_TRUE(rig.server.heads[0].contains("Content-Type: application/json")) << c.name;
    }
}

TEST(DiagnosticQueue, InvalidExpiredAndOversizedFilesGoWithoutARequest) {
    QueueRig rig;
    // A file that was sent and answered with 500 is kept, so a file that disappears in this test
    // was dropped by the queue itself.
    rig.server.answer("/diagnostics/", diagnosticAnswer(500));
    // 31 days is too old to send, while the record of 29 days further down still goes out.
    const AppDiagnostic old = recordOf(hangAt(31 * 86400.0));
    AppDiagnostic schema = recordOf(hangAt(10, 7));
    schema.schemaVersion = 2;
    AppDiagnostic foreign = recordOf(hangAt(10, 8));
    foreign.product = "other";
    QJsonObject missingKey = recordOf(hangAt(10, 9)).toJson();
    missingKey.remove("edition");
    rig.writeFile(old.toJson(), "old.json");
    rig.writeFile(schema.toJson(), "schema.json");
    rig.writeFile(foreign.toJson(), "foreign.json");
    rig.writeFile(missingKey, "missing.json");
    // One byte over the limit. The later file is padded to exactly sizeLimit and is sent, so the
    // limit itself is still allowed.
    rig.writeFile(recordOf(hangAt(10, 10)).toJson(), "huge.json", DiagnosticQueue::sizeLimit + 1);
    rig.writeFile(recordOf(hangAt(10, 11)).toJson(), "note.txt");
    rig.run([&](Work done) { rig.queue->setEnabled(true, 1, done); });
    rig.run([&](Work done) { rig.queue->upload(1, done); });
    EXPECT_TRUE(rig.server.requests.isEmpty());
    EXPECT_TRUE(rig.files().isEmpty());
    // Only .json files belong to the queue: this one holds a valid record, yet it is neither sent
    // nor removed.
    EXPECT_TRUE(QFile::exists(rig.folder() + "/note.txt"));

    rig.writeFile(recordOf(hangAt(29 * 86400.0)).toJson(), "recent.json", DiagnosticQueue::sizeLimit);
    rig.run([&](Work done) { rig.queue->upload(1, done); });
    EXPECT_EQ(rig.server.requests.size(), 1);
    // The recent file reached the server, and the 500 kept it for another try.
    EXPECT_EQ(rig.files(), QStringList{"recent.json"});
}

TEST(DiagnosticQueue, GenerationsAndTurningOff) {
    QueueRig rig;
    rig.server.answer("/diagnostics/", diagnosticAnswer(500));
    rig.run([&](Work done) { rig.queue->setEnabled(true, 3, done); });
    rig.run([&](Work done) { rig.queue->enqueue(hangAt(10), "direct", 3, done); });
    rig.run([&](Work done) { rig.queue->setEnabled(false, 2, done); });  // late, from an older consent state
    EXPECT_EQ(rig.files().size(), 1);
    // A file is waiting, but the upload carries generation 2 while the queue is at 3, so nothing
    // is sent.
    rig.run([&](Work done) { rig.queue->upload(2, done); });
    EXPECT_TRUE(rig.server.requests.isEmpty());
    // Turning off with a newer generation removes the whole folder. The enqueue after it has the
    // current number and still writes nothing, so a matching generation is not enough; the queue
    // must be enabled too.
    rig.run([&](Work done) { rig.queue->setEnabled(false, 4, done); });
    EXPECT_FALSE(QFileInfo::exists(rig.folder()));
    rig.run([&](Work done) { rig.queue->enqueue(hangAt(10), "direct", 4, done); });
    EXPECT_FALSE(QFileInfo::exists(rig.folder()));
}

TEST(DiagnosticsManager, ConsentDecidesWhatIsCollected) {
    QueueRig rig;
    rig.server.respond("/diagnostics/", [](const QByteArray& body) {
        const QString id = parseAnalyticsJSON(body).toObject()["reportID"].toString();
        return diagnosticAnswer(200, QStringLiteral(R"({"accepted":true,"reportID":"%1"})").arg(id).toUtf8());
    });
    // The manager reads the consent through a callback, so changing this variable and calling
    // syncConsent plays the part of the user changing the setting.
    bool share = false;
    auto source = std::make_shared<testkit::ScriptedDiagnosticSource>();
    auto defaults = std::make_shared<UserDefaults>(rig.root.path() + "/defaults.json", rig.manual->clock());
    auto store = std::make_shared<PerformanceAnalyticsStore>(PerformanceAnalyticsStore::Services{
        rig.manual->clock(), MainQueue::system(), std::make_shared<WorkerQueue>(QStringLiteral("perf-test")),
        rig.root.path() + "/data/Zarvo/Lumivex/PerformanceAnalytics"});
    DiagnosticsManager::Services s;
    s.clock = rig.manual->clock();
    s.timers = std::make_shared<testkit::ManualTimerFactory>(rig.manual);
    s.defaults = defaults;
    s.uuids = std::make_shared<testkit::SequentialUuidSource>();
    s.shareAnalytics = [&share] { return share; };
    s.edition = "direct";
    s.source = source;
    s.queue = rig.queue;
    s.performance = store;
    auto manager = std::make_shared<DiagnosticsManager>(s);

    // Made by hand so that its removal can be seen: the first sync without consent has to clear
    // what is already there.
    QDir().mkpath(rig.folder());
    manager->syncConsent();
    ASSERT_TRUE(runEventLoopUntil([&] { return !QFileInfo::exists(rig.folder()); }));
    EXPECT_FALSE(source->isStarted());
    EXPECT_FALSE(defaults->boolForKey(diagnosticsConsentEnabledKey));
    // Tells a stored false from a key that was never set.
    EXPECT_TRUE(defaults->objectForKey(diagnosticsConsentEnabledKey).isValid());

    share = true;
    // Moves the start of the consent to 60 seconds after diagnosticsNow, so that reports can fall
    // on either side of it.
    rig.manual->clock()->advance(60);
    manager->syncConsent();
    ASSERT_TRUE(runEventLoopUntil([&] { return source->isStarted(); }));
    const double since = defaults->objectForKey(diagnosticsConsentSinceKey).toDouble();
    EXPECT_EQ(since, rig.manual->clock()->now().timeIntervalSince1970());
    source->deliver(hangAt(3600));  // before the consent
    // Ends 100 seconds after diagnosticsNow and starts at 97, past the consent at 60. It alone
    // makes a request; the report that ended an hour earlier is left out.
    DiagnosticReport fresh = hangAt(-100);
    source->deliver(fresh);
    ASSERT_TRUE(runEventLoopUntil([&] { return rig.server.requests.size() == 1; }));
    EXPECT_TRUE(rig.server.bodies[0].contains(recordOf(fresh).reportID.toUtf8()));
    // The server echoes the identifier, which settles the report and removes its file.
    ASSERT_TRUE(runEventLoopUntil([&] { return rig.files().isEmpty(); }));

    // An unchanged consent still starts a new generation and keeps the keys.
    rig.manual->clock()->advance(60);
    manager->syncConsent();
    // The third syncConsent call gives generation 3, although the consent did not change. The
    // stored start stays where it was, so the time already agreed to still counts.
    EXPECT_EQ(manager->generation(), 3);
    EXPECT_EQ(defaults->objectForKey(diagnosticsConsentSinceKey).toDouble(), since);

    // On, off, on: the folder ends enabled; the off state's removal happened on the way.
    ASSERT_TRUE(runEventLoopUntil([&] { return source->isStarted(); }));
    // Nothing waits between the two syncs, so work for the off state can still be under way when
    // the consent returns, and it must not undo the newer state.
    share = false;
    manager->syncConsent();
    share = true;
    manager->syncConsent();
    ASSERT_TRUE(runEventLoopUntil([&] { return source->isStarted(); }));
    // The clock now stands at 120 seconds past diagnosticsNow. This hang runs from 295 to 300,
    // after the renewed consent, and its length of 5 gives it a new identifier.
    source->deliver(hangAt(-300, 5));
    ASSERT_TRUE(runEventLoopUntil([&] { return rig.server.requests.size() == 2; }));
}
