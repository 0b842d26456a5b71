#pragma once

#include "platform/testing/ChildProcess.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace lumivex::testkit {

// A D-Bus daemon of the test's own, without service activation (nothing the machine has installed
// starts on it), stopped when the test ends. address() is empty when it could not start, and
// failure() then says why, so the test can skip.
class PrivateBus {
public:
    // Listening at a socket path of its own, or at `socketPath` (a bus started again there is the
    // same address).
    explicit PrivateBus(const QString& socketPath = {});
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const QString& address() const { return address_; }
    const QString& failure() const { return failure_; }
    // The daemon's process, for a test that stops it.
    qint64 processId() const { return daemon_ ? daemon_->processId() : 0; }

private:
    QTemporaryDir folder_;
    std::unique_ptr<ChildProcess> daemon_;
    QString address_;
    QString failure_;
};

}  // namespace lumivex::testkit
