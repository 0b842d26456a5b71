#pragma once

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace lumivex {

// Change notification for observable model classes: setters call notify(property) and views and
// bridges subscribe. Not thread-safe: model objects live on the main thread.
class ObservationRegistrar {
public:
    using Callback = std::function<void(const QString& property)>;

    struct State {
        std::map<int, Callback> callbacks;
        int nextId = 1;
    };

    // Keeps the subscription alive; dropping it cancels the subscription.
    class Token {
    public:
        Token() = default;
        Token(std::weak_ptr<State> state, int id) : state_(std::move(state)), id_(id) {}
        Token(Token&& other) noexcept { *this = std::move(other); }
        Token& operator=(Token&& other) noexcept;
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
        ~Token() { cancel(); }
        void cancel();
        bool isActive() const { return id_ != 0 && !state_.expired(); }

    private:
        std::weak_ptr<State> state_;
        int id_ = 0;
    };

    ObservationRegistrar();
    // Observers belong to one object; a copied model object starts with none.
    ObservationRegistrar(const ObservationRegistrar&);
    ObservationRegistrar& operator=(const ObservationRegistrar&) { return *this; }

    [[nodiscard]] Token observe(Callback callback);
    void notify(const QString& property) const;
    int observerCount() const;

private:
    std::shared_ptr<State> state_;
};

// One count of model changes for the whole process: each change, and each new or copied model
// object, takes the next number. A document that remembers the number current when it was last
// compared with its file learns whether anything it holds changed since from its parts' numbers
// alone, without encoding itself. Thread-safe; 0 is never given out.
//
// As a member, the stamp of its owner's last change: a new or copied owner takes a new number, a
// setter calls touch(). Owners compare equal whatever their stamps.
class ChangeStamp {
public:
    static quint64 next();
    // The last number given out.
    static quint64 current();

    ChangeStamp() : value_(next()) {}
    ChangeStamp(const ChangeStamp&) : value_(next()) {}
    ChangeStamp& operator=(const ChangeStamp&) {
        touch();
        return *this;
    }
    bool operator==(const ChangeStamp&) const { return true; }
    void touch() { value_ = next(); }
    quint64 value() const { return value_; }

private:
    quint64 value_;
};

// The latest stamp among parts held by pointer (anything with changeStamp()); a missing part
// counts as never changed.
template <typename... Parts>
quint64 latestChangeStamp(const Parts&... parts) {
    quint64 latest = 0;
    ((latest = std::max(latest, parts ? parts->changeStamp() : quint64(0))), ...);
    return latest;
}

// Base of observable model classes. Every notification is a change and takes a new change stamp.
class Observable {
public:
    [[nodiscard]] ObservationRegistrar::Token observe(ObservationRegistrar::Callback callback) const {
        return registrar_.observe(std::move(callback));
    }
    // The stamp of the object's last notified change (or of its making).
    quint64 changeStamp() const { return stamp_.value(); }

protected:
    void notifyChanged(const QString& property) const {
        stamp_.touch();
        registrar_.notify(property);
    }

    // Assigns and notifies only when the value really changes.
    template <typename T>
    void setAndNotify(T& field, T value, const QString& property) {
        if (field == value) return;
        field = std::move(value);
        notifyChanged(property);
    }

private:
    mutable ObservationRegistrar registrar_;
    mutable ChangeStamp stamp_;
};

}  // namespace lumivex
