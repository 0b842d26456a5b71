/*
 * Starts a dbus-daemon on a configuration written into a temporary folder, then takes the address
 * the daemon prints. Each step that fails sets the failure text and leaves the address empty. The
 * steps depend on their order: the configuration must be complete and the socket path free before
 * the daemon starts.
 */
#include "platform/testing/PrivateBus.h"

#include <QFile>
#include <QStandardPaths>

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
    // Without a socket path the daemon picks a socket name inside the folder; with one it listens
    // at exactly that path.
    config.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                                "<busconfig><type>session</type><listen>%1</listen><auth>EXTERNAL</auth>"
                                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                     .arg(socketPath.isEmpty() ? QStringLiteral("unix:dir=") + folder_.path()
                                               : QStringLiteral("unix:path=") + socketPath)
                     .toUtf8());
    // Closing writes out what is still buffered, so the daemon reads the whole configuration.
    config.close();
    // What a bus before it left at the path.
    if (!socketPath.isEmpty()) QFile::remove(socketPath);
    daemon_ = std::make_unique<ChildProcess>(
        QStringLiteral("dbus-daemon"),
        QStringList{QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
    if (!daemon_->started()) {
        failure_ = daemon_->failure();
        return;
    }
    // The address is printed on standard output, the only place where a socket name picked by the
    // daemon can be learned.
    address_ = QString::fromUtf8(daemon_->readLine(10000));
    if (address_.isEmpty()) failure_ = QStringLiteral("dbus-daemon did not start");
}

// The daemon, stopped (or continued first, when a test left it stopped) by its ChildProcess.
PrivateBus::~PrivateBus() = default;

}  // namespace lumivex::testkit
