#pragma once

#include <QList>
#include <QLocale>
#include <QSet>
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
    // One of the engine's variants of another voice ("English (America)+Max" of "English (America)"):
    // the same voice spoken differently, of which espeak offers a hundred for every voice.
    bool isVariant = false;

    bool operator==(const SpeechVoice&) const = default;

    // The voice for a locale when none is chosen: a plain voice of the locale's language and region
    // (the engine's own default first), else one of the language (the engine's own first). When none
    // speaks it: the engine's default if plain, else the first plain voice. The C and POSIX locales
    // are English text of the United States.
    static std::optional<SpeechVoice> defaultFor(const QList<SpeechVoice>& voices, const QString& engineDefaultIdentifier,
                                                 const QLocale& locale);
    // The language and the region of a tag ("en", "US" of "en-US-NYC"); empty when it has none.
    static QString languageOf(const QString& tag);
    static QString regionOf(const QString& tag);

    // Marks as variants the voices named "<name>+<variant>" where a voice "<name>" is listed too; a
    // "+" in a name without such a voice is part of the name.
    static void markVariants(QList<SpeechVoice>& voices) {
        QSet<QString> names;
        for (const SpeechVoice& voice : voices) names.insert(voice.name);
        for (SpeechVoice& voice : voices) {
            const qsizetype plus = voice.name.lastIndexOf(QLatin1Char('+'));
            if (plus > 0 && plus + 1 < voice.name.size() && names.contains(voice.name.left(plus))) voice.isVariant = true;
        }
    }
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

// The desktop's text-to-speech. Main thread only; nothing here waits for the speech server.
class SpeechSynthesizer {
public:
    virtual ~SpeechSynthesizer() = default;

    // Whether the engine has opened and listed its voices, or found it cannot. Until then voices()
    // is empty, and an utterance waits for it.
    virtual bool isReady() const { return true; }
    // Calls `ready` once isReady() (at once when it is already), on the main thread.
    virtual void whenReady(std::function<void()> ready) { ready(); }

    // Every installed voice, of every language.
    virtual QList<SpeechVoice> voices() = 0;
    // The voice used for a language (a tag such as "en-US"; empty: the desktop's) when none is
    // chosen: SpeechVoice::defaultFor over voices() with the engine's own default voice.
    virtual std::optional<SpeechVoice> defaultVoice(const QString& language) = 0;
    virtual double minimumRate() const { return -1.0; }
    virtual double maximumRate() const { return 1.0; }
    virtual double defaultRate() const { return 0.0; }

    // Starts speaking, ending any utterance in progress (without onFinished for it). The voice is
    // taken by its identifier, else by its name, else the desktop's; an utterance asked for before
    // the engine is ready is spoken once it is.
    // False when it cannot speak at all (errorString says why); onFinished is then not called. One
    // that fails later ends with onFinished, errorString saying why.
    virtual bool speak(const SpeechUtterance& utterance) = 0;
    // Why the last utterance failed, for the log; empty when it did not or nobody knows.
    virtual QString errorString() const { return {}; }
    // Ends speaking at once; onFinished is not called.
    virtual void stop() = 0;
    // True from a speak() that answered true until the utterance ends, fails or is stopped, also
    // while it waits for the engine.
    virtual bool isSpeaking() const = 0;
    // Whether the engine has taken up the utterance: false while it waits for the engine to open
    // (listing its voices) or to be opened again after its server went away.
    virtual bool hasBegun() const { return isSpeaking(); }

    // Called when an utterance ends by itself or fails, never from inside speak().
    std::function<void()> onFinished;

    // QtTextToSpeech, preferring speech-dispatcher; made on first use.
    static std::shared_ptr<SpeechSynthesizer> system();
};

}  // namespace lumivex
