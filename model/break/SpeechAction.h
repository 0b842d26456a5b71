#pragma once

#include "model/break/Action.h"

namespace lumivex {

// Speaks a text with a chosen voice.
class Break::SpeechAction : public Break::Action {
public:
    static constexpr Kind classKind = Kind::speech;
    static QString classIconName() { return QStringLiteral("mic"); }
    static QString classDisplayName() { return QStringLiteral("Speak Text"); }

    SpeechAction(QString identifier, std::shared_ptr<Interval> offsetInterval, Stage stage)
        : Action(std::move(identifier), std::move(offsetInterval), stage) {}
    explicit SpeechAction(const JsonReader& reader);

    Kind kind() const override { return classKind; }
    QString kindIconName() const override { return classIconName(); }
    QString kindDisplayName() const override { return classDisplayName(); }
    void encode(QJsonObject& object) const override;
    QString description() const override;
    void importVersion2(const QJsonObject& entry) override;
    // The voice within the page's sliders; a rate or pitch of 0 or below is the voice's own (0).
    bool keepInBounds() override;

    QString voiceName = QStringLiteral("Victoria");
    QString voiceIdentifier = QStringLiteral("com.apple.speech.synthesis.voice.Victoria");
    double rate = 0;
    double pitch = 0;
    double inflection = 0;
    double volume = 1.0;
    QString message = QStringLiteral("Prepare for a break!");
};

}  // namespace lumivex
