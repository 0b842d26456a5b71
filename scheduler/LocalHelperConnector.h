#pragma once

#include "scheduler/HelperConnector.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace lumivex {

class Clock;
class MainQueue;

// Reaches lumivex-break over its local socket. When nothing answers, it starts the helper of our own
// installation (never one from PATH) and tries again until the deadline, starting it again should the
// one it started end without answering. Only a helper running the
// expected executable under our uid is accepted.
class LocalHelperConnector final : public HelperConnector {
public:
    struct Options {
        // The socket; the per-user default when empty.
        QString socketPath;
        // The program started when nothing answers, and the only one trusted to answer;
        // our installation's lumivex-break when empty.
        QString helperExecutable;
        QStringList helperArguments;
        // How long one opening may take, helper start included (uptime seconds).
        double deadlineSeconds = 5.0;
        double retrySeconds = 0.1;
        // A helper started that ended before it answered is started again, no sooner than this after it.
        double relaunchSeconds = 1.0;
    };

    LocalHelperConnector(std::shared_ptr<Clock> clock, std::shared_ptr<MainQueue> queue, Options options);
    void open(Done done) override;
    void openRunning(Done done) override;

    // How many times a helper was started.
    int launches() const { return launches_; }

private:
    struct Attempt;
    void start(Done done, bool mayLaunch);
    void tryConnect(const std::shared_ptr<Attempt>& attempt);

    std::shared_ptr<Clock> clock_;
    std::shared_ptr<MainQueue> queue_;
    Options options_;
    int launches_ = 0;
};

}  // namespace lumivex
