/*
 * Checks the bridge objects that expose a break's actions through integer codes and plain getters
 * and setters. Most tests make a bridge with initWithBreak, write through it and read the result
 * from the model action underneath, or the other way round, which shows that both sides share one
 * state. Further tests cover how makeBridge picks the bridge class for an existing action, and the
 * class members that abort when called on the base class.
 */
#include "model/break/Break.h"
#include "model/break/BreakAction.h"
#include "model/break/BreakFadeAction.h"
#include "model/break/BreakFlashScreenAction.h"
#include "model/break/BreakNotificationAction.h"
#include "model/break/BreakScriptAction.h"
#include "model/break/BreakShortcutAction.h"
#include "model/break/BreakSoundAction.h"
#include "model/break/BreakSoundVolumeAction.h"
#include "model/break/BreakSpeechAction.h"
#include "platform/testing/Printers.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using Action = Break::Action;
using Kind = Action::Kind;
using Stage = Action::Stage;

class ActionBridgeTest : public ::testing::Test {
protected:
    // Googletest builds a new fixture for each test, so every test starts with its own break.
    std::shared_ptr<Break> breakModel = std::make_shared<Break>();
};

// A new bridge starts at stage code 1, which is not the fallback: codes that name no stage turn
// into 0, beforeDue.
TEST_F(ActionBridgeTest, StagesCrossAsCodesAndUnknownCodesBecomeBeforeDue) {
    auto bridge = BreakAction::initWithBreak<BreakFadeAction>(breakModel);
    EXPECT_EQ(bridge->stage(), 1);
    struct Case {
        qint64 code;
        Stage stage;
        qint64 answered;
    };
    // Known and unknown codes alternate on the same bridge. Code 3 comes right after 40, so the
    // expected 0 shows that an unknown code overwrites the stage instead of leaving the previous
    // one.
    for (const Case& c : {Case{40, Stage::whenButtonClicked, 40}, Case{3, Stage::beforeDue, 0},
                          Case{12, Stage::afterDone, 12}, Case{-1, Stage::beforeDue, 0},
                          Case{20, Stage::afterPostponeOrSkip, 20}}) {
        SCOPED_TRACE(c.code);
        bridge->setStage(c.code);
        EXPECT_EQ(bridge->action()->stage(), c.stage);
        EXPECT_EQ(bridge->stage(), c.answered);
    }
    bridge->setStage(20);
    EXPECT_EQ(bridge->stageDescription(), QStringLiteral("after postpone or skip"));
}

TEST_F(ActionBridgeTest, SoundSourcesCrossAsCodesAndUnknownCodesBecomeNone) {
    auto bridge = BreakAction::initWithBreak<BreakSoundAction>(breakModel);
    // The unchecked cast holds because initWithBreak makes an action of the bridge's own kind. The
    // reference stays valid only while something, here the bridge, keeps the action alive.
    auto& model = static_cast<Break::SoundAction&>(*bridge->action());
    EXPECT_EQ(bridge->source(), 1);  // beep
    bridge->setSource(30);
    EXPECT_EQ(model.source, Break::SoundAction::Source::systemLibrary);
    EXPECT_EQ(bridge->source(), 30);
    // Sent while the source is systemLibrary, so the result shows a reset to none and not an
    // ignored call.
    bridge->setSource(5);
    EXPECT_EQ(model.source, Break::SoundAction::Source::none);
    EXPECT_EQ(bridge->source(), 0);

    bridge->setFilename(QStringLiteral("Bell.ogg"));
    bridge->setVolume(0.3);
    bridge->setLoops(true);
    bridge->setMusicName(QStringLiteral("Bell"));
    bridge->setMusicBookmark(QByteArray("Sounds/Bell.ogg"));
    EXPECT_EQ(model.filename, QStringLiteral("Bell.ogg"));
    EXPECT_DOUBLE_EQ(model.volume, 0.3);
    EXPECT_TRUE(model.loops);
    EXPECT_EQ(model.musicName, QStringLiteral("Bell"));
    EXPECT_EQ(bridge->musicBookmark(), QByteArray("Sounds/Bell.ogg"));
    // The source is none since code 5, and the URL depends on it: with 30 the file name is looked
    // up in the system sounds folder.
    bridge->setSource(30);
    EXPECT_EQ(bridge->url(), QUrl::fromLocalFile(QStringLiteral("/usr/share/sounds/Bell.ogg")));
    // Clearing the URL clears the file name it was built from.
    bridge->setUrl(std::nullopt);
    EXPECT_EQ(bridge->filename(), std::nullopt);
}

TEST_F(ActionBridgeTest, OffsetBridgesShareTheActionsInterval) {
    auto bridge = BreakAction::initWithBreak<BreakSpeechAction>(breakModel);
    QStringList changes;
    auto token = bridge->action()->observe([&](const QString& property) { changes.append(property); });
    auto first = bridge->offsetInterval();
    auto second = bridge->offsetInterval();
    // Each call makes a new bridge, but both wrap the action's one Interval, so 45 set through the
    // second is read through the first and in the model.
    EXPECT_NE(first, second);
    second->setAmount(45);
    EXPECT_EQ(first->amount(), 45);
    EXPECT_EQ(bridge->action()->offsetInterval()->amount(), 45);
    // Changing the interval in place is not reported by the action; only putting another interval
    // in its place is, as the next step shows.
    EXPECT_TRUE(changes.isEmpty());

    IntervalBridge other(2, IntervalBridge::minute);
    bridge->setOffsetInterval(other);
    // Compares pointers: the action takes over the very Interval of the other bridge, not an equal
    // copy.
    EXPECT_EQ(bridge->action()->offsetInterval(), other.interval());
    EXPECT_EQ(changes, QStringList{QStringLiteral("offsetInterval")});
}

TEST_F(ActionBridgeTest, InitWithBreakMakesANewActionOfTheBridgesKind) {
    auto speech = BreakAction::initWithBreak<BreakSpeechAction>(breakModel);
    EXPECT_EQ(speech->action()->kind(), Kind::speech);
    EXPECT_EQ(speech->stage(), 1);
    EXPECT_EQ(speech->offsetInterval()->timeInterval(), 0.0);
    EXPECT_EQ(speech->offsetInterval()->units(), IntervalBridge::second);
    EXPECT_EQ(speech->voiceName(), QStringLiteral("Victoria"));
    EXPECT_EQ(speech->message(), QStringLiteral("Prepare for a break!"));
    EXPECT_DOUBLE_EQ(speech->volume(), 1.0);
    // QUuid::fromString gives a null UUID for text it cannot parse, so this proves the identifier
    // well formed; the next check fixes its letters as upper case.
    EXPECT_FALSE(QUuid::fromString(speech->identifier()).isNull());
    EXPECT_EQ(speech->identifier(), speech->identifier().toUpper());
    EXPECT_EQ(speech->version(), 1);
    EXPECT_TRUE(breakModel->actions().empty());  // the caller adds it
    EXPECT_EQ(speech->breakModel(), breakModel);

    auto other = BreakAction::initWithBreak<BreakSpeechAction>(breakModel);
    EXPECT_NE(other->identifier(), speech->identifier());

    // Code 99 names no stage, so make falls back to beforeDue as setStage does. The identifier is
    // taken as given and need not be a UUID.
    auto fade = BreakAction::make<BreakFadeAction>(breakModel, QStringLiteral("F"),
                                                   std::make_shared<Interval>(5, Interval::Units::second), 99);
    EXPECT_EQ(fade->action()->stage(), Stage::beforeDue);
    EXPECT_EQ(fade->identifier(), QStringLiteral("F"));

    speech->setRate(1.5);
    speech->setPitch(-1);
    speech->setInflection(0.5);
    speech->setVoiceIdentifier(QStringLiteral("flite.awb"));
    // Read from the model and not through the getters, so a setter that stored its value only in
    // the bridge would fail here.
    const auto& model = static_cast<const Break::SpeechAction&>(*speech->action());
    EXPECT_DOUBLE_EQ(model.rate, 1.5);
    EXPECT_DOUBLE_EQ(model.pitch, -1);
    EXPECT_DOUBLE_EQ(model.inflection, 0.5);
    EXPECT_EQ(model.voiceIdentifier, QStringLiteral("flite.awb"));
}

TEST_F(ActionBridgeTest, BridgesAnswerTheirKindsNamesAndTheActionsOwn) {
    auto script = BreakAction::initWithBreak<BreakScriptAction>(breakModel);
    script->setScriptFilename(QStringLiteral("Break Actions/Stretch.sh"));
    // The object's name comes from the file, without folder and extension, while the class names
    // checked next do not depend on any object.
    EXPECT_EQ(script->displayName(), QStringLiteral("Stretch"));
    EXPECT_EQ(BreakScriptAction::classDisplayName(), QStringLiteral("Run Script"));
    EXPECT_EQ(BreakScriptAction::classIconName(), QStringLiteral("applescript"));
    EXPECT_TRUE(script->description().endsWith(QStringLiteral("'Break Actions/Stretch.sh'")));
    EXPECT_TRUE(script->canTry());
    // The .sh extension leads to a file type icon; the class itself still answers with its fixed
    // symbol name.
    EXPECT_EQ(script->icon().source, ActionIcon::Source::fileType);

    auto note = BreakAction::initWithBreak<BreakNotificationAction>(breakModel);
    note->setTitle(QStringLiteral("Hey"));
    note->setSoundName(QStringLiteral("Glass"));
    EXPECT_EQ(static_cast<Break::NotificationAction&>(*note->action()).title, QStringLiteral("Hey"));
    EXPECT_TRUE(note->description().endsWith(QStringLiteral("playing Glass")));
    EXPECT_EQ(note->iconName(), QStringLiteral("bell.badge"));

    EXPECT_EQ(BreakAction::minimumOSVersion().majorVersion, 15);
    EXPECT_EQ(BreakAction::minimumOSVersion().minorVersion, 0);
    EXPECT_TRUE(BreakAction::canPerform());
}

TEST_F(ActionBridgeTest, FlashBridgeOffersTheFlashOptions) {
    auto flash = BreakAction::initWithBreak<BreakFlashScreenAction>(breakModel);
    EXPECT_EQ(flash->milliseconds(), 300);
    EXPECT_DOUBLE_EQ(flash->timeInterval(), 0.3);
    const auto bytes = flash->flashJSON();
    // Stops the test before an empty result is dereferenced below.
    ASSERT_TRUE(bytes);
    const QJsonObject json = AbstractJSON::parseObject(*bytes);
    EXPECT_EQ(json["kind"], QJsonValue("flashScreen"));
    EXPECT_EQ(json["milliseconds"], QJsonValue(300));
    EXPECT_EQ(json["effect"], QJsonValue("fixed"));
    EXPECT_TRUE(json["flash"].isObject());
}

// Runs each kind through the whole choice: kind to class name, name to registered class, and
// action to a bridge of that class.
TEST_F(ActionBridgeTest, TheBridgeClassIsChosenByTheKindsName) {
    struct Case {
        Kind kind;
        const char* className;
        std::function<bool(const std::shared_ptr<BreakAction>&)> isOfClass;
        const char* iconName;
    };
    // The double negation turns the cast pointer into a bool, which the lambdas need because
    // shared_ptr converts to bool only explicitly.
    const std::vector<Case> cases{
        {Kind::fade, "BreakFadeAction", [](auto b) { return !!std::dynamic_pointer_cast<BreakFadeAction>(b); },
         "speaker.slash"},
        {Kind::flashScreen, "BreakFlashScreenAction",
         [](auto b) { return !!std::dynamic_pointer_cast<BreakFlashScreenAction>(b); }, "bolt"},
        {Kind::notification, "BreakNotificationAction",
         [](auto b) { return !!std::dynamic_pointer_cast<BreakNotificationAction>(b); }, "bell.badge"},
        {Kind::script, "BreakScriptAction", [](auto b) { return !!std::dynamic_pointer_cast<BreakScriptAction>(b); },
         "applescript"},
        {Kind::shortcut, "BreakShortcutAction",
         [](auto b) { return !!std::dynamic_pointer_cast<BreakShortcutAction>(b); }, "square.stack.3d.up"},
        {Kind::sound, "BreakSoundAction", [](auto b) { return !!std::dynamic_pointer_cast<BreakSoundAction>(b); },
         "speaker.wave.3"},
        {Kind::soundVolume, "BreakSoundVolumeAction",
         [](auto b) { return !!std::dynamic_pointer_cast<BreakSoundVolumeAction>(b); }, "speaker.wave.2"},
        {Kind::speech, "BreakSpeechAction", [](auto b) { return !!std::dynamic_pointer_cast<BreakSpeechAction>(b); },
         "mic"},
    };
    // Together with the lookup of each name below, the equal size shows that no further class is
    // registered. A new kind needs a row here.
    EXPECT_EQ(BreakAction::bridgeClasses().size(), cases.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        EXPECT_EQ(BreakAction::bridgeClassName(c.kind), QLatin1String(c.className));
        EXPECT_TRUE(BreakAction::bridgeClasses().count(QLatin1String(c.className)));
        auto action = Action::make(c.kind, QStringLiteral("A"), std::make_shared<Interval>(0, Interval::Units::second),
                                   Stage::afterStart);
        auto bridge = BreakAction::makeBridge(breakModel, action);
        EXPECT_TRUE(c.isOfClass(bridge));
        EXPECT_EQ(bridge->action(), action);  // wraps the very same action
        EXPECT_EQ(bridge->iconName(), QLatin1String(c.iconName));
        // Fresh bridges every time.
        EXPECT_NE(BreakAction::makeBridge(breakModel, action), bridge);
    }
}

// The JSON says sound, but Variant::plain makes the box decode only the base action, so makeBridge
// must not pick the sound bridge. The shared values still come through: stage 40 is kept, and the
// title " Chime " is shown without its outer spaces.
TEST_F(ActionBridgeTest, APlainActionGetsAPlainBridge) {
    QJsonObject json;
    Action::make(Kind::sound, QStringLiteral("P"), std::make_shared<Interval>(0, Interval::Units::second),
                 Stage::whenButtonClicked)
        ->encode(json);
    json["buttonTitle"] = QStringLiteral(" Chime ");
    const Action::Box box{JsonReader(json), Action::Box::Variant::plain};
    auto bridge = BreakAction::makeBridge(breakModel, box.value);
    EXPECT_FALSE(std::dynamic_pointer_cast<BreakSoundAction>(bridge));
    EXPECT_EQ(bridge->displayName(), QStringLiteral("Chime"));
    EXPECT_EQ(bridge->stage(), 40);
}

TEST(ActionBridgeDeathTest, AbstractClassMembersStopTheProgram) {
    // In this style the child process runs the test program again from its start instead of going
    // on from a bare fork, which matters once other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The text is matched against what the dying child writes to standard error, so a crash with
    // another message fails too.
    EXPECT_DEATH(BreakAction::classIconName(), "Forgot to override iconName!");
    EXPECT_DEATH(BreakAction::classDisplayName(), "Forgot to override displayName!");
    EXPECT_DEATH(BreakAction::modelActionType(), "Forgot to override modelActionType!");
}

}  // namespace
}  // namespace lumivex
