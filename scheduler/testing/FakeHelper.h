#pragma once

#include "model/ipc/HelperConnection.h"
#include "model/ipc/Messages.h"
#include "scheduler/HelperConnector.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace lumivex::testkit {

// The break window's end of one session, over an in-memory connection: it keeps what lumivex sent
// and reports what the test tells it to.
class FakeHelper {
public:
    explicit FakeHelper(std::unique_ptr<HelperConnection> end);

    // Messages received, replies excepted.
    const std::vector<ipc::Message>& received() const { return received_; }
    // The last message of that type, if any.
    template <typename T>
    std::optional<T> last() const {
        for (auto it = received_.rbegin(); it != received_.rend(); ++it)
            if (const auto* message = std::get_if<T>(&*it)) return *message;
        return std::nullopt;
    }
    void report(ipc::Message message) { end_->send(std::move(message)); }
    // Answers a request lumivex made (a flash, say).
    void answer(qint64 requestId, std::optional<QString> error = std::nullopt) { end_->reply(requestId, std::move(error)); }
    // Asks lumivex to run a button action; the answer lands in answers() under the returned id.
    void requestManualAction(const QString& actionIdentifier, const QString& breakIdentifier);
    const std::vector<std::optional<QString>>& answers() const { return answers_; }
    // The helper goes away (closes its end, as when it is killed).
    void vanish() { end_->close(QStringLiteral("The helper went away.")); }
    // The helper quits on its own, as the real one does: it says so, then closes its end.
    void quit(const QString& reason) {
        end_->send(ipc::Quitting{reason});
        end_->close(QStringLiteral("This program is quitting."));
    }
    bool isClosed() const { return end_->isClosed(); }

private:
    std::unique_ptr<HelperConnection> end_;
    std::vector<ipc::Message> received_;
    std::vector<std::optional<QString>> answers_;
    QObject context_;
};

// Hands out in-memory connections to fake helpers, or refuses like a helper that cannot be reached.
class FakeHelperConnector final : public HelperConnector {
public:
    void open(Done done) override;
    // Reaches a helper only while `running` says one runs.
    void openRunning(Done done) override;

    bool reachable = true;
    // What an unreachable helper's opening says.
    QString refusal = QStringLiteral("Connection refused");
    bool running = false;
    int opens = 0;
    int runningOpens = 0;
    std::vector<std::shared_ptr<FakeHelper>> helpers;
    const std::shared_ptr<FakeHelper>& helper() const { return helpers.back(); }

private:
    void handOut(Done done);

    QObject context_;
};

}  // namespace lumivex::testkit
