/*
 * Exposes the voice, text and delivery settings of a break's speech action, each accessor reading
 * or writing one field of the model.
 */
#pragma once

#include "model/break/BreakAction.h"
#include "model/break/SpeechAction.h"

namespace lumivex {

class BreakSpeechAction : public BreakKindAction<Break::SpeechAction> {
public:
    using BreakKindAction::BreakKindAction;
    static QString bridgeClassName() { return QStringLiteral("BreakSpeechAction"); }

    // Name and identifier are separate fields: setting one leaves the other as it was, so a caller
    // choosing another voice sets both.
    QString voiceName() const { return model().voiceName; }
    void setVoiceName(const QString& value) { model().voiceName = value; }
    QString voiceIdentifier() const { return model().voiceIdentifier; }
    void setVoiceIdentifier(const QString& value) { model().voiceIdentifier = value; }
    QString message() const { return model().message; }
    void setMessage(const QString& value) { model().message = value; }
    // This and the three numbers after it are stored as given, with no range applied here.
    double rate() const { return model().rate; }
    void setRate(double value) { model().rate = value; }
    double pitch() const { return model().pitch; }
    void setPitch(double value) { model().pitch = value; }
    double inflection() const { return model().inflection; }
    void setInflection(double value) { model().inflection = value; }
    double volume() const { return model().volume; }
    void setVolume(double value) { model().volume = value; }
};

}  // namespace lumivex
