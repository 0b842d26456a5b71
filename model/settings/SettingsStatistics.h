#pragma once

#include "model/settings/SettingsPartBridge.h"

#include <optional>

namespace lumivex {

// The older layer's face of the statistics group; the count crosses as 1-4.
class SettingsStatistics : public SettingsPartBridge {
public:
    using SettingsPartBridge::SettingsPartBridge;

    qint64 show() const;
    // Any value other than 1-4 sets postpone.
    void setShow(qint64 code);
    std::optional<QString> breakIdentifier() const;
    void setBreakIdentifier(const std::optional<QString>& identifier);
    QString showTitle() const;
};

}  // namespace lumivex
