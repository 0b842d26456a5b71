#pragma once

#include "platform/Date.h"

#include <QString>

#include <functional>
#include <optional>

namespace lumivex {

// Where finished breaks are kept as mindful sessions.
class HealthStore {
public:
    enum class AuthorizationStatus { notDetermined, sharingDenied, sharingAuthorized };
    // Completions carry an error text when the store failed.
    using Completion = std::function<void(bool success, const std::optional<QString>& error)>;

    virtual ~HealthStore() = default;

    virtual bool isHealthDataAvailable() const = 0;
    // Whether mindful sessions can be stored at all.
    virtual bool supportsMindfulSessions() const = 0;
    // Asks for permission to write mindful sessions; the completion may run on any thread.
    virtual void requestAuthorization(Completion completion) = 0;
    virtual AuthorizationStatus authorizationStatus() const = 0;
    // Stores one session; the completion may run on any thread.
    virtual void saveMindfulSession(Date start, Date end, Completion completion) = 0;
};

}  // namespace lumivex
