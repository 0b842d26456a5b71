/*
 * Starts Xvfb and builds the display name from the number it reports. A missing program or an
 * empty answer sets the failure text and leaves the name empty.
 */
#include "platform/testing/VirtualDisplay.h"

#include <QStandardPaths>

namespace lumivex::testkit {

VirtualDisplay::VirtualDisplay(const QString& screenSize) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        failure_ = QStringLiteral("Xvfb is not installed");
        return;
    }
    server_ = std::make_unique<ChildProcess>(
        QStringLiteral("Xvfb"), QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                            QStringLiteral("0"), screenSize, QStringLiteral("-nolisten"),
                                            QStringLiteral("tcp"), QStringLiteral("-s"), QStringLiteral("0")});
    // With -displayfd 1 the server prints the number it chose: 99 becomes ":99".
    const QByteArray number = server_->readLine(10000);
    if (!number.isEmpty()) display_ = ":" + number;
    else failure_ = QStringLiteral("Xvfb did not start");
}

VirtualDisplay::~VirtualDisplay() {
    // No server exists when Xvfb was not found.
    if (server_) server_->kill();
}

}  // namespace lumivex::testkit
