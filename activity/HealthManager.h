#pragma once

#include "platform/HealthStore.h"
#include "platform/MainQueue.h"

#include <functional>
#include <memory>
#include <variant>

namespace lumivex {

// Saves finished breaks as mindful sessions in the health store, after asking for permission to.
class HealthManager {
public:
    enum class HealthError { cancelled, notSupported };
    // Success carries whether sharing is authorized; failure the store's error text or ours.
    using AuthorizationResult = std::variant<bool, HealthError, QString>;

    HealthManager(std::shared_ptr<HealthStore> store, std::shared_ptr<MainQueue> mainQueue);

    // The program's instance; set by the program at launch.
    static std::shared_ptr<HealthManager> shared();
    static void setShared(std::shared_ptr<HealthManager> manager);

    // The completion runs later on the main thread, never inside the call.
    void authorize(std::function<void(const AuthorizationResult&)> completion);
    // True only when sharing is authorized.
    void authorizeAccess(std::function<void(bool)> completion);
    // Stores one session and does not wait; a failure is written to standard output. A start later
    // than the end is refused.
    void saveMindfulness(Date start, Date end);

private:
    std::shared_ptr<HealthStore> store_;
    std::shared_ptr<MainQueue> mainQueue_;
};

}  // namespace lumivex
