#pragma once

#include "platform/testing/EventLoop.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <cstdlib>
#include <memory>
#include <vector>

// Starts the desktop services an end-to-end test needs, in the test's own runtime folder, and
// stops them again (in reverse order) when it goes away. A service that cannot start gives the
// reason, so the test can skip.
class DesktopSession {
public:
    ~DesktopSession() {
        for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) {
            (*it)->terminate();
            if (!(*it)->waitForFinished(3000)) {
                (*it)->kill();
                (*it)->waitForFinished(3000);
            }
        }
    }

    QString runtime() const { return QString::fromLocal8Bit(std::getenv("XDG_RUNTIME_DIR")); }

    // PulseAudio with one null sink "test_sink".
    QString startSound() {
        if (QStandardPaths::findExecutable("pulseaudio").isEmpty()) return "pulseaudio is not installed";
        start("pulseaudio", {"--daemonize=no", "-n", "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
                             "--log-target=stderr", "--load=module-native-protocol-unix auth-anonymous=1",
                             "--load=module-null-sink sink_name=test_sink sink_properties=device.description=TestSink"});
        if (!waitFor([] { return run("pactl", {"info"}) == 0; })) return "pulseaudio did not start";
        return {};
    }

    // speech-dispatcher in the foreground on its default socket.
    QString startSpeech() {
        if (QStandardPaths::findExecutable("speech-dispatcher").isEmpty()) return "speech-dispatcher is not installed";
        const QString folder = runtime() + "/speech-dispatcher";
        QDir().mkpath(folder);
        start("speech-dispatcher", {"-s", "-t", "0", "-c", "unix_socket", "-S", folder + "/speechd.sock", "-P", folder + "/pid"});
        if (!waitFor([folder] { return QFile::exists(folder + "/speechd.sock"); })) return "speech-dispatcher did not start";
        return {};
    }

    // Xvfb, a private session bus without service activation, and dunst on both.
    QString startNotifications() {
        for (const char* tool : {"Xvfb", "dbus-daemon", "dunst", "dunstctl"})
            if (QStandardPaths::findExecutable(tool).isEmpty()) return QString("%1 is not installed").arg(tool);
        const QString base = runtime();
        auto* x = start("Xvfb", {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp", "-s", "0"});
        QByteArray display;
        if (!waitFor([&] { display += x->readAllStandardOutput(); return display.contains('\n'); }))
            return "Xvfb did not start";
        qputenv("DISPLAY", ":" + display.trimmed());
        QFile config(base + "/bus.conf");
        config.open(QIODevice::WriteOnly);
        config.write(QString("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                             "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                             "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                             "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                         .arg(base)
                         .toUtf8());
        config.close();
        auto* bus = start("dbus-daemon", {"--config-file=" + config.fileName(), "--nofork", "--print-address=1"});
        QByteArray address;
        if (!waitFor([&] { address += bus->readAllStandardOutput(); return address.contains('\n'); }))
            return "dbus-daemon did not start";
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.trimmed());
        start("dunst", {});
        if (!waitFor([] { return run("dunstctl", {"count", "displayed"}) == 0; })) return "dunst did not start";
        return {};
    }

    static int run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(5000)) return -1;
        if (output) *output = process.readAllStandardOutput();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

private:
    QProcess* start(const QString& program, const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->start(program, arguments);
        process->waitForStarted(5000);
        processes_.push_back(std::move(process));
        return processes_.back().get();
    }
    static bool waitFor(const std::function<bool()>& ready) { return lumivex::testkit::runEventLoopUntil(ready, 10000); }

    std::vector<std::unique_ptr<QProcess>> processes_;
};
