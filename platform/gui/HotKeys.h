#pragma once

#include <QKeySequence>
#include <QString>

#include <functional>
#include <memory>

namespace lumivex {

// System-wide keyboard shortcuts: a registered combination calls its action (on the main thread)
// even while another program is in front.
class HotKeys {
public:
    using Action = std::function<void()>;
    virtual ~HotKeys() = default;

    // Whether this desktop lets the program have global hot keys at all; when not, why not
    // (shown to the user).
    virtual bool isAvailable() const = 0;
    virtual QString unavailableReason() const { return {}; }

    virtual bool isRegistered(const QKeySequence& keys) const = 0;
    // Replaces an earlier registration of the same combination. False when the desktop refused
    // it (another program holds it, or there are no global hot keys here).
    virtual bool registerHotKey(const QKeySequence& keys, Action action) = 0;
    virtual void unregisterHotKey(const QKeySequence& keys) = 0;

    // The hot keys of this session: X11 key grabs under X11, none elsewhere.
    static std::shared_ptr<HotKeys> create();
};

// Where global hot keys cannot be had: registers nothing and says why.
class NoHotKeys final : public HotKeys {
public:
    explicit NoHotKeys(QString reason) : reason_(std::move(reason)) {}
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override { return reason_; }
    bool isRegistered(const QKeySequence&) const override { return false; }
    bool registerHotKey(const QKeySequence&, Action) override { return false; }
    void unregisterHotKey(const QKeySequence&) override {}

private:
    QString reason_;
};

}  // namespace lumivex
