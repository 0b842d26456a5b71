#include "platform/media/SpeechSynthesizer.h"


#include <functional>

namespace lumivex {

namespace {

// Split by hand: this runs for each of a thousand voices, several times over, on the main thread.
QStringList subtags(const QString& tag) { return QString(tag).replace(QLatin1Char('_'), QLatin1Char('-')).split(QLatin1Char('-')); }

}  // namespace

QString SpeechVoice::languageOf(const QString& tag) { return subtags(tag).value(0).toLower(); }

QString SpeechVoice::regionOf(const QString& tag) {
    // "en-US", "es-419", "sr-Latn-RS": the first subtag after the language and script of two letters
    // or three digits.
    const QStringList parts = subtags(tag);
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part.size() == 4 && i == 1) continue;
        const bool letters = part.size() == 2 && part[0].isLetter() && part[1].isLetter();
        const bool digits = part.size() == 3 && part[0].isDigit() && part[1].isDigit() && part[2].isDigit();
        return letters || digits ? part.toUpper() : QString();
    }
    return {};
}

std::optional<SpeechVoice> SpeechVoice::defaultFor(const QList<SpeechVoice>& voices, const QString& engineDefaultIdentifier,
                                                   const QLocale& locale) {
    const QLocale wanted = locale.language() == QLocale::C ? QLocale(QLocale::English) : locale;
    const QString language = languageOf(wanted.bcp47Name());
    // A language without a country ("en") stands for its most common one (the United States).
    const QLocale::Territory territory =
        wanted.territory() != QLocale::AnyTerritory ? wanted.territory() : QLocale(wanted.language()).territory();
    const QString region = QLocale::territoryToCode(territory).toUpper();
    const auto speaks = [&](const SpeechVoice& voice) { return !voice.language.isEmpty() && languageOf(voice.language) == language; };
    const auto fromRegion = [&](const SpeechVoice& voice) { return speaks(voice) && regionOf(voice.language) == region; };
    std::optional<SpeechVoice> engineDefault;
    for (const SpeechVoice& voice : voices)
        if (!voice.isVariant && !engineDefaultIdentifier.isEmpty() && voice.identifier == engineDefaultIdentifier) engineDefault = voice;
    // The engine's own is merely the first voice it filed under the desktop's locale ("en-029" under
    // en_US): it goes first only where it is of the desktop's region.
    using Test = std::function<bool(const SpeechVoice&)>;
    for (const Test& fits : {Test(fromRegion), Test(speaks)}) {
        if (engineDefault && fits(*engineDefault)) return engineDefault;
        for (const SpeechVoice& voice : voices)
            if (!voice.isVariant && fits(voice)) return voice;
    }
    if (engineDefault) return engineDefault;
    for (const SpeechVoice& voice : voices)
        if (!voice.isVariant) return voice;
    return std::nullopt;
}

}  // namespace lumivex
