#pragma once

#include <QString>

#include <functional>

namespace lumivex {

// The desktop's do-not-disturb state. Several back ends exist (the notification server, GNOME's
// settings); each answers isAvailable() and a factory picks the first that does.
class DoNotDisturbSource {
public:
    using ChangeHandler = std::function<void(bool on)>;

    virtual ~DoNotDisturbSource() = default;

    // Shown in the log when the back end is chosen.
    virtual QString name() const = 0;
    virtual bool isAvailable() const = 0;
    // The current state; off when it cannot be read.
    virtual bool isOn() const = 0;
    // Called on the main thread for every change notification, even one that repeats the state.
    virtual void setChangeHandler(ChangeHandler handler) = 0;
};

}  // namespace lumivex
