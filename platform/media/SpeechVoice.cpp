#include "platform/media/SpeechSynthesizer.h"

#include <QRegularExpression>

#include <functional>

namespace lumivex {

namespace {

QStringList subtags(const QString& tag) { return tag.split(QRegularExpression(QStringLiteral("[-_]"))); }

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
    const QString region = QLocale::territoryToCode(wanted.territory()).toUpper();
    const auto speaks = [&](const SpeechVoice& voice) { return !voice.language.isEmpty() && languageOf(voice.language) == language; };
    const auto fromRegion = [&](const SpeechVoice& voice) { return speaks(voice) && regionOf(voice.language) == region; };
    std::optional<SpeechVoice> engineDefault;
    for (const SpeechVoice& voice : voices)
        if (!voice.isVariant && !engineDefaultIdentifier.isEmpty() && voice.identifier == engineDefaultIdentifier) engineDefault = voice;
    if (engineDefault && speaks(*engineDefault)) return engineDefault;
    using Test = std::function<bool(const SpeechVoice&)>;
    for (const Test& fits : {Test(fromRegion), Test(speaks)})
        for (const SpeechVoice& voice : voices)
            if (!voice.isVariant && fits(voice)) return voice;
    if (engineDefault) return engineDefault;
    for (const SpeechVoice& voice : voices)
        if (!voice.isVariant) return voice;
    return std::nullopt;
}

}  // namespace lumivex
