#pragma once

#include "core/ColorComponents.h"
#include "model/break/Action.h"
#include "model/break/DisplayEffect.h"

#include <QByteArray>

#include <optional>

namespace lumivex {

// Flashes the screens in a colour; the break helper draws it.
class Break::FlashScreenAction : public Break::Action {
public:
    static constexpr Kind classKind = Kind::flashScreen;
    static QString classIconName() { return QStringLiteral("bolt"); }
    static QString classDisplayName() { return QStringLiteral("Flash Screen"); }

    FlashScreenAction(QString identifier, std::shared_ptr<Interval> offsetInterval, Stage stage)
        : Action(std::move(identifier), std::move(offsetInterval), stage) {}
    explicit FlashScreenAction(const JsonReader& reader);

    Kind kind() const override { return classKind; }
    QString kindIconName() const override { return classIconName(); }
    QString kindDisplayName() const override { return classDisplayName(); }
    void encode(QJsonObject& object) const override;
    QString description() const override;
    void importVersion2(const QJsonObject& entry) override;
    bool keepInBounds() override;

    // The options sent with each flash request: the whole action as compact JSON. The helper reads
    // "flash", "milliseconds" and "effect". nullopt when the action cannot be encoded.
    std::optional<QByteArray> flashJSON() const;

    ColorComponents flash{0, 1, 1, 1};
    qint64 milliseconds = 300;
    DisplayEffect effect = DisplayEffect::fixed;
};

}  // namespace lumivex
