#pragma once

#include "platform/DoNotDisturbSource.h"

namespace lumivex {

// Do not disturb from GNOME's notification settings: banners switched off means it is on.
// Available only where GNOME runs and its settings schema is installed.
class GnomeDoNotDisturb final : public DoNotDisturbSource {
public:
    GnomeDoNotDisturb();
    ~GnomeDoNotDisturb() override;

    QString name() const override { return QStringLiteral("GNOME's notification settings"); }
    bool isAvailable() const override { return settings_ != nullptr; }
    bool isOn() const override;
    void setChangeHandler(ChangeHandler handler) override;

private:
    static void changed(void* settings, const char* key, void* self);

    void* settings_ = nullptr;  // GSettings
    unsigned long signal_ = 0;
    ChangeHandler handler_;
};

}  // namespace lumivex
