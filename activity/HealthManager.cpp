/*
 * Asks the health store for permission and hands finished sessions to it. Authorization results,
 * including early refusals, travel through the main queue, while a failed save is just logged.
 */
#include "activity/HealthManager.h"

#include "platform/Log.h"

#include <cmath>

namespace lumivex {
namespace {

std::shared_ptr<HealthManager>& sharedHealthManager() {
    static std::shared_ptr<HealthManager> instance;
    return instance;
}

const QString saveFailurePrefix = QStringLiteral("Unable to save mindfulness: ");

}  // namespace

HealthManager::HealthManager(std::shared_ptr<HealthStore> store, std::shared_ptr<MainQueue> mainQueue)
    : store_(std::move(store)), mainQueue_(std::move(mainQueue)) {}

std::shared_ptr<HealthManager> HealthManager::shared() { return sharedHealthManager(); }
void HealthManager::setShared(std::shared_ptr<HealthManager> manager) { sharedHealthManager() = std::move(manager); }

void HealthManager::authorize(std::function<void(const AuthorizationResult&)> completion) {
    // Captures the queue and the completion by value, so an answer can still be delivered after
    // the manager is gone.
    const auto deliver = [queue = mainQueue_, completion](AuthorizationResult result) {
        queue->async([completion, result] { completion(result); });
    };
    if (!store_->supportsMindfulSessions()) {
        deliver(HealthError::notSupported);
        return;
    }
    // Held weakly so that a callback kept by the store does not keep the store alive. If the store
    // is gone by then, the answer is false.
    std::weak_ptr<HealthStore> weakStore = store_;
    store_->requestAuthorization([deliver, weakStore](bool success, const std::optional<QString>& error) {
        // An error text takes precedence over the success flag.
        if (error) return deliver(*error);
        if (!success) return deliver(HealthError::cancelled);
        const auto store = weakStore.lock();
        // A successful request does not by itself mean permission, so the status is read
        // afterwards and may still give false.
        deliver(store && store->authorizationStatus() == HealthStore::AuthorizationStatus::sharingAuthorized);
    });
}

void HealthManager::authorizeAccess(std::function<void(bool)> completion) {
    authorize([completion](const AuthorizationResult& result) {
        // An error holds no bool, so the pointer is null and every failure becomes false.
        const bool* granted = std::get_if<bool>(&result);
        completion(granted && *granted);
    });
}

void HealthManager::saveMindfulness(Date start, Date end) {
    if (!store_->supportsMindfulSessions()) return;
    const double startSeconds = start.timeIntervalSinceReferenceDate();
    const double endSeconds = end.timeIntervalSinceReferenceDate();
    // Checked before the order of the dates, because a comparison with NaN is false and would let
    // such a date through. Equal start and end are accepted.
    if (!std::isfinite(startSeconds) || !std::isfinite(endSeconds)) {
        log::dump(saveFailurePrefix + QStringLiteral("the session's dates are not valid"));
        return;
    }
    if (start > end) {
        log::dump(saveFailurePrefix + QStringLiteral("the session starts (%1) after it ends (%2)")
                                          .arg(start.description(), end.description()));
        return;
    }
    store_->saveMindfulSession(start, end, [](bool, const std::optional<QString>& error) {
        if (error) log::dump(saveFailurePrefix + *error);
    });
}

}  // namespace lumivex
