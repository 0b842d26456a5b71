#include "platform/testing/VirtualDisplay.h"

#include <QStandardPaths>

namespace lumivex::testkit {

VirtualDisplay::VirtualDisplay(const QString& screenSize) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        failure_ = QStringLiteral("Xvfb is not installed");
        return;
    }
    server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                          QStringLiteral("0"), screenSize, QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp"), QStringLiteral("-s"), QStringLiteral("0")});
    QByteArray out;
    while (!out.contains('\n') && server_.waitForReadyRead(10000)) out += server_.readAllStandardOutput();
    if (!out.trimmed().isEmpty()) display_ = ":" + out.trimmed();
    else failure_ = QStringLiteral("Xvfb did not start");
}

VirtualDisplay::~VirtualDisplay() {
    if (server_.state() == QProcess::NotRunning) return;
    server_.kill();
    server_.waitForFinished(3000);
}

}  // namespace lumivex::testkit
