#pragma once

#include "actions/ActionPerformer.h"
#include "platform/media/SpeechSynthesizer.h"

#include <QList>
#include <QLocale>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace lumivex {

class BreakSpeechAction;

// Speaks the message of a "Speak Text" action. Actions keep their voice, rate and pitch in the
// units of older files (words per minute, a pitch number around 40, dotted voice identifiers
// ending in the voice's name); they are converted to the synthesizer's ranges here.
// Idle, or speaking one action. Main thread only.
class SpeechActionPerformer final : public ActionPerformer {
public:
    static constexpr double defaultRate = 200.0;
    static constexpr double defaultPitch = 40.0;
    static constexpr double defaultInflection = 50.0;

    // A message the synthesizer could not speak (no speech server, no audio output): the action did
    // not start, and a manual one completes with this.
    static ActionError unableToSpeak() { return ActionError::action(6, QStringLiteral("Unable to speak this text.")); }

    SpeechActionPerformer(std::shared_ptr<SpeechSynthesizer> synthesizer, std::shared_ptr<NotificationCenter> center);
    ~SpeechActionPerformer() override;

    void performAction(const std::shared_ptr<BreakAction>& action) override;
    bool performing() const override { return speaking(); }
    void stop() override;
    bool dropIfNotBegun(const QString& actionIdentifier, const QString& breakName) override;

    // Speaks the message; the action is left as it is stored.
    void speakAction(const BreakSpeechAction& action);
    bool speaking() const { return !actionIdentifier_.isEmpty() && synthesizer_->isSpeaking(); }

    static double clamp(double value, double minimum, double maximum);
    static QString legacyGenderValueForVoice(const SpeechVoice& voice);
    double avRateForLegacyRate(double rate) const;
    static double avPitchForLegacyPitch(double pitch);
    static std::optional<SpeechVoice> voiceMatchingName(const QString& name, const QList<SpeechVoice>& voices);
    std::optional<SpeechVoice> voiceForAction(const BreakSpeechAction& action) const;
    // One dictionary per voice ("VoiceName", "VoiceIdentifier", "VoiceLocaleIdentifier",
    // "VoiceGender"), sorted by language, then gender. Unless all are asked for, a voice hidden in
    // the visible-voices table (identifier -> 1 shown) is left out; without a table all are listed.
    // Without a table set, the table is that of the preferred voices of the desktop's language.
    // The voice a new action starts with (the synthesizer's default voice for the desktop's language)
    // also has "VoiceIsDefault" = true.
    QList<QVariantMap> availableVoiceAttributesIncludeAll(bool includeAll) const;
    // Whether the synthesizer has listed its voices, and a call once it has (at once when it has).
    bool voicesListed() const { return synthesizer_->isReady(); }
    void whenVoicesListed(std::function<void()> listed) { synthesizer_->whenReady(std::move(listed)); }
    static inline const QString isDefaultKey = QStringLiteral("VoiceIsDefault");
    // The desktop's speech settings keep no list of preferred voices: the plain voices (not the
    // engine's variants) that speak the locale's language stand in for it (the C and POSIX locales
    // are English text); when none speaks it, every plain voice. None when there are no voices.
    static std::optional<QVariantMap> preferredIdentifiers(const QList<SpeechVoice>& voices, const QLocale& locale);
    void setVisibleIdentifiers(std::optional<QVariantMap> table) { visibleIdentifiers_ = std::move(table); }

    static void resetDefaultsForAction(BreakSpeechAction& action);
    static bool isDefaultsForAction(const BreakSpeechAction& action);

private:
    void finishSpeech(bool failed = false);
    static void logUnableToSpeak(const QString& message, const QString& reason);

    std::shared_ptr<SpeechSynthesizer> synthesizer_;
    std::shared_ptr<NotificationCenter> center_;
    QString actionIdentifier_;
    QString message_;
    std::optional<QVariantMap> visibleIdentifiers_;
};

}  // namespace lumivex
