// The sound performer on the real sound server, through the real player and media back end.
#include "actions/SoundActionPerformer.h"
#include "core/Interval.h"
#include "model/break/BreakAction.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakSoundAction.h"
#include "model/break/SoundAction.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/TimerFactory.h"
#include "platform/media/QtSoundPlayer.h"
#include "platform/media/e2e/DesktopSession.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/Printers.h"

#include <QByteArray>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

// The plug-in scanner that GStreamer runs when its registry is new, made to take `seconds` more: the
// media back end then loads as slowly as on a busy machine.
QString slowPluginScanner(const QString& folder, int seconds) {
    QString scanner;
    for (const char* path : {"/usr/lib/x86_64-linux-gnu/gstreamer1.0/gstreamer-1.0/gst-plugin-scanner",
                             "/usr/lib/aarch64-linux-gnu/gstreamer1.0/gstreamer-1.0/gst-plugin-scanner",
                             "/usr/libexec/gstreamer-1.0/gst-plugin-scanner"})
        if (QFileInfo::exists(QString::fromLatin1(path))) scanner = QString::fromLatin1(path);
    if (scanner.isEmpty()) return {};
    QFile script(folder + "/gst-plugin-scanner");
    if (!script.open(QIODevice::WriteOnly)) return {};
    script.write(QStringLiteral("#!/bin/sh\nsleep %1\nexec '%2' \"$@\"\n").arg(seconds).arg(scanner).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script.fileName();
}

}  // namespace

// Right after launch the first sound waits seconds for the media back end; the second sound of the
// break, asked for 2 s later, used to cut it off before it was ever heard. Under ctest this suite is a
// process of its own, so the back end is loaded here first.
TEST(SoundActionsEndToEnd, TwoSoundsAskedForTwoSecondsApartAtLaunchAreBothHeardToTheEnd) {
    DesktopSession session;
    if (const QString why = session.startSound(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    if (QStandardPaths::findExecutable("parecord").isEmpty()) GTEST_SKIP() << "parecord is not installed";
    QTemporaryDir dir;
    qputenv("GST_REGISTRY", (dir.path() + "/registry.bin").toLocal8Bit());
    const QString scanner = slowPluginScanner(dir.path(), 4);
    if (!scanner.isEmpty()) qputenv("GST_PLUGIN_SCANNER", scanner.toLocal8Bit());
    Break::SoundAction::setGroupFolderProvider([&]() -> std::optional<QString> { return dir.path(); });

    auto bridge = BreakBridge::makeBreak();
    std::vector<std::shared_ptr<BreakSoundAction>> actions;
    for (const char* id : {"first", "second"}) {
        auto action = BreakAction::make<BreakSoundAction>(bridge->document(), QString::fromLatin1(id),
                                                          std::make_shared<Interval>(0, Interval::Units::second), 1);
        action->setSource(20);
        action->setFilename(QString::fromLatin1(id) + ".wav");
        action->setVolume(1.0);
        const QString path = action->url()->toLocalFile();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(toneWav());
        file.close();
        actions.push_back(action);
    }

    LogCapture log;
    const auto queue = MainQueue::system();
    const auto center = std::make_shared<NotificationCenter>(queue);
    auto performer = std::make_shared<SoundActionPerformer>(std::make_shared<QtSoundPlayer>(), center,
                                                            TimerFactory::system(), queue, Clock::system());
    QStringList notices, timed;
    QElapsedTimer clock;
    clock.start();
    qint64 secondAskedAt = -1, secondStoppedAt = -1;
    auto started = center->addObserver(ActionPerformer::startedNotification, [&](const Notification& n) {
        notices << "started " + actionNoticeIdentifier(n);
        timed << QStringLiteral("%1 ms: %2").arg(clock.elapsed()).arg(notices.last());
    });
    auto stopped = center->addObserver(ActionPerformer::stoppedNotification, [&](const Notification& n) {
        const QString id = actionNoticeIdentifier(n);
        notices << "stopped " + id + (n.userInfo.value(actionFailedKey).toBool() ? " (failed)" : "");
        if (id == "second") secondStoppedAt = clock.elapsed();
        timed << QStringLiteral("%1 ms: %2").arg(clock.elapsed()).arg(notices.last());
    });

    SinkRecording recording;
    ASSERT_TRUE(recording.running());
    QTimer::singleShot(50, [&] { performer->performAction(actions[0]); });
    QTimer::singleShot(2050, [&] {
        secondAskedAt = clock.elapsed();
        performer->performAction(actions[1]);
    });
    ASSERT_TRUE(runEventLoopUntil([&] { return notices.size() >= 4; }, 60000)) << notices.join(", ").toStdString();
    // The sink monitor lags the player a little.
    runEventLoopUntil([] { return false; }, 500);
    const double heard = recording.audibleSeconds();

    EXPECT_EQ(notices, (QStringList{"started first", "started second", "stopped first", "stopped second"}))
        << log.lines().join('\n').toStdString();
    EXPECT_GE(secondStoppedAt - secondAskedAt, 400) << "the second sound played";
    EXPECT_GT(heard, 0.8) << "both half-second tones reached the sink; " << timed.join(", ").toStdString();
    EXPECT_LT(heard, 1.3);
    EXPECT_TRUE(log.errors().isEmpty()) << log.errors().join('\n').toStdString();
    EXPECT_FALSE(performer->playing());
    Break::SoundAction::setGroupFolderProvider(nullptr);
}

// Repeat plays the desktop's "bell" (a short Ogg sound) over and over until it is stopped: the
// player's own repeat fell silent after a few rounds, while the sound still counted as playing (so
// Stop Sound stayed enabled and the Actions page's preview stopped it instead of playing).
TEST(SoundActionsEndToEnd, ARepeatingBellSoundsUntilItIsStoppedInEveryRound) {
    DesktopSession session;
    if (const QString why = session.startSound(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    if (QStandardPaths::findExecutable("parecord").isEmpty()) GTEST_SKIP() << "parecord is not installed";
    const QString bell = QStringLiteral("freedesktop/stereo/bell.oga");
    if (!QFileInfo::exists("/usr/share/sounds/" + bell)) GTEST_SKIP() << "the desktop's sound theme has no bell";

    auto bridge = BreakBridge::makeBreak();
    auto action = BreakAction::make<BreakSoundAction>(bridge->document(), QStringLiteral("bell"),
                                                      std::make_shared<Interval>(0, Interval::Units::second), 1);
    action->setSource(30);
    action->setFilename(bell);
    action->setVolume(1.0);
    action->setLoops(true);

    LogCapture log;
    const auto queue = MainQueue::system();
    const auto center = std::make_shared<NotificationCenter>(queue);
    auto performer = std::make_shared<SoundActionPerformer>(std::make_shared<QtSoundPlayer>(), center,
                                                            TimerFactory::system(), queue, Clock::system());
    QStringList notices;
    auto started = center->addObserver(ActionPerformer::startedNotification,
                                       [&](const Notification& n) { notices << "started " + actionNoticeIdentifier(n); });
    auto stopped = center->addObserver(ActionPerformer::stoppedNotification,
                                       [&](const Notification& n) { notices << "stopped " + actionNoticeIdentifier(n); });
    // Whether each of the last seconds recorded held the bell (a fall into silence shows in any).
    const auto loudSeconds = [](const std::vector<qint16>& samples, int seconds) {
        QStringList each;
        for (int s = seconds; s >= 1; --s) {
            const size_t end = samples.size() - static_cast<size_t>(s - 1) * toneSampleRate;
            const size_t begin = end - toneSampleRate;
            int peak = 0;
            for (size_t i = begin; i < end; ++i) peak = std::max(peak, std::abs(int(samples[i])));
            each << (peak > 1000 ? QStringLiteral("heard") : QStringLiteral("silent"));
        }
        return each;
    };
    const QStringList heard{"heard", "heard", "heard", "heard"};
    for (int round = 1; round <= 3; ++round) {
        performer->performAction(action);
        // The first sound of the process waits for the media back end.
        ASSERT_TRUE(runEventLoopUntil([&] { return performer->playing(); }, 30000)) << "round " << round;
        SinkRecording recording;
        ASSERT_TRUE(recording.running());
        runEventLoopUntil([] { return false; }, 7000);
        EXPECT_TRUE(performer->playing()) << "round " << round;
        const std::vector<qint16> samples = recording.samples();
        ASSERT_GE(samples.size(), size_t(4 * toneSampleRate)) << "round " << round;
        EXPECT_EQ(loudSeconds(samples, 4), heard) << "round " << round << "\n" << log.lines().join('\n').toStdString();
    }
    performer->stop();
    EXPECT_FALSE(performer->playing());
    SinkRecording after;
    ASSERT_TRUE(after.running());
    runEventLoopUntil([] { return false; }, 2000);
    EXPECT_EQ(loudSeconds(after.samples(), 1), QStringList{"silent"}) << "stopped, it is not heard";
    // One action, started and ended once a round: a repeat is no new start.
    EXPECT_EQ(notices, (QStringList{"started bell", "stopped bell", "started bell", "stopped bell", "started bell",
                                    "stopped bell"}));
    EXPECT_TRUE(log.errors().isEmpty()) << log.errors().join('\n').toStdString();
}
