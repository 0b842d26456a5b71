#pragma once

#include "platform/testing/ChildProcess.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/PrivateBus.h"
#include "platform/testing/VirtualDisplay.h"

#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QString>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

// The sample rate of `toneWav`.
inline constexpr int toneSampleRate = 22050;

// Half a second of a 440 Hz tone as 16-bit mono WAV.
inline QByteArray toneWav() {
    const int samples = toneSampleRate / 2;
    QByteArray data;
    for (int i = 0; i < samples; ++i) {
        const qint16 value = static_cast<qint16>(8000 * std::sin(2 * std::numbers::pi * 440 * i / toneSampleRate));
        data.append(reinterpret_cast<const char*>(&value), 2);
    }
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + data.size());
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(toneSampleRate) << quint32(toneSampleRate * 2)
        << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(data.size());
    out.writeRawData(data.constData(), data.size());
    return wav;
}

// What reaches the test sink, as raw 16-bit mono samples, kept in a file as it comes.
class SinkRecording {
public:
    // A short latency: with the default one the monitor drops samples on a busy machine.
    SinkRecording()
        : path_(folder_.filePath(QStringLiteral("sink.raw"))),
          process_(QStringLiteral("parecord"),
                   {"--raw", "--format=s16le", "--channels=1", "--latency-msec=20",
                    QStringLiteral("--rate=%1").arg(toneSampleRate), "-d", "test_sink.monitor", path_},
                   lumivex::testkit::ChildProcess::Output::discard) {}
    bool running() { return process_.running(); }
    void stop() { process_.stop(5000); }
    // Seconds of sound louder than quiet.
    double audibleSeconds() {
        qint64 loud = 0;
        for (const qint16 sample : samples())
            if (std::abs(sample) > 2000) ++loud;
        // A sine is above a quarter of its peak most of the time; count a whole period as heard.
        return static_cast<double>(loud) / toneSampleRate / 0.84;
    }
    // Everything recorded, at toneSampleRate; ends the recording.
    std::vector<qint16> samples() {
        stop();
        QFile file(path_);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        std::vector<qint16> all;
        all.reserve(static_cast<size_t>(bytes.size() / 2));
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            all.push_back(static_cast<qint16>(static_cast<quint8>(bytes[i]) | (static_cast<quint8>(bytes[i + 1]) << 8)));
        return all;
    }

private:
    QTemporaryDir folder_;
    QString path_;
    lumivex::testkit::ChildProcess process_;
};

// Starts the desktop services an end-to-end test needs, in the test's own runtime folder, and
// stops them again (in reverse order) when it goes away. A service that cannot start gives the
// reason, so the test can skip.
class DesktopSession {
public:
    ~DesktopSession() {
        qunsetenv("SPEECHD_ADDRESS");
        for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) (*it)->stop();
    }

    QString runtime() const { return QString::fromLocal8Bit(std::getenv("XDG_RUNTIME_DIR")); }

    // PulseAudio with one null sink "test_sink".
    QString startSound() {
        if (QStandardPaths::findExecutable("pulseaudio").isEmpty()) return "pulseaudio is not installed";
        sound_ = start("pulseaudio", {"--daemonize=no", "-n", "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
                             "--log-target=stderr", "--load=module-native-protocol-unix auth-anonymous=1",
                                      "--load=module-null-sink sink_name=test_sink sink_properties=device.description=TestSink"});
        if (!waitFor([] { return run("pactl", {"info"}) == 0; })) return "pulseaudio did not start";
        return {};
    }

    // Ends the sound server as a user's restart of it does, and starts it again; clients with a
    // connection to the old one keep it, broken.
    QString restartSound() {
        if (sound_) sound_->stop();
        return startSound();
    }

    // speech-dispatcher in the foreground on its default socket, with the system's configuration.
    QString startSpeech() {
        if (QStandardPaths::findExecutable("speech-dispatcher").isEmpty()) return "speech-dispatcher is not installed";
        const QString folder = runtime() + "/speech-dispatcher";
        QDir().mkpath(folder);
        QFile::remove(folder + "/speechd.sock");
        // Its pid file beside the socket, not at "pid": a server started by a client keeps a folder there.
        speech_ = start("speech-dispatcher", {"-s", "-t", "0", "-C", "/etc/speech-dispatcher", "-c", "unix_socket", "-S",
                                              folder + "/speechd.sock", "-P", folder + "/test.pid"});
        // The server opens its socket only once its modules have listed their voices, several
        // seconds on a cold or busy machine.
        if (!waitFor([folder] { return QFile::exists(folder + "/speechd.sock"); }, 60000))
            return "speech-dispatcher did not start";
        // The client library finds the default socket from the runtime folder as GLib first read it
        // in this process, which a later test's own folder does not change: name it outright.
        qputenv("SPEECHD_ADDRESS", ("unix_socket:" + folder + "/speechd.sock").toUtf8());
        return {};
    }
    // Kills the speech server as a crash would; its socket file stays.
    void killSpeech() {
        if (!speech_) return;
        speech_->kill();
    }
    // Ends the speech servers of this runtime folder that no test started (one a client started).
    void killOtherSpeechServers() {
        const QByteArray mine = "XDG_RUNTIME_DIR=" + runtime().toLocal8Bit();
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (!number || (speech_ && pid == speech_->processId())) continue;
            QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
            QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
            if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "speech-dispatch") continue;
            if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(mine)) ::kill(pid_t(pid), SIGKILL);
        }
    }
    // Clients may not start a server of their own: one killed stays gone until startSpeech.
    static void disableSpeechAutospawn() {
        const QString folder = QString::fromLocal8Bit(std::getenv("XDG_CONFIG_HOME")) + "/speech-dispatcher";
        QDir().mkpath(folder);
        QFile file(folder + "/speechd.conf");
        if (file.open(QIODevice::WriteOnly)) file.write("DisableAutoSpawn\n");
    }

    // Xvfb, a private session bus without service activation, and dunst on both.
    QString startNotifications() {
        for (const char* tool : {"dunst", "dunstctl"})
            if (QStandardPaths::findExecutable(tool).isEmpty()) return QString("%1 is not installed").arg(tool);
        display_ = std::make_unique<lumivex::testkit::VirtualDisplay>();
        if (display_->display().isEmpty()) return display_->failure();
        qputenv("DISPLAY", display_->display());
        bus_ = std::make_unique<lumivex::testkit::PrivateBus>();
        if (bus_->address().isEmpty()) return bus_->failure();
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().toUtf8());
        start("dunst", {});
        if (!waitFor([] { return run("dunstctl", {"count", "displayed"}) == 0; })) return "dunst did not start";
        return {};
    }

    // The process of the bus startNotifications made, for a test that stops it.
    qint64 busProcessId() const { return bus_ ? bus_->processId() : 0; }

    static int run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
        return lumivex::testkit::ChildProcess::run(program, arguments, output);
    }

private:
    lumivex::testkit::ChildProcess* start(const QString& program, const QStringList& arguments) {
        processes_.push_back(std::make_unique<lumivex::testkit::ChildProcess>(
            program, arguments, lumivex::testkit::ChildProcess::Output::discard));
        return processes_.back().get();
    }
    static bool waitFor(const std::function<bool()>& ready, int milliseconds = 10000) {
        return lumivex::testkit::runEventLoopUntil(ready, milliseconds);
    }

    // Declared before the processes: the display and the bus stop after dunst.
    std::unique_ptr<lumivex::testkit::VirtualDisplay> display_;
    std::unique_ptr<lumivex::testkit::PrivateBus> bus_;
    std::vector<std::unique_ptr<lumivex::testkit::ChildProcess>> processes_;
    lumivex::testkit::ChildProcess* speech_ = nullptr;
    lumivex::testkit::ChildProcess* sound_ = nullptr;
};
