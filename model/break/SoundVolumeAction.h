#pragma once

#include "model/break/Action.h"

#include <array>

namespace lumivex {

// Changes the system output volume.
class Break::SoundVolumeAction : public Break::Action {
public:
    static constexpr Kind classKind = Kind::soundVolume;
    static QString classIconName() { return QStringLiteral("speaker.wave.2"); }
    static QString classDisplayName() { return QStringLiteral("Sound Volume"); }

    enum class Operation { increase, decrease, set, mute, restore };
    static constexpr std::array<const char*, 5> operationNames{"increase", "decrease", "set", "mute", "restore"};
    static QString rawValue(Operation operation);

    SoundVolumeAction(QString identifier, std::shared_ptr<Interval> offsetInterval, Stage stage)
        : Action(std::move(identifier), std::move(offsetInterval), stage) {}
    explicit SoundVolumeAction(const JsonReader& reader);

    Kind kind() const override { return classKind; }
    QString kindIconName() const override { return classIconName(); }
    QString kindDisplayName() const override { return classDisplayName(); }
    void encode(QJsonObject& object) const override;

    // The new output volume (0 to 1) from the current one, in single precision. The amount counts
    // as a percentage clamped to 0-100 (not a finite number: 0); the result is clamped to 0-1.
    float targetVolume(float currentVolume) const;
    bool keepInBounds() override;

    Operation operation = Operation::mute;
    // Percent of full volume.
    double amount = 50.0;
    double duration = 3.0;
    bool rememberVolume = false;
};

}  // namespace lumivex
