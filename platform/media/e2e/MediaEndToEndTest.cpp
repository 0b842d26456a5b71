// The real desktop facilities, each started by the test itself.
#include "platform/media/e2e/DesktopSession.h"
#include "platform/media/DBusUserNotifications.h"
#include "platform/media/PulseOutputVolume.h"
#include "platform/media/QtSoundPlayer.h"
#include "platform/media/QtSpeechSynthesizer.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QXmlStreamReader>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <cmath>
#include <csignal>
#include <numbers>

#include <gtest/gtest.h>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

// Milliseconds this thread has spent runnable but waiting for a CPU, kept off it by other work
// (the kernel's run-queue wait, /proc/thread-self/schedstat).
qint64 runQueueWaitMs() {
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    return fields.size() >= 2 ? fields[1].toLongLong() / 1000000 : 0;
}

// The worst stall of the main thread's event loop since it was made: the longest gap between the
// ticks of a 10 ms timer, less the time the thread waited for a CPU in that gap. A busy machine
// makes the thread wait for a CPU; the program standing still (waiting on something, or working
// long on the main thread) is what is left.
class LoopWatch {
public:
    LoopWatch() {
        clock_.start();
        lastWait_ = runQueueWaitMs();
        tick_.setInterval(10);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            const qint64 wait = runQueueWaitMs();
            const qint64 stall = (now - last_) - (wait - lastWait_);
            if (stall > worst_) {
                worst_ = stall;
                worstAt_ = now;
            }
            last_ = now;
            lastWait_ = wait;
        });
        tick_.start();
    }
    qint64 worst() const { return worst_; }
    qint64 worstAt() const { return worstAt_; }

private:
    QElapsedTimer clock_;
    QTimer tick_;
    qint64 last_ = 0, lastWait_ = 0, worst_ = 0, worstAt_ = 0;
};

double pactlVolume() {
    QByteArray out;
    DesktopSession::run("pactl", {"get-sink-volume", "test_sink"}, &out);
    const qsizetype percent = out.indexOf('%');
    if (percent < 0) return -1;
    qsizetype start = percent;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(out[start - 1]))) --start;
    return out.mid(start, percent - start).toDouble() / 100.0;
}

}  // namespace

TEST(MediaEndToEnd, OutputVolumeChangesTheSinkAndRestoresIt) {
    DesktopSession session;
    if (const QString why = session.startSound(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    PulseOutputVolume volume;
    const auto original = volume.currentSnapshot();
    ASSERT_TRUE(original);
    EXPECT_EQ(original->uid, "test_sink");
    auto lowered = *original;
    for (auto& [element, value] : lowered.volumes) value = 0.42f;
    lowered.mutes[0] = true;
    ASSERT_TRUE(volume.apply(lowered));
    EXPECT_NEAR(pactlVolume(), 0.42, 0.01);
    QByteArray mute;
    DesktopSession::run("pactl", {"get-sink-mute", "test_sink"}, &mute);
    EXPECT_TRUE(mute.contains("yes"));
    ASSERT_TRUE(volume.apply(*original));
    EXPECT_NEAR(pactlVolume(), 1.0, 0.01);
    auto otherDevice = *original;
    otherDevice.uid = "another_sink";
    EXPECT_FALSE(volume.apply(otherDevice));
}

TEST(MediaEndToEnd, ASoundPlaysToTheEnd) {
    DesktopSession session;
    if (const QString why = session.startSound(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    QTemporaryDir dir;
    QFile file(dir.path() + "/tone.wav");
    file.open(QIODevice::WriteOnly);
    file.write(toneWav());
    file.close();
    ASSERT_TRUE(PulseOutputVolume::serverReachable());
    QtSoundPlayer player;
    auto sound = player.soundWithContentsOfFile(file.fileName(), 0.5, false);
    ASSERT_TRUE(sound);
    bool finished = false;
    sound->onFinished = [&] { finished = true; };
    // Stopped before it could start: nothing is told, and it plays when asked again.
    sound->setVolume(0.25);
    ASSERT_TRUE(sound->play());
    sound->stop();
    EXPECT_FALSE(sound->isPlaying());
    EXPECT_DOUBLE_EQ(sound->volume(), 0.25);
    ASSERT_TRUE(sound->play());
    EXPECT_TRUE(sound->isPlaying());
    // It begins once the player plays it out, told before its end.
    EXPECT_FALSE(sound->hasBegun()) << "the sound server is still being asked";
    bool begunBeforeTheEnd = false;
    sound->onBegan = [&] { begunBeforeTheEnd = !finished && sound->hasBegun(); };
    EXPECT_TRUE(runEventLoopUntil([&] { return finished; }, 15000));
    EXPECT_TRUE(begunBeforeTheEnd);
    EXPECT_FALSE(sound->hasBegun());
    EXPECT_FALSE(sound->isPlaying());
    EXPECT_EQ(sound->failure(), QString());
    EXPECT_DOUBLE_EQ(sound->volume(), 0.25);
    EXPECT_FALSE(player.soundWithContentsOfFile(dir.path() + "/missing.wav", 1, false));

    // A looping sound goes on past its end until stopped.
    auto looping = player.soundWithContentsOfFile(file.fileName(), 0.5, true);
    bool loopFinished = false;
    looping->onFinished = [&] { loopFinished = true; };
    ASSERT_TRUE(looping->play());
    EXPECT_FALSE(runEventLoopUntil([&] { return loopFinished; }, 2000));
    EXPECT_TRUE(looping->isPlaying());
    looping->stop();
    EXPECT_FALSE(looping->isPlaying());

    // Files that play nothing end as failures, never as sounds played: bytes no decoder takes, and a
    // sound cut short in its header.
    const struct {
        const char* what;
        QByteArray bytes;
    } undecodable[] = {{"random bytes", QByteArray(4096, 'x')}, {"a truncated header", toneWav().left(30)}};
    for (const auto& c : undecodable) {
        SCOPED_TRACE(c.what);
        QFile junk(dir.path() + "/junk.wav");
        junk.open(QIODevice::WriteOnly | QIODevice::Truncate);
        junk.write(c.bytes);
        junk.close();
        auto bad = player.soundWithContentsOfFile(junk.fileName(), 1, false);
        ASSERT_TRUE(bad);
        bool badFinished = false;
        bad->onFinished = [&] { badFinished = true; };
        ASSERT_TRUE(bad->play());
        EXPECT_TRUE(runEventLoopUntil([&] { return badFinished; }, 15000));
        EXPECT_FALSE(bad->isPlaying());
        EXPECT_NE(bad->failure(), QString());
    }
}

// The first sound of a new home loads Qt's media back end, and GStreamer scans its plug-ins in a
// helper program (the test's own cache folder is new): the main loop must answer throughout, as the
// sound is made and plays to its end. Under ctest each test is a process of its own, so the back end
// is loaded here first.
TEST(MediaEndToEnd, TheMainThreadAnswersWhileTheFirstSoundLoadsAndPlays) {
    DesktopSession session;
    if (const QString why = session.startSound(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    QTemporaryDir dir;
    qputenv("GST_REGISTRY", (dir.path() + "/registry.bin").toLocal8Bit());
    QFile file(dir.path() + "/tone.wav");
    file.open(QIODevice::WriteOnly);
    file.write(toneWav());
    file.close();
    LoopWatch watch;
    QtSoundPlayer player;
    std::shared_ptr<Sound> sound;
    bool finished = false;
    QTimer::singleShot(50, [&] {
        sound = player.soundWithContentsOfFile(file.fileName(), 0.5, false);
        ASSERT_TRUE(sound);
        sound->onFinished = [&] { finished = true; };
        EXPECT_TRUE(sound->play());
    });
    ASSERT_TRUE(runEventLoopUntil([&] { return finished; }, 30000));
    EXPECT_EQ(sound->failure(), QString());
    EXPECT_LT(watch.worst(), 250) << "the main loop stood still for " << watch.worst() << " ms, until "
                                  << watch.worstAt() << " ms";
}

TEST(MediaEndToEnd, SpeechDispatcherSpeaksAnUtterance) {
    DesktopSession session;
    if (const QString why = session.startSound(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    if (const QString why = session.startSpeech(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    QtSpeechSynthesizer speech(QStringLiteral("speechd"));
    ASSERT_TRUE(runEventLoopUntil([&] { return speech.isReady(); }, 120000));
    if (!speech.isAvailable()) GTEST_SKIP() << "no speech-dispatcher engine: " << speech.errorString().toStdString();
    const auto voices = speech.voices();
    ASSERT_FALSE(voices.isEmpty());
    // Under LANG=C the engine files the voices of tags Qt cannot read under "C", whose tag is "en".
    for (const SpeechVoice& each : voices) {
        if (!each.language.isEmpty() && QLocale(each.language).language() == QLocale::English) {
            EXPECT_TRUE(each.name.startsWith(QLatin1String("English"))) << each.name.toStdString();
        }
    }
    const auto voice = speech.defaultVoice(QStringLiteral("en-US"));
    ASSERT_TRUE(voice);
    EXPECT_TRUE(voice->language.startsWith("en"));
    // The server's own tags keep the region that Qt reads as the United States for every English
    // voice: the American voice, not the Caribbean one listed first.
    EXPECT_EQ(SpeechVoice::regionOf(voice->language), "US") << voice->name.toStdString() << " " << voice->language.toStdString();
    // Not one of espeak's variants ("English (America)+Max"), which the engine lists beside each voice.
    EXPECT_FALSE(voice->isVariant);
    EXPECT_FALSE(voice->name.contains(QLatin1Char('+'))) << voice->name.toStdString();
    bool finished = false;
    speech.onFinished = [&] { finished = true; };
    ASSERT_TRUE(speech.speak({QStringLiteral("Time for a short break."), voice, 0.3, 1.2, 0.8}));
    // Begun once the engine has taken it up, before its end.
    EXPECT_TRUE(runEventLoopUntil([&] { return speech.hasBegun() || finished; }, 20000));
    EXPECT_TRUE(speech.hasBegun());
    EXPECT_TRUE(runEventLoopUntil([&] { return finished; }, 20000));
    EXPECT_FALSE(speech.hasBegun());
    EXPECT_FALSE(speech.isSpeaking());
    EXPECT_EQ(speech.errorString(), QString());
}

// The voice a new Speak Text action takes (the desktop's language, as the speech performer asks for
// it) on the real engine, whose own default under en_US is the Caribbean voice that Qt files there.
// Run under LANG=C.UTF-8, en_US.UTF-8 and en_GB.UTF-8 (CMakeLists.txt).
TEST(MediaEndToEnd, TheDesktopsLanguageTakesTheVoiceOfItsCountry) {
    const QLocale desktop;
    const QString wanted = desktop.name() == QLatin1String("en_GB") ? QStringLiteral("English (Great Britain)")
                                                                     : QStringLiteral("English (America)");
    if (desktop.language() != QLocale::C && desktop.language() != QLocale::English)
        GTEST_SKIP() << "no expectation for " << desktop.name().toStdString();
    DesktopSession session;
    if (const QString why = session.startSound(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    if (const QString why = session.startSpeech(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    QtSpeechSynthesizer speech(QStringLiteral("speechd"));
    ASSERT_TRUE(runEventLoopUntil([&] { return speech.isReady(); }, 120000));
    if (!speech.isAvailable()) GTEST_SKIP() << "no speech-dispatcher engine: " << speech.errorString().toStdString();
    // As the performer asks: the C locale's text is English.
    const QString language = desktop.language() == QLocale::C ? QStringLiteral("en") : desktop.bcp47Name();
    const auto voice = speech.defaultVoice(language);
    ASSERT_TRUE(voice);
    EXPECT_EQ(voice->name, wanted) << "under " << desktop.name().toStdString() << ", " << voice->identifier.toStdString();
}

// The engine lists a thousand voices as it opens, and each utterance asks the sound and speech
// servers first: none of it may hold up the main thread, whose loop a 10 ms timer measures here.
// An utterance asked for at once is spoken once the engine is open.
TEST(MediaEndToEnd, TheMainThreadAnswersWhileTheEngineOpensAndSpeaks) {
    DesktopSession session;
    if (const QString why = session.startSound(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    if (const QString why = session.startSpeech(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    LoopWatch watch;
    std::unique_ptr<QtSpeechSynthesizer> speech;
    bool finished = false;
    QTimer::singleShot(50, [&] {
        speech = std::make_unique<QtSpeechSynthesizer>(QStringLiteral("speechd"));
        speech->onFinished = [&] { finished = true; };
        EXPECT_TRUE(speech->voices().isEmpty() || speech->isReady());
        EXPECT_TRUE(speech->speak({QStringLiteral("Break."), std::nullopt, 0.5, 1.0, 1.0}));
        EXPECT_TRUE(speech->isSpeaking());
        EXPECT_FALSE(speech->hasBegun()) << "the engine is still opening";
    });
    ASSERT_TRUE(runEventLoopUntil([&] { return finished; }, 120000));
    EXPECT_EQ(speech->errorString(), QString());
    EXPECT_TRUE(speech->isReady());
    EXPECT_FALSE(speech->voices().isEmpty());
    // A second utterance on the open engine, and the voices asked for again.
    finished = false;
    ASSERT_TRUE(speech->speak({QStringLiteral("Again."), speech->defaultVoice({}), 0.5, 1.0, 1.0}));
    ASSERT_TRUE(runEventLoopUntil([&] { return finished; }, 20000));
    EXPECT_LT(watch.worst(), 250) << "the main loop stood still for " << watch.worst() << " ms, until "
                                  << watch.worstAt() << " ms";
}

TEST(MediaEndToEnd, AKilledSpeechServerCostsOneUtteranceAndOneStartedAgainSpeaks) {
    DesktopSession session;
    DesktopSession::disableSpeechAutospawn();
    if (const QString why = session.startSound(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    if (const QString why = session.startSpeech(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    QtSpeechSynthesizer speech(QStringLiteral("speechd"));
    ASSERT_TRUE(runEventLoopUntil([&] { return speech.isReady(); }, 120000));
    if (!speech.isAvailable()) GTEST_SKIP() << "no speech-dispatcher engine: " << speech.errorString().toStdString();
    bool finished = false;
    speech.onFinished = [&] { finished = true; };
    const SpeechUtterance utterance{QStringLiteral("Break."), speech.defaultVoice(QStringLiteral("en-US")), 0.5, 1.0, 1.0};
    ASSERT_TRUE(speech.speak(utterance));
    ASSERT_TRUE(runEventLoopUntil([&] { return finished; }, 20000));
    EXPECT_EQ(speech.errorString(), QString());

    // The engine's connection is broken now; libspeechd crashed on the next setting sent over it.
    session.killSpeech();
    EXPECT_FALSE(speech.isAvailable());
    for (int attempt = 0; attempt < 2; ++attempt) {
        finished = false;
        ASSERT_TRUE(speech.speak(utterance)) << attempt;
        ASSERT_TRUE(runEventLoopUntil([&] { return finished; }, 20000)) << attempt;
        EXPECT_FALSE(speech.errorString().isEmpty()) << attempt;
        EXPECT_FALSE(speech.isSpeaking());
    }

    ASSERT_EQ(session.startSpeech(), QString());
    finished = false;
    ASSERT_TRUE(speech.speak(utterance)) << speech.errorString().toStdString();
    EXPECT_TRUE(runEventLoopUntil([&] { return finished; }, 20000));
    EXPECT_EQ(speech.errorString(), QString());
    EXPECT_TRUE(speech.isAvailable());
}

// A server killed while nothing is spoken is found gone only by the next utterance. Started again
// (after a short or a long absence), its first utterance is spoken on the sink and ends without a
// failure: the engine is set aside and opened again for it.
TEST(MediaEndToEnd, TheFirstUtteranceAfterTheSpeechServerCameBackIsHeard) {
    DesktopSession session;
    DesktopSession::disableSpeechAutospawn();
    if (const QString why = session.startSound(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    if (QStandardPaths::findExecutable("parecord").isEmpty()) GTEST_SKIP() << "parecord is not installed";
    if (const QString why = session.startSpeech(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    QtSpeechSynthesizer speech(QStringLiteral("speechd"));
    ASSERT_TRUE(runEventLoopUntil([&] { return speech.isReady(); }, 120000));
    if (!speech.isAvailable()) GTEST_SKIP() << "no speech-dispatcher engine: " << speech.errorString().toStdString();
    bool finished = false;
    speech.onFinished = [&] { finished = true; };
    const SpeechUtterance utterance{QStringLiteral("Time for a short break."), speech.defaultVoice(QStringLiteral("en-US")),
                                    0.5, 1.0, 1.0};
    ASSERT_TRUE(speech.speak(utterance));
    ASSERT_TRUE(runEventLoopUntil([&] { return finished; }, 20000));
    ASSERT_EQ(speech.errorString(), QString());

    for (const int absentMs : {200, 6000}) {
        SCOPED_TRACE(absentMs);
        session.killSpeech();
        runEventLoopUntil([] { return false; }, absentMs);
        ASSERT_EQ(session.startSpeech(), QString());
        runEventLoopUntil([] { return false; }, 1000);
        SinkRecording sink;
        ASSERT_TRUE(runEventLoopUntil([&] { return sink.running(); }, 5000));
        finished = false;
        ASSERT_TRUE(speech.speak(utterance));
        ASSERT_TRUE(runEventLoopUntil([&] { return finished; }, 30000));
        EXPECT_EQ(speech.errorString(), QString());
        // The server plays out what it was given a little after it says it is done.
        runEventLoopUntil([] { return false; }, 1000);
        EXPECT_GT(sink.audibleSeconds(), 0.1);
        EXPECT_TRUE(speech.isAvailable());
    }
}

// A server killed while nothing is spoken, where clients may start one (as by default): the next
// utterance starts a server and is spoken on the sink, and the main loop answers throughout (the
// server is started without a copy of the program being made).
TEST(MediaEndToEnd, AKilledSpeechServerIsStartedAgainForTheNextUtterance) {
    DesktopSession session;
    if (const QString why = session.startSound(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    if (QStandardPaths::findExecutable("parecord").isEmpty()) GTEST_SKIP() << "parecord is not installed";
    if (const QString why = session.startSpeech(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    // Whatever happens below, the server this test had started goes with it.
    const std::shared_ptr<void> cleanUp(nullptr, [&session](void*) { session.killOtherSpeechServers(); });
    QtSpeechSynthesizer speech(QStringLiteral("speechd"));
    ASSERT_TRUE(runEventLoopUntil([&] { return speech.isReady(); }, 120000));
    if (!speech.isAvailable()) GTEST_SKIP() << "no speech-dispatcher engine: " << speech.errorString().toStdString();
    bool finished = false;
    speech.onFinished = [&] { finished = true; };
    const SpeechUtterance utterance{QStringLiteral("Time for a short break."), speech.defaultVoice(QStringLiteral("en-US")),
                                    0.5, 1.0, 1.0};
    session.killSpeech();
    runEventLoopUntil([] { return false; }, 500);
    SinkRecording sink;
    ASSERT_TRUE(runEventLoopUntil([&] { return sink.running(); }, 5000));
    LoopWatch watch;
    ASSERT_TRUE(speech.speak(utterance));
    ASSERT_TRUE(runEventLoopUntil([&] { return finished; }, 60000));
    EXPECT_EQ(speech.errorString(), QString());
    runEventLoopUntil([] { return false; }, 1000);
    EXPECT_GT(sink.audibleSeconds(), 0.1);
    // Waiting for the server to start takes seconds. On two busy cores the main loop has been seen
    // standing still for some hundreds of milliseconds while the engine's thread opened again, not
    // counted as waiting for a CPU (a lock the other thread held while it waited for one).
    EXPECT_LT(watch.worst(), 1000) << "the main loop stood still for " << watch.worst() << " ms, until " << watch.worstAt() << " ms";
}

// The sound server restarted while the speech server keeps running, as a user restarts it: the
// speech server's stream is on the old one, and it aborts at its next utterance before a sound of it
// is played. That utterance is heard all the same, from a server started again, and ends without a
// failure; so is the next.
TEST(MediaEndToEnd, AnUtteranceAfterTheSoundServerRestartedIsHeard) {
    DesktopSession session;
    if (const QString why = session.startSound(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    if (QStandardPaths::findExecutable("parecord").isEmpty()) GTEST_SKIP() << "parecord is not installed";
    if (const QString why = session.startSpeech(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    const std::shared_ptr<void> cleanUp(nullptr, [&session](void*) { session.killOtherSpeechServers(); });
    QtSpeechSynthesizer speech(QStringLiteral("speechd"));
    ASSERT_TRUE(runEventLoopUntil([&] { return speech.isReady(); }, 120000));
    if (!speech.isAvailable()) GTEST_SKIP() << "no speech-dispatcher engine: " << speech.errorString().toStdString();
    bool finished = false;
    speech.onFinished = [&] { finished = true; };
    const SpeechUtterance utterance{QStringLiteral("Time for a short break."), speech.defaultVoice(QStringLiteral("en-US")),
                                    0.5, 1.0, 1.0};
    ASSERT_TRUE(speech.speak(utterance));
    ASSERT_TRUE(runEventLoopUntil([&] { return finished; }, 20000));
    ASSERT_EQ(speech.errorString(), QString());

    ASSERT_EQ(session.restartSound(), QString());
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        SinkRecording sink;
        ASSERT_TRUE(runEventLoopUntil([&] { return sink.running(); }, 5000));
        finished = false;
        ASSERT_TRUE(speech.speak(utterance));
        ASSERT_TRUE(runEventLoopUntil([&] { return finished; }, 120000)) << "neither spoken nor failed";
        EXPECT_EQ(speech.errorString(), QString());
        runEventLoopUntil([] { return false; }, 1000);
        EXPECT_GT(sink.audibleSeconds(), 0.1);
    }
}

TEST(MediaEndToEnd, ANotificationReachesTheServer) {
    DesktopSession session;
    if (const QString why = session.startNotifications(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    DBusUserNotifications notifications(QDBusConnection::sessionBus(), QStringLiteral("lumivex-test"));
    std::optional<std::optional<QString>> result;
    notifications.add({"id", "Time for a break", "Stand up and stretch", UserNotificationRequest::Sound::none},
                      [&](std::optional<QString> error) { result = error; });
    ASSERT_TRUE(runEventLoopUntil([&] { return result.has_value(); }, 10000));
    EXPECT_FALSE(*result) << result->value_or("").toStdString();
    QByteArray count;
    DesktopSession::run("dunstctl", {"count", "displayed"}, &count);
    EXPECT_EQ(count.trimmed(), "1");
    DesktopSession::run("dunstctl", {"close"});
    QByteArray history;
    DesktopSession::run("dunstctl", {"history"}, &history);
    EXPECT_TRUE(history.contains("Stand up and stretch"));
    EXPECT_TRUE(history.contains("lumivex-test"));
}

// dunst reads the body as markup. What it shows is its formatted message ("<b>summary</b>" and the
// body on the next line) with the markup taken out; text it cannot parse loses its tags instead.
TEST(MediaEndToEnd, ANotificationShowsItsTextAsTyped) {
    DesktopSession session;
    if (const QString why = session.startNotifications(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    // A connection of its own to this test's bus: Qt keeps the process's first session bus.
    const QDBusConnection connection =
        QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("as-typed-test"));
    ASSERT_TRUE(connection.isConnected());
    DBusUserNotifications notifications(connection, QStringLiteral("lumivex-test"));
    const QStringList bodies{QStringLiteral("Tom & Jerry <b>BOLD</b> 5 < 6"), QStringLiteral("say \"hi\" &amp; 'bye' > 2"),
                             QString()};
    const QString title = QStringLiteral("Break & <i>rest</i>");
    for (const QString& body : bodies) {
        std::optional<std::optional<QString>> result;
        notifications.add({"id", title, body, UserNotificationRequest::Sound::none},
                          [&](std::optional<QString> error) { result = error; });
        ASSERT_TRUE(runEventLoopUntil([&] { return result.has_value(); }, 10000));
        EXPECT_FALSE(*result) << result->value_or("").toStdString();
    }
    DesktopSession::run("dunstctl", {"close-all"});
    QByteArray history;
    DesktopSession::run("dunstctl", {"history"}, &history);
    const QJsonArray shown = QJsonDocument::fromJson(history)["data"][0].toArray();
    ASSERT_EQ(shown.size(), bodies.size()) << history.toStdString();
    // Newest first.
    for (qsizetype i = 0; i < bodies.size(); ++i) {
        const QString message = shown[bodies.size() - 1 - i][QStringLiteral("message")][QStringLiteral("data")].toString();
        QXmlStreamReader markup(QStringLiteral("<markup>%1</markup>").arg(message));
        QString text;
        while (!markup.atEnd())
            if (markup.readNext() == QXmlStreamReader::Characters) text += markup.text();
        EXPECT_FALSE(markup.hasError()) << markup.errorString().toStdString() << " in " << message.toStdString();
        // dunst leaves out the line of an empty body.
        const QString typed = bodies[i].isEmpty() ? title : title + QLatin1Char('\n') + bodies[i];
        EXPECT_EQ(text.toStdString(), typed.toStdString()) << message.toStdString();
    }
}

// A bus that hangs holds every call until it goes on. A notification withdrawn meanwhile (its break
// ended) is never shown, not even for a moment; one that is not is shown once the bus goes on.
TEST(MediaEndToEnd, ANotificationWithdrawnWhileTheBusHangsIsNeverShown) {
    DesktopSession session;
    if (const QString why = session.startNotifications(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    // A connection of its own to this test's bus (Qt keeps the process's first session bus), made
    // while the bus answers.
    const QDBusConnection connection =
        QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("withdraw-test"));
    ASSERT_TRUE(connection.isConnected());
    DBusUserNotifications notifications(connection, QStringLiteral("lumivex-test"));
    const qint64 bus = session.busProcessId();
    ASSERT_GT(bus, 0);
    // Whatever happens below, the bus goes on before the session stops it.
    const std::shared_ptr<void> goOn(nullptr, [bus](void*) { ::kill(pid_t(bus), SIGCONT); });
    ASSERT_EQ(::kill(pid_t(bus), SIGSTOP), 0);
    std::optional<std::optional<QString>> kept, dropped;
    notifications.add({"kept", "Kept", "Shown once the bus goes on", UserNotificationRequest::Sound::none},
                      [&](std::optional<QString> error) { kept = error; });
    notifications.add({"dropped", "Dropped", "Its break has ended", UserNotificationRequest::Sound::none},
                      [&](std::optional<QString> error) { dropped = error; });
    runEventLoopUntil([] { return false; }, 300);
    EXPECT_FALSE(kept || dropped) << "the bus is stopped";
    EXPECT_TRUE(notifications.withdraw(QStringLiteral("dropped")));
    EXPECT_FALSE(notifications.withdraw(QStringLiteral("dropped"))) << "withdrawn once";
    ASSERT_EQ(::kill(pid_t(bus), SIGCONT), 0);
    ASSERT_TRUE(runEventLoopUntil([&] { return kept.has_value(); }, 10000));
    EXPECT_FALSE(*kept) << kept->value_or("").toStdString();
    EXPECT_FALSE(notifications.withdraw(QStringLiteral("kept"))) << "shown already";
    runEventLoopUntil([] { return false; }, 1000);
    EXPECT_FALSE(dropped) << "a withdrawn notification's completion is never called";
    QByteArray count;
    DesktopSession::run("dunstctl", {"count", "displayed"}, &count);
    EXPECT_EQ(count.trimmed(), "1");
    DesktopSession::run("dunstctl", {"close-all"});
    QByteArray history;
    DesktopSession::run("dunstctl", {"history"}, &history);
    EXPECT_TRUE(history.contains("Shown once the bus goes on"));
    EXPECT_FALSE(history.contains("Its break has ended")) << "shown after its break";
}

TEST(MediaEndToEnd, NotificationsWithoutABusFailWithAReason) {
    DBusUserNotifications notifications(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"), "none"));
    std::optional<std::optional<QString>> result;
    notifications.add({"id", "t", "b", UserNotificationRequest::Sound::none}, [&](std::optional<QString> e) { result = e; });
    ASSERT_TRUE(runEventLoopUntil([&] { return result.has_value(); }, 5000));
    EXPECT_TRUE(result->has_value());
}
