#pragma once

#include "platform/testing/ChildProcess.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace lumivex::testkit {

// An X server of the test's own (Xvfb, one screen, no TCP, the display number chosen by the server),
// stopped when the test ends. display() is ":N", or empty when it could not start; failure() then
// says why, so the test can skip.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const QString& screenSize = QStringLiteral("640x480x24"));
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const QByteArray& display() const { return display_; }
    const QString& failure() const { return failure_; }

private:
    std::unique_ptr<ChildProcess> server_;
    QByteArray display_;
    QString failure_;
};

}  // namespace lumivex::testkit
