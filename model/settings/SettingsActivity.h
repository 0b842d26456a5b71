#pragma once

#include "model/settings/SettingsPartBridge.h"

namespace lumivex {

// The older layer's face of the activity group; the scale crosses as its index 0-10.
class SettingsActivity : public SettingsPartBridge {
public:
    using SettingsPartBridge::SettingsPartBridge;

    static qint64 scaleCount();

    bool trackBreaks() const;
    void setTrackBreaks(bool on);
    bool trackApps() const;
    void setTrackApps(bool on);
    qint64 scale() const;
    // An index outside 0-10 sets oneDay.
    void setScale(qint64 index);

    // Recording of any kind is on.
    bool enabled() const;
    QString scaleDescription() const;
    bool isScale1Day() const;
    bool isScale12Hours() const;
};

}  // namespace lumivex
