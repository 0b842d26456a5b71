// The output-volume double writes in the order the real one must.
#include "platform/media/DBusUserNotifications.h"
#include "platform/media/PulseOutputVolume.h"
#include "platform/media/QtSoundPlayer.h"
#include "platform/media/QtSpeechSynthesizer.h"
#include "platform/media/testing/FakeMedia.h"
#include "platform/testing/EventLoop.h"

#include <gtest/gtest.h>

using namespace lumivex;
using namespace lumivex::testkit;

TEST(FakeOutputVolume, WritesMutesOnFirstAndOffLastOnlyToTheSameDevice) {
    FakeOutputVolume volume;
    volume.current = OutputVolumeSnapshot{3, "sink", {{1, 0.5f}}, {{0, false}}};
    EXPECT_TRUE(volume.apply({3, "sink", {{1, 0.0f}}, {{0, true}}}));
    EXPECT_EQ(volume.lastWrites, (QStringList{"mute 0", "volume 1"}));
    EXPECT_TRUE(volume.apply({3, "sink", {{1, 0.2f}}, {{0, false}}}));
    EXPECT_EQ(volume.lastWrites, (QStringList{"volume 1", "unmute 0"}));
    EXPECT_FALSE(volume.apply({4, "sink", {{1, 0.2f}}, {}}));
}

TEST(ThemeSounds, OnlyPlainNamesAreLookedUp) {
    for (const char* name : {"", "../bell", "/etc/passwd", ".hidden"})
        EXPECT_TRUE(QtSoundPlayer::themeSoundPath(name).isEmpty()) << name;
}

// What the user typed is what the server shows: escaped for a server that reads the body as
// markup, left alone for one that shows it as it is.
TEST(NotificationBody, IsSentSoTheServerShowsTheTextAsTyped) {
    const QStringList markup{"actions", "body", "body-hyperlinks", "body-markup"};
    const QStringList plain{"actions", "body"};
    const struct {
        const char* typed;
        const char* forMarkup;
    } rows[] = {
        {"Tom & Jerry <b>BOLD</b> 5 < 6", "Tom &amp; Jerry &lt;b&gt;BOLD&lt;/b&gt; 5 &lt; 6"},
        {"6 > 5", "6 &gt; 5"},
        {"say \"hi\" and 'bye'", "say &quot;hi&quot; and 'bye'"},
        // Typed as it stands: the user sees the entity, not the character it names.
        {"already &amp; escaped &lt;i&gt;", "already &amp;amp; escaped &amp;lt;i&amp;gt;"},
        {"<a href=\"https://example.org\">link</a>", "&lt;a href=&quot;https://example.org&quot;&gt;link&lt;/a&gt;"},
        {"Caf\u00e9 \u2615 no markup", "Caf\u00e9 \u2615 no markup"},
        {"", ""},
    };
    for (const auto& row : rows) {
        const QString typed = QString::fromUtf8(row.typed);
        EXPECT_EQ(DBusUserNotifications::bodyText(typed, markup), QString::fromUtf8(row.forMarkup)) << row.typed;
        EXPECT_EQ(DBusUserNotifications::bodyText(typed, plain), typed) << row.typed;
        EXPECT_EQ(DBusUserNotifications::bodyText(typed, {}), typed) << row.typed;
    }
}

TEST(PulseOutputVolume, WithoutASoundServerThereIsNothingToReadOrWrite) {
    // Each test process has its own runtime folder, so no server is reachable here.
    PulseOutputVolume volume;
    EXPECT_FALSE(volume.currentSnapshot());
    EXPECT_FALSE(volume.apply({1, "sink", {{1, 0.5f}}, {{0, false}}}));
}

TEST(QtSpeechSynthesizer, WithoutAnAudioOutputNothingIsSpoken) {
    // flite needs no daemon; with no sound server here there is no audio output.
    // The utterance is taken, then fails once the engine's thread found no sound server.
    QtSpeechSynthesizer speech(QStringLiteral("flite"));
    bool finished = false;
    speech.onFinished = [&] { finished = true; };
    EXPECT_TRUE(speech.speak({QStringLiteral("Break"), std::nullopt, 0, 1, 1}));
    EXPECT_FALSE(finished);
    ASSERT_TRUE(runEventLoopUntil([&] { return finished; }, 20000));
    EXPECT_FALSE(speech.isSpeaking());
    EXPECT_EQ(speech.errorString(), QStringLiteral("there is no audio output"));
}

TEST(SpeechVoices, AVariantIsANamePlusSomethingBesideItsVoice) {
    const auto voice = [](const char* name) {
        return SpeechVoice{QStringLiteral("en.") + name, name, "en", SpeechVoice::Gender::unspecified};
    };
    QList<SpeechVoice> voices{voice("English (America)"), voice("English (America)+Max"), voice("English (America)+"),
                              voice("+Max"),              voice("Jyutping+grandma"),      voice("A+B+C"),
                              voice("A+B")};
    SpeechVoice::markVariants(voices);
    QStringList variants;
    for (const SpeechVoice& each : voices)
        if (each.isVariant) variants << each.name;
    EXPECT_EQ(variants, (QStringList{"English (America)+Max", "A+B+C"}));
}
