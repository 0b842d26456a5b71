/*
 * Gives tests a helper over an in-memory pair of connections: one end stays in a FakeHelper, the
 * other goes to the caller's callback. A refusal is queued and a connection is handed over once it
 * reports opened, so a test must let Qt process events before it sees either.
 */
#include "scheduler/testing/FakeHelper.h"

namespace lumivex::testkit {

FakeHelper::FakeHelper(std::unique_ptr<HelperConnection> end) : end_(std::move(end)) {
    QObject::connect(end_.get(), &HelperConnection::messageReceived, &context_,
                     [this](const ipc::Message& message) { received_.push_back(message); });
}

void FakeHelper::requestManualAction(const QString& actionIdentifier, const QString& breakIdentifier) {
    ipc::PerformManualAction request;
    request.actionIdentifier = actionIdentifier;
    request.breakIdentifier = breakIdentifier;
    end_->request(request, [this](std::optional<QString> error) { answers_.push_back(std::move(error)); });
}

void FakeHelperConnector::open(Done done) {
    ++opens;
    if (!reachable) {
        QMetaObject::invokeMethod(
            &context_, [done, error = refusal] { done(nullptr, error); }, Qt::QueuedConnection);
        return;
    }
    handOut(std::move(done));
}

void FakeHelperConnector::openRunning(Done done) {
    ++runningOpens;
    if (!running) {
        // No connection and an empty error tell "no helper runs" apart from a refusal, which
        // carries a text.
        QMetaObject::invokeMethod(&context_, [done] { done(nullptr, QString()); }, Qt::QueuedConnection);
        return;
    }
    handOut(std::move(done));
}

void FakeHelperConnector::handOut(Done done) {
    auto [ours, theirs] = makeHelperConnectionPair(ipc::mainProgramName, ipc::helperProgramName);
    helpers.push_back(std::make_shared<FakeHelper>(std::move(theirs)));
    // A std::function needs a copyable callable, so the move-only connection sits in a shared
    // holder. Once handed over, the holder is empty and another opened signal does nothing.
    auto shared = std::make_shared<std::unique_ptr<HelperConnection>>(std::move(ours));
    QObject::connect(shared->get(), &HelperConnection::opened, &context_, [shared, done] {
        if (*shared) done(std::move(*shared), QString());
    });
}

}  // namespace lumivex::testkit
