#pragma once

#include "platform/Workspace.h"

#include <map>
#include <vector>

namespace lumivex::testkit {

// A session whose events the test sends; handlers run at once, as on the main thread.
class FakeWorkspace final : public Workspace {
public:
    std::optional<RunningApplication> frontmostApplication() const override { return front_; }
    Subscription observe(Handler handler) override {
        const int id = nextId_++;
        handlers_[id] = std::move(handler);
        return Subscription([this, id] { handlers_.erase(id); });
    }

    bool activateApplication(const RunningApplication& app) override {
        activated.push_back(app);
        front_ = app;
        return true;
    }

    void setFrontmost(std::optional<RunningApplication> app) { front_ = std::move(app); }
    void send(EventKind kind, std::optional<RunningApplication> app = std::nullopt) {
        const Event event{kind, std::move(app), QStringLiteral("Event %1").arg(static_cast<int>(kind))};
        const auto handlers = handlers_;
        for (const auto& [id, handler] : handlers) handler(event);
    }
    // Brings a program to the front and says so.
    void activate(const RunningApplication& app) {
        front_ = app;
        send(EventKind::didActivateApplication, app);
    }
    int observerCount() const { return static_cast<int>(handlers_.size()); }
    // What activateApplication was asked to bring forward, in order.
    std::vector<RunningApplication> activated;

private:
    std::optional<RunningApplication> front_;
    std::map<int, Handler> handlers_;
    int nextId_ = 1;
};

}  // namespace lumivex::testkit
