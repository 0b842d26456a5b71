#include "platform/testing/PrivateBus.h"

#include <QFile>
#include <QStandardPaths>

#include <csignal>

namespace lumivex::testkit {

PrivateBus::PrivateBus(const QString& socketPath) {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
        failure_ = QStringLiteral("dbus-daemon is not installed");
        return;
    }
    QFile config(folder_.filePath(QStringLiteral("bus.conf")));
    if (!folder_.isValid() || !config.open(QIODevice::WriteOnly)) {
        failure_ = QStringLiteral("no folder for the bus");
        return;
    }
    config.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                                "<busconfig><type>session</type><listen>%1</listen><auth>EXTERNAL</auth>"
                                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                     .arg(socketPath.isEmpty() ? QStringLiteral("unix:dir=") + folder_.path()
                                               : QStringLiteral("unix:path=") + socketPath)
                     .toUtf8());
    config.close();
    // What a bus before it left at the path.
    if (!socketPath.isEmpty()) QFile::remove(socketPath);
    daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(),
                                                  QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    QByteArray out;
    while (!out.contains('\n') && daemon_.waitForReadyRead(10000)) out += daemon_.readAllStandardOutput();
    address_ = QString::fromUtf8(out.trimmed());
    if (address_.isEmpty()) failure_ = QStringLiteral("dbus-daemon did not start");
}

PrivateBus::~PrivateBus() {
    if (daemon_.state() == QProcess::NotRunning) return;
    // One a test left stopped could not end.
    ::kill(pid_t(daemon_.processId()), SIGCONT);
    daemon_.terminate();
    if (!daemon_.waitForFinished(3000)) {
        daemon_.kill();
        daemon_.waitForFinished(3000);
    }
}

}  // namespace lumivex::testkit
