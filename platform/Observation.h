#pragma once

#include <QString>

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

// Base of observable model classes.
class Observable {
public:
    [[nodiscard]] ObservationRegistrar::Token observe(ObservationRegistrar::Callback callback) const {
        return registrar_.observe(std::move(callback));
    }

protected:
    void notifyChanged(const QString& property) const { registrar_.notify(property); }

    // Assigns and notifies only when the value really changes.
    template <typename T>
    void setAndNotify(T& field, T value, const QString& property) {
        if (field == value) return;
        field = std::move(value);
        notifyChanged(property);
    }

private:
    mutable ObservationRegistrar registrar_;
};

}  // namespace lumivex
