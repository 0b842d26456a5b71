/*
 * Declares the action that fades out sound. The static kind, icon and name can be asked for
 * without an instance, and the virtual getters return the same values, so each is written once.
 */
#pragma once

#include "model/break/Action.h"

namespace lumivex {

// Fades out the sound that is playing.
class Break::FadeAction : public Break::Action {
public:
    static constexpr Kind classKind = Kind::fade;
    static QString classIconName() { return QStringLiteral("speaker.slash"); }
    static QString classDisplayName() { return QStringLiteral("Fadeout Sound"); }

    // Takes no duration: a new action has the 3 seconds of the initializer until the public field
    // is assigned.
    FadeAction(QString identifier, std::shared_ptr<Interval> offsetInterval, Stage stage)
        : Action(std::move(identifier), std::move(offsetInterval), stage) {}
    explicit FadeAction(const JsonReader& reader);

    Kind kind() const override { return classKind; }
    QString kindIconName() const override { return classIconName(); }
    QString kindDisplayName() const override { return classDisplayName(); }
    void encode(QJsonObject& object) const override;
    QString description() const override;
    void importVersion2(const QJsonObject& entry) override;
    bool keepInBounds() override;

    // Seconds the fade takes.
    qint64 duration = 3;
};

}  // namespace lumivex
