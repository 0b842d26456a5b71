// The one rule for the voice a language gets when none is chosen, on voices as the speechd engine
// lists them.
#include "platform/media/SpeechSynthesizer.h"

#include <gtest/gtest.h>

using namespace lumivex;

namespace {

// An excerpt of what speech-dispatcher 0.11 with espeak-ng gives under LANG=C.UTF-8: identifiers
// from the locale Qt files each voice under (it reads "en-029" as en_US and "bpy" not at all), tags
// from the server, and a variant beside its voice.
QList<SpeechVoice> speechdVoicesExcerpt() {
    const struct {
        const char* identifier;
        const char* tag;
    } listed[] = {
        {"C.Bishnupriya Manipuri", "bpy"},
        {"af_ZA.Afrikaans", "af"},
        {"de_DE.German", "de"},
        {"de_DE.German+Max", "de"},
        {"en_US.English (Caribbean)", "en-029"},
        {"en_US.English (America)", "en-US"},
        {"en_US.English (America)+Max", "en-US"},
        {"en_US.English (America, New York City)", "en-US-NYC"},
        {"en_GB.English (Great Britain)", "en-GB"},
        {"en_GB.English (Scotland)", "en-GB-SCOTLAND"},
        {"en_GB.English (Received Pronunciation)", "en-GB-X-RP"},
    };
    QList<SpeechVoice> voices;
    for (const auto& each : listed) {
        const QString identifier = QString::fromUtf8(each.identifier);
        voices << SpeechVoice{identifier, identifier.section('.', 1), each.tag, SpeechVoice::Gender::male};
    }
    SpeechVoice::markVariants(voices);
    return voices;
}

}  // namespace

TEST(SpeechVoices, TheDefaultIsOfTheDesktopsRegionTheEnginesOwnFirstThenOfItsLanguage) {
    const auto voices = speechdVoicesExcerpt();
    const struct {
        const char* locale;
        const char* engineDefault;
        const char* expected;
    } cases[] = {
        // The engine starts with the first voice it has, whatever it speaks: not a voice of the desktop's.
        {"C", "C.Bishnupriya Manipuri", "English (America)"},
        {"en_US", "C.Bishnupriya Manipuri", "English (America)"},
        {"en_GB", "C.Bishnupriya Manipuri", "English (Great Britain)"},
        {"en_GB", "en_GB.English (Scotland)", "English (Scotland)"},
        // The engine's own of the language, but of another region: Qt files "en-029" under en_US, and
        // the engine starts there with the first voice it filed.
        {"en_US", "en_US.English (Caribbean)", "English (America)"},
        {"en_GB", "en_US.English (Caribbean)", "English (Great Britain)"},
        {"C", "en_US.English (Caribbean)", "English (America)"},
        {"en", "en_GB.English (Great Britain)", "English (America)"},  // as the C locale's text is asked for
        {"en_US", "en_GB.English (Scotland)", "English (America)"},
        {"en_AU", "en_GB.English (Scotland)", "English (Scotland)"},  // no voice of the region: the engine's own
        {"en_US", "en_US.English (America)+Max", "English (America)"},  // a variant is no one's default
        {"en_AU", "", "English (Caribbean)"},  // no voice of the region: the first of the language
        {"de_AT", "en_US.English (America)", "German"},
        {"fr_FR", "de_DE.German", "German"},  // nobody speaks it: the engine's own
        {"fr_FR", "de_DE.German+Max", "Bishnupriya Manipuri"},  // else the first plain voice
    };
    for (const auto& c : cases) {
        const auto voice = SpeechVoice::defaultFor(voices, QString::fromUtf8(c.engineDefault), QLocale(QString::fromUtf8(c.locale)));
        ASSERT_TRUE(voice) << c.locale << " " << c.engineDefault;
        EXPECT_EQ(voice->name, c.expected) << c.locale << " " << c.engineDefault;
    }
    EXPECT_FALSE(SpeechVoice::defaultFor({}, {}, QLocale::c()));
}

TEST(SpeechVoices, ReadsLanguageAndRegionFromTags) {
    const struct {
        const char* tag;
        const char* language;
        const char* region;
    } cases[] = {{"en-US-NYC", "en", "US"}, {"en-029", "en", "029"}, {"en-GB-X-RP", "en", "GB"}, {"sr-Latn-RS", "sr", "RS"},
                 {"en_GB", "en", "GB"},     {"cmn", "cmn", ""},      {"en-GB-SCOTLAND", "en", "GB"}, {"", "", ""},
                 {"yue-x-jyutping", "yue", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(SpeechVoice::languageOf(c.tag), c.language) << c.tag;
        EXPECT_EQ(SpeechVoice::regionOf(c.tag), c.region) << c.tag;
    }
}
