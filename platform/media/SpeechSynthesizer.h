#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace lumivex {

struct SpeechVoice {
    enum class Gender { unspecified, male, female };

    // "<locale>.<name>": the name is the last dotted component, as in older stored identifiers.
    QString identifier;
    QString name;
    // BCP 47 tag such as "en-US".
    QString language;
    Gender gender = Gender::unspecified;

    bool operator==(const SpeechVoice&) const = default;
};

// One utterance to speak. Rate and pitch are in the synthesizer's own ranges.
struct SpeechUtterance {
    QString text;
    std::optional<SpeechVoice> voice;
    double rate = 0;
    // 1.0 is the voice's own pitch; 0.5 to 2.0.
    double pitchMultiplier = 1.0;
    double volume = 1.0;
};

// The desktop's text-to-speech. Main thread only.
class SpeechSynthesizer {
public:
    virtual ~SpeechSynthesizer() = default;

    // Every installed voice, of every language.
    virtual QList<SpeechVoice> voices() = 0;
    // The voice used for a language when none is chosen.
    virtual std::optional<SpeechVoice> defaultVoice(const QString& language) = 0;
    virtual double minimumRate() const { return -1.0; }
    virtual double maximumRate() const { return 1.0; }
    virtual double defaultRate() const { return 0.0; }

    // Starts speaking, ending any utterance in progress (without onFinished for it).
    // False when the synthesizer cannot speak at all.
    virtual bool speak(const SpeechUtterance& utterance) = 0;
    // Ends speaking at once; onFinished is not called.
    virtual void stop() = 0;
    virtual bool isSpeaking() const = 0;

    // Called when an utterance ends by itself or fails.
    std::function<void()> onFinished;

    // QtTextToSpeech, preferring speech-dispatcher; made on first use.
    static std::shared_ptr<SpeechSynthesizer> system();
};

}  // namespace lumivex
