// The speech performer's conversions, voice choice and notices.
#include "actions/tests/ActionsFixture.h"

#include "model/break/BreakSpeechAction.h"

#include "platform/testing/LogCapture.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

struct SpeechFixture : ActionsFixture {
    std::shared_ptr<SpeechActionPerformer> performer = std::make_shared<SpeechActionPerformer>(speech, center);
    std::shared_ptr<BreakBridge> bridge = makeBreak();
    SpeechFixture() {
        // Installed order is Alex, Anna, Daniel, while the listing gives Anna, Daniel, Alex, so a
        // listing that forgot to sort would be noticed. Alex also serves as the default voice in
        // these tests.
        speech->installed = {{"en_US.Alex", "Alex", "en-US", SpeechVoice::Gender::male},
                             {"de_DE.Anna", "Anna", "de-DE", SpeechVoice::Gender::female},
                             {"en_GB.Daniel", "Daniel", "en-GB", SpeechVoice::Gender::unspecified}};
    }
    std::shared_ptr<BreakSpeechAction> action(const QString& id) { return addAction<BreakSpeechAction>(bridge, 1, 0, id); }
};

}  // namespace

TEST(SpeechPerformer, RatesAndPitchesMapOntoTheSynthesizerRanges) {
    SpeechFixture f;
    // Rates from 80 to 500 map linearly onto -1 to 1, and values beyond either end are held there:
    // 200 gives -1 + 2 * (200 - 80) / 420, about -0.43. Zero and negative rates give 0, the middle
    // of the range, instead of being held at -1.
    struct { double legacy, expected; } rates[] = {{200, -1 + 2.0 * 120 / 420}, {50, -1}, {80, -1}, {900, 1}, {500, 1}, {-1, 0}, {0, 0}};
    for (const auto& r : rates) EXPECT_NEAR(f.performer->avRateForLegacyRate(r.legacy), r.expected, 1e-12) << r.legacy;
    // The pitch is divided by 40 and kept between 0.5 and 2: 60 gives 1.5, 10 would give 0.25 and
    // is raised to 0.5, and 100 would give 2.5 and is lowered to 2. Zero means unset and gives 1.
    struct { double legacy, expected; } pitches[] = {{40, 1.0}, {10, 0.5}, {100, 2.0}, {0, 1.0}, {60, 1.5}};
    for (const auto& p : pitches) EXPECT_DOUBLE_EQ(SpeechActionPerformer::avPitchForLegacyPitch(p.legacy), p.expected) << p.legacy;
}

TEST(SpeechPerformer, FindsTheVoiceByIdentifierOlderIdentifierOrName) {
    SpeechFixture f;
    auto a = f.action("a");
    // The cases follow the order of the search: the exact identifier, then the last component of
    // an older identifier, then the name, then the default voice. Case does not matter for the
    // component or the name, as "daniel" and "ALEX" show. A component that matches nothing, such
    // as "Nobody", lets the name decide.
    struct { const char* identifier; const char* name; const char* expected; } cases[] = {
        {"de_DE.Anna", "", "Anna"},
        {"org.older.speech.voice.daniel", "", "Daniel"},
        {"org.older.speech.voice.Nobody", "anna", "Anna"},
        {"", "ALEX", "Alex"},
        {"", "Nobody", "Alex"},  // the default voice
    };
    for (const auto& c : cases) {
        // One action serves every case, so both fields are set each time, even to empty, or the
        // previous case would influence the search.
        a->setVoiceIdentifier(c.identifier);
        a->setVoiceName(c.name);
        const auto voice = f.performer->voiceForAction(*a);
        ASSERT_TRUE(voice) << c.identifier;
        EXPECT_EQ(voice->name, c.expected) << c.identifier << " / " << c.name;
    }
}

// Speaking reads the action and writes nothing back: the break it belongs to is saved after the
// break, and whatever the performer left in it would be stored as the user's choice.
TEST(SpeechPerformer, SpeakingLeavesTheActionAsStored) {
    // Each case holds what is stored in the action, followed by the voice and pitch the
    // synthesizer should receive. The expected rate is worked out in the loop, because an unset
    // one comes from the synthesizer.
    struct Case {
        const char* identifier;
        const char* name;
        double rate, pitch, inflection;
        const char* voiceSpoken;
        double pitchSpoken;
    } cases[] = {
        // The voice's own rate (the synthesizer's default) and pitch, the desktop's voice.
        {"", "", 0, 0, 0, "Alex", 1.0},
        // An older identifier found by its last component; its rate and pitch unset.
        {"org.older.speech.voice.Anna", "", 0, 0, 0, "Anna", 1.0},
        // A name only, a pitch set: the rate stays the voice's own.
        {"", "daniel", 0, 60, 12, "Daniel", 1.5},
        // A voice no longer installed, with rate and pitch set.
        {"org.older.speech.voice.Nobody", "Nobody", 290, 40, 50, "Alex", 1.0},
    };
    for (const Case& c : cases) {
        SpeechFixture f;
        auto a = f.action("a");
        a->setVoiceIdentifier(c.identifier);
        a->setVoiceName(c.name);
        a->setRate(c.rate);
        a->setPitch(c.pitch);
        a->setInflection(c.inflection);
        // The utterance below is expected at 1.0, so a volume above the range must not reach the
        // synthesizer as it is.
        a->setVolume(3);
        // The copy is taken after the last setter, so any difference later comes from speaking.
        // Comparing the whole document also catches changes in fields that are not checked one by
        // one below.
        const auto before = f.bridge->document()->json();
        ASSERT_TRUE(before);
        f.performer->performAction(a);
        // The utterance is ended before the comparison, so that anything written back at the end
        // of speech would show as well.
        f.speech->finishSpeaking();
        EXPECT_EQ(f.bridge->document()->json(), before) << c.identifier << " / " << c.name;
        EXPECT_EQ(a->voiceIdentifier(), c.identifier);
        EXPECT_EQ(a->voiceName(), c.name);
        EXPECT_EQ(a->rate(), c.rate);
        EXPECT_EQ(a->pitch(), c.pitch);
        EXPECT_EQ(a->inflection(), c.inflection);
        ASSERT_EQ(f.speech->spoken.size(), 1u);
        const SpeechUtterance& spoken = f.speech->spoken[0];
        ASSERT_TRUE(spoken.voice) << c.identifier;
        EXPECT_EQ(spoken.voice->name, c.voiceSpoken) << c.identifier << " / " << c.name;
        // A rate above zero is converted, for example 290 to -1 + 2 * 210 / 420 = 0, while an
        // unset one becomes the synthesizer's default. The default is used for the utterance only
        // and must not end up in the action.
        const double rate = c.rate > 0 ? f.performer->avRateForLegacyRate(c.rate) : f.speech->defaultRate();
        EXPECT_DOUBLE_EQ(spoken.rate, rate) << c.identifier;
        EXPECT_DOUBLE_EQ(spoken.pitchMultiplier, c.pitchSpoken) << c.identifier;
        EXPECT_DOUBLE_EQ(spoken.volume, 1.0);
    }
}

TEST(SpeechPerformer, ASecondMessageEndsTheFirstAndAnEmptyOneSaysNothing) {
    SpeechFixture f;
    auto first = f.action("first");
    auto second = f.action("second");
    auto empty = f.action("empty");
    empty->setMessage(QString());
    f.performer->performAction(first);
    // The first message is still being spoken here, so it has to be stopped, and its end posted,
    // before the second starts.
    f.performer->performAction(second);
    // This ends the second message, so the empty one meets an idle performer and its silence
    // cannot be put down to a message in progress.
    f.speech->finishSpeaking();
    f.performer->performAction(empty);
    EXPECT_EQ(f.notices, (QStringList{"started first", "stopped first", "started second", "stopped second"}));
    EXPECT_EQ(f.speech->spoken.size(), 2u);
}

TEST(SpeechPerformer, AMessageThatCannotBeSpokenFailsThatActionAloneWithOneLine) {
    SpeechFixture f;
    LogCapture log;
    // The synthesizer refuses the utterance at once, so unlike a failure in the middle of speech
    // this posts no notice at all.
    f.speech->canSpeak = false;
    f.performer->performAction(f.action("a"));
    EXPECT_EQ(f.notices, QStringList()) << "the action did not start";
    EXPECT_FALSE(f.performer->performing());
    const QString error = SpeechActionPerformer::unableToSpeak().description;
    ASSERT_EQ(log.errors().size(), 1) << log.lines().join('\n').toStdString();
    // The line identifies the action by the text it speaks, then gives the synthesizer's reason
    // and the performer's own error. The text is the message a new action has, since the test sets
    // none.
    EXPECT_TRUE(log.errors()[0].contains("Speak Text \"Prepare for a break!\": the speech server has gone; LumivexAction error 6: " + error))
        << log.errors()[0].toStdString();

    // The next action asks the synthesizer again.
    f.speech->canSpeak = true;
    f.performer->performAction(f.action("b"));
    EXPECT_EQ(f.notices, QStringList{"started b"});
    EXPECT_EQ(log.errors().size(), 1);
}

TEST(SpeechPerformer, AnUtteranceThatFailsAfterItWasTakenIsLoggedAsOneRefused) {
    SpeechFixture f;
    LogCapture log;
    f.performer->performAction(f.action("a"));
    EXPECT_EQ(f.notices, QStringList{"started a"});
    // The start was already posted when the failure arrives, so an end must follow it, and the
    // performer must not stay busy. The log line is the same as for an utterance refused at once.
    f.speech->failSpeaking();
    EXPECT_EQ(f.notices, (QStringList{"started a", "stopped a"}));
    EXPECT_FALSE(f.performer->performing());
    ASSERT_EQ(log.errors().size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(log.errors()[0].contains("Speak Text \"Prepare for a break!\": the speech server has gone; LumivexAction error 6"))
        << log.errors()[0].toStdString();
    // One that ends by itself is no failure.
    f.performer->performAction(f.action("b"));
    f.speech->finishSpeaking();
    // A normal end takes the same way out as far as notices go, but must not add an error.
    EXPECT_EQ(log.errors().size(), 1);
}

TEST(SpeechPerformer, BeforeTheVoicesAreListedTheActionsOwnVoiceIsAskedForByName) {
    SpeechFixture f;
    // The voices cannot be looked up yet. Falling back to the default would speak with Alex, so
    // the utterance has to carry the identifier and name stored in the action.
    f.speech->ready = false;
    auto action = f.action("a");
    action->setVoiceIdentifier(QStringLiteral("en_GB.Daniel"));
    action->setVoiceName(QStringLiteral("Daniel"));
    f.performer->performAction(action);
    ASSERT_EQ(f.speech->spoken.size(), 1u);
    ASSERT_TRUE(f.speech->spoken[0].voice);
    EXPECT_EQ(f.speech->spoken[0].voice->identifier, "en_GB.Daniel");
    EXPECT_EQ(f.speech->spoken[0].voice->name, "Daniel");
    EXPECT_EQ(action->voiceName(), "Daniel");
}

TEST(SpeechPerformer, ListsVoicesByLanguageThenGender) {
    SpeechFixture f;
    // The order is de-DE, en-GB, en-US, which puts Anna first although Alex was installed first. A
    // voice of unspecified gender is listed as neuter, as Daniel shows.
    auto all = f.performer->availableVoiceAttributesIncludeAll(true);
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0]["VoiceName"], "Anna");
    EXPECT_EQ(all[0]["VoiceGender"], "VoiceGenderFemale");
    EXPECT_EQ(all[1]["VoiceLocaleIdentifier"], "en-GB");
    EXPECT_EQ(all[1]["VoiceGender"], "VoiceGenderNeuter");
    // A voice is visible when the map gives it 1. Daniel is not in the map and is hidden like Anna
    // with 0, which leaves Alex alone. Asking for all voices ignores the map.
    f.performer->setVisibleIdentifiers(QVariantMap{{"en_US.Alex", 1}, {"de_DE.Anna", 0}});
    EXPECT_EQ(f.performer->availableVoiceAttributesIncludeAll(false).size(), 1);
    EXPECT_EQ(f.performer->availableVoiceAttributesIncludeAll(true).size(), 3);
}

TEST(SpeechPerformer, PreferredVoicesAreThePlainVoicesOfTheDesktopsLanguage) {
    SpeechFixture f;
    // Sorted last, so a new action would take it were every voice preferred. Its base voice is not
    // installed, so the "+" is part of its name.
    f.speech->installed << SpeechVoice{"yue_HK.Jyutping+grandma", "Jyutping+grandma", "yue", SpeechVoice::Gender::unspecified}
                        << SpeechVoice{"C.Klingon", "Klingon", "", SpeechVoice::Gender::unspecified}
                        << SpeechVoice{"en_US.Alex+Max", "Alex+Max", "en-US", SpeechVoice::Gender::male}
                        << SpeechVoice{"de_DE.Anna+croak", "Anna+croak", "de-DE", SpeechVoice::Gender::female};
    // A "+" marks a variant when the part before it is an installed voice: "Alex+Max" and
    // "Anna+croak" are therefore left out everywhere. C and POSIX count as English. The country
    // does not narrow the choice, so de_AT gets the German voice and en_US also the British one.
    // Klingon has no language and sorts first when every plain voice is preferred.
    const struct {
        const char* locale;
        QStringList preferred;  // in list order
    } cases[] = {
        {"C", {"Daniel", "Alex"}},     {"POSIX", {"Daniel", "Alex"}}, {"en_US", {"Daniel", "Alex"}},
        {"en_GB", {"Daniel", "Alex"}}, {"de_DE", {"Anna"}},           {"de_AT", {"Anna"}},
        // Nobody speaks it: every plain voice.
        {"fr_FR", {"Klingon", "Anna", "Daniel", "Alex", "Jyutping+grandma"}},
    };
    // A default-constructed QLocale copies the current default. That default is shared by the
    // whole process, so it is kept here and put back after the loop, or later tests would run
    // under the last case's language.
    const QLocale before;
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        QStringList listed;
        for (const QVariantMap& voice : f.performer->availableVoiceAttributesIncludeAll(false)) listed << voice["VoiceName"].toString();
        EXPECT_EQ(listed, c.preferred) << c.locale;
        // The full listing keeps the variants and does not depend on the locale.
        EXPECT_EQ(f.performer->availableVoiceAttributesIncludeAll(true).size(), f.speech->installed.size()) << c.locale;
    }
    QLocale::setDefault(before);
    // With no voices there is no set of preferred ones at all.
    EXPECT_FALSE(SpeechActionPerformer::preferredIdentifiers({}, QLocale::c()));
}

TEST(SpeechPerformer, ANewActionsVoiceIsAPlainVoiceOfTheDesktopsLanguage) {
    SpeechFixture f;
    f.speech->installed << SpeechVoice{"en_US.Alex+Max", "Alex+Max", "en-US", SpeechVoice::Gender::male}
                        << SpeechVoice{"en_GB.Daniel+croak", "Daniel+croak", "en-GB", SpeechVoice::Gender::male}
                        << SpeechVoice{"C.Klingon", "Klingon", "", SpeechVoice::Gender::unspecified};
    // The desktop's language outweighs the engine's default: a plain voice of the same country
    // comes first, then one of the same language. For en_AU that is Alex, the first English voice
    // as installed, although the listing puts Daniel before it. The engine's default decides when
    // nobody speaks the language, but only if it is a plain voice: in the last case it is a
    // variant, and neither it nor its base Daniel is taken.
    const struct {
        const char* locale;
        const char* engineDefault;
        const char* expected;
    } cases[] = {
        {"C", "de_DE.Anna", "Alex"},  // the engine's voice of another language: the desktop's country first
        {"C", "en_GB.Daniel", "Alex"},  // the engine's voice of the language, of another country
        {"en_GB", "en_GB.Daniel", "Daniel"},
        {"C", "en_US.Alex+Max", "Alex"},  // a variant: its voice
        {"en_GB", "C.Klingon", "Daniel"},
        {"en_AU", "C.Klingon", "Alex"},  // no voice of the country: the first of the language
        {"de_AT", "en_US.Alex", "Anna"},
        {"fr_FR", "de_DE.Anna", "Anna"},  // nobody speaks it: the engine's voice
        {"fr_FR", "en_GB.Daniel+croak", "Alex"},
    };
    const QLocale before;
    for (const auto& c : cases) {
        // Both the engine's default and the locale have to be in place before the listing is asked
        // for, since the marked voice depends on the two together.
        f.speech->defaultIdentifier = QString::fromLatin1(c.engineDefault);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        // The listing marks the synthesizer's default voice, whether it lists every voice or the preferred ones.
        for (const bool all : {false, true}) {
            // The names of all marked voices are collected and compared as a list, so a listing
            // that marks none or more than one fails too.
            QStringList marked;
            for (const QVariantMap& each : f.performer->availableVoiceAttributesIncludeAll(all))
                if (each.value(SpeechActionPerformer::isDefaultKey).toBool()) marked << each["VoiceName"].toString();
            EXPECT_EQ(marked, QStringList{c.expected}) << c.locale << " " << c.engineDefault << " all: " << all;
        }
    }
    QLocale::setDefault(before);
}
