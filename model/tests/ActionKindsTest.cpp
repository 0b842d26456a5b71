/*
 * Checks what each kind of break action adds to the common base: its defaults, stored keys,
 * tolerant reading, description, and the values worked out from its fields. The first group builds
 * actions with fixed base values, changes public fields and compares the encoded JSON or computed
 * results, mostly through tables of cases. The second group uses a fixture that points the sound
 * lookup at temporary folders, then checks how source, file name and bookmark together give a URL.
 * The folder providers are static, so the fixture installs them before each test and removes them
 * after it.
 */
#include "model/break/FadeAction.h"
#include "model/break/FlashScreenAction.h"
#include "model/break/NotificationAction.h"
#include "model/break/ScriptAction.h"
#include "model/break/ShortcutAction.h"
#include "model/break/SoundAction.h"
#include "model/break/SoundVolumeAction.h"
#include "model/break/SpeechAction.h"
#include "model/tests/ActionTestValues.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/Printers.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lumivex {
namespace {

using Action = Break::Action;
using Kind = Action::Kind;
using Stage = Action::Stage;
using SoundAction = Break::SoundAction;
using Source = SoundAction::Source;

using lumivex::testkit::encoded;

// The identifier, offset and stage are fixed, so two actions of one kind encode to equal objects
// and can be compared whole.
std::shared_ptr<Action> newAction(Kind kind) {
    return Action::make(kind, QStringLiteral("ID"), std::make_shared<Interval>(0, Interval::Units::second),
                        Stage::afterStart);
}

// The base keys of an action of the kind, without the kind's own.
QJsonObject baseKeys(Kind kind) {
    QJsonObject object = encoded(*newAction(kind));
    QJsonObject base;
    for (const char* key : {"kind", "version", "identifier", "offsetInterval", "stage", "buttonTitle"})
        base[QLatin1String(key)] = object[QLatin1String(key)];
    return base;
}

// Expected objects are the base keys plus the kind's own. As whole objects are compared, an
// unexpected extra key fails as well: a new notification must not store a soundName, nor a new
// sound a filename.
TEST(ActionKindsTest, NewActionsHaveTheirKindsDefaults) {
    struct Case {
        Kind kind;
        QJsonObject ownKeys;
        const char* icon;
        const char* name;
    };
    const QJsonObject flashColor{{"hue", 0.0}, {"saturation", 1.0}, {"brightness", 1.0}, {"alpha", 1.0}};
    const std::vector<Case> cases{
        {Kind::fade, {{"duration", 3}}, "speaker.slash", "Fadeout Sound"},
        {Kind::flashScreen, {{"flash", flashColor}, {"milliseconds", 300}, {"effect", "fixed"}}, "bolt", "Flash Screen"},
        {Kind::notification, {{"title", "Lumivex"}, {"message", "Prepare for a break!"}}, "bell.badge",
         "Display Notification"},
        {Kind::script, {{"scriptFilename", "Lumivex"}}, "applescript", "Run Script"},
        {Kind::shortcut, {{"shortcutIdentifier", ""}, {"shortcutName", ""}, {"input", ""}}, "square.stack.3d.up",
         "Run Shortcut"},
        {Kind::sound, {{"source", "beep"}, {"volume", 1.0}, {"loops", false}}, "speaker.wave.3", "Play Sound"},
        {Kind::soundVolume, {{"operation", "mute"}, {"amount", 50.0}, {"duration", 3.0}, {"rememberVolume", false}},
         "speaker.wave.2", "Sound Volume"},
        {Kind::speech,
         {{"voiceName", "Victoria"}, {"voiceIdentifier", "com.apple.speech.synthesis.voice.Victoria"}, {"rate", 0},
          {"pitch", 0}, {"inflection", 0}, {"volume", 1.0}, {"message", "Prepare for a break!"}},
         "mic", "Speak Text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Action::rawValue(c.kind).toStdString());
        const auto action = newAction(c.kind);
        QJsonObject expected = baseKeys(c.kind);
        // Adds the kind's own keys to the base ones; the two sets do not overlap.
        for (auto it = c.ownKeys.begin(); it != c.ownKeys.end(); ++it) expected[it.key()] = it.value();
        EXPECT_EQ(encoded(*action), expected);
        EXPECT_EQ(action->kind(), c.kind);
        EXPECT_EQ(action->decodedKind(), Kind::script);  // actions built in code keep script
        EXPECT_EQ(action->kindIconName(), QLatin1String(c.icon));
        EXPECT_EQ(action->kindDisplayName(), QLatin1String(c.name));
        EXPECT_EQ(action->iconName(), QLatin1String(c.icon));
    }
}

TEST(ActionKindsTest, EachKindKeyIsReadOnItsOwnFromItsDefault) {
    // Only the base keys: the volume kind takes all its defaults, the shortcut kind too.
    const Action::Box volume{JsonReader(baseKeys(Kind::soundVolume))};
    // All the kind's own keys are absent here, so each one has to come from its default.
    EXPECT_EQ(encoded(*volume.value), encoded(*newAction(Kind::soundVolume)));
    const Action::Box shortcut{JsonReader(baseKeys(Kind::shortcut))};
    EXPECT_EQ(encoded(*shortcut.value), encoded(*newAction(Kind::shortcut)));

    QJsonObject flash = encoded(*newAction(Kind::flashScreen));
    flash.remove("effect");
    EXPECT_EQ(std::static_pointer_cast<Break::FlashScreenAction>(Action::Box{JsonReader(flash)}.value)->effect,
              DisplayEffect::fixed);

    // A key missing, of another type or naming no case is that key's default alone, and only a
    // value that was there is noted as not read.
    const std::vector<std::tuple<Kind, const char*, QJsonValue>> cases{
        {Kind::flashScreen, "milliseconds", QJsonValue::Undefined},
        {Kind::flashScreen, "effect", "sparkle"},
        {Kind::flashScreen, "flash", "red"},
        {Kind::fade, "duration", "3"},
        {Kind::notification, "title", QJsonValue::Undefined},
        {Kind::notification, "soundName", 3},
        {Kind::script, "scriptFilename", QJsonValue::Undefined},
        {Kind::sound, "source", "radio"},
        {Kind::sound, "source", QJsonValue::Undefined},
        {Kind::sound, "volume", QJsonValue::Undefined},
        {Kind::sound, "loops", QJsonValue::Undefined},
        {Kind::sound, "musicBookmark", "not base64!"},
        {Kind::soundVolume, "operation", "louder"},
        {Kind::soundVolume, "amount", "50"},
        {Kind::speech, "message", QJsonValue::Undefined},
        {Kind::speech, "rate", QJsonValue::Undefined},
        {Kind::speech, "voiceName", false},
    };
    // Each row damages one key of an otherwise complete action. The result must equal a new action
    // apart from the title, so neither the action as a whole nor a neighbouring key may be lost.
    for (const auto& [kind, key, value] : cases) {
        SCOPED_TRACE(Action::rawValue(kind).toStdString() + "." + key);
        QJsonObject json = encoded(*newAction(kind));
        // Differs from a new action's title, so the comparison would notice an action that was
        // rebuilt from defaults instead of read.
        json["buttonTitle"] = "Kept";
        // In the table, Undefined stands for a key that is absent, as opposed to one with an
        // unusable value.
        if (value.isUndefined())
            json.remove(QLatin1String(key));
        else
            json[QLatin1String(key)] = value;
        // Needs a name of its own, because the notes gathered while the box decodes are read from
        // it afterwards.
        const JsonReader reader(json);
        const Action::Box box{reader};
        QJsonObject expected = encoded(*newAction(kind));
        expected["buttonTitle"] = "Kept";
        EXPECT_EQ(encoded(*box.value), expected);
        // Tells apart what the values cannot: a fade duration of "3" as text ends as 3 either way,
        // since the default is 3 too, but the note shows that the text was not converted.
        EXPECT_EQ(reader.readAsDefault(), value.isUndefined() ? QStringList() : QStringList{QLatin1String(key)});
    }
    // A colour that lacks components keeps the ones it has.
    QJsonObject partial = encoded(*newAction(Kind::flashScreen));
    // Only the hue is given, so 0.5 is kept and the other three components take their default of
    // 1.
    partial["flash"] = QJsonObject{{"hue", 0.5}};
    EXPECT_EQ(std::static_pointer_cast<Break::FlashScreenAction>(Action::Box{JsonReader(partial)}.value)->flash,
              ColorComponents(0.5, 1, 1, 1));
}


// A description is the common part, with name, kind, identifier, offset and stage, followed by the
// kind's own fields. Some checks compare only the ending, others the full text.
TEST(ActionKindsTest, KindsDescribeTheirOwnFields) {
    auto fade = newAction(Kind::fade);
    EXPECT_TRUE(fade->description().endsWith(QStringLiteral("after start 3s"))) << fade->description().toStdString();

    auto flash = std::static_pointer_cast<Break::FlashScreenAction>(newAction(Kind::flashScreen));
    EXPECT_EQ(flash->description(),
              QStringLiteral("Flash Screen (flashScreen) action (ID) at 0 secs after start ColorComponents: hue: 0.0, "
                             "saturation: 1.0, brightness: 1.0, alpha: 1.0 300ms"));

    auto note = std::static_pointer_cast<Break::NotificationAction>(newAction(Kind::notification));
    EXPECT_TRUE(note->description().endsWith(QStringLiteral(" 'Lumivex'; 'Prepare for a break!', playing beep")));
    // The description says beep when no sound name is set, but the JSON leaves the key out, so the
    // fallback is never stored as if it had been chosen.
    EXPECT_FALSE(encoded(*note).contains("soundName"));
    note->soundName = QStringLiteral("Glass");
    EXPECT_TRUE(note->description().endsWith(QStringLiteral("playing Glass")));
    EXPECT_EQ(encoded(*note)["soundName"], QJsonValue("Glass"));

    auto script = std::static_pointer_cast<Break::ScriptAction>(newAction(Kind::script));
    script->scriptFilename = QStringLiteral("Break Actions/Stretch.sh");
    // The description opens with the display name, here the file's "Stretch", and not with the
    // kind's "Run Script".
    EXPECT_EQ(script->description(),
              QStringLiteral("Stretch (script) action (ID) at 0 secs after start 'Break Actions/Stretch.sh'"));

    auto speech = newAction(Kind::speech);
    EXPECT_EQ(speech->description(),
              QStringLiteral("Speak Text (speech) action (ID) at 0 secs after start Victoria "
                             "(com.apple.speech.synthesis.voice.Victoria), rate: 0.0, pitch: 0.0, inflection: 0.0, "
                             "volume: 1.0, message: 'Prepare for a break!'"));

    auto shortcut = newAction(Kind::shortcut);
    // With no shortcut chosen, nothing follows the common part.
    EXPECT_EQ(shortcut->description(), QStringLiteral("Run Shortcut (shortcut) action (ID) at 0 secs after start"));
}

TEST(ActionKindsTest, ShortcutCanBeTriedOnlyOnceChosen) {
    auto shortcut = std::static_pointer_cast<Break::ShortcutAction>(newAction(Kind::shortcut));
    // Checked first, so that the refusal below can be put down to the empty identifier and not to
    // the system.
    ASSERT_TRUE(Action::systemAllowsTrying());
    EXPECT_FALSE(shortcut->canTry());
    // The identifier alone decides; the shortcut's name is still empty.
    shortcut->shortcutIdentifier = QStringLiteral("sc-1");
    EXPECT_TRUE(shortcut->canTry());
    EXPECT_TRUE(newAction(Kind::fade)->canTry());
}

// The display name drops the folder and the last extension. The icon follows the extension when
// its file type is known and falls back to the script symbol otherwise, so "Odd.notarealextension"
// loses its extension in the name yet shows the plain symbol.
TEST(ActionKindsTest, ScriptShowsItsFileNameAndTypeIcon) {
    auto script = std::static_pointer_cast<Break::ScriptAction>(newAction(Kind::script));
    struct Case {
        const char* filename;
        const char* displayName;
        ActionIcon::Source source;
        const char* iconName;
    };
    const std::vector<Case> cases{
        {"Lumivex", "Lumivex", ActionIcon::Source::symbol, "applescript"},
        {"Break Actions/Stretch", "Stretch", ActionIcon::Source::symbol, "applescript"},
        {"Break Actions/Stretch.sh", "Stretch", ActionIcon::Source::fileType, "application/x-shellscript"},
        {"Tools/remind.py", "remind", ActionIcon::Source::fileType, "text/x-python"},
        {"Odd.notarealextension", "Odd", ActionIcon::Source::symbol, "applescript"},
        // A leading full stop names a hidden file; it starts no extension.
        {"Break Actions/.cleanup", ".cleanup", ActionIcon::Source::symbol, "applescript"},
        {"Tools/.hooks.sh", ".hooks", ActionIcon::Source::fileType, "application/x-shellscript"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filename);
        // One action is reused for all rows, so name and icon must be worked out from the current
        // file name at each call.
        script->scriptFilename = QLatin1String(c.filename);
        EXPECT_EQ(script->displayName(), QLatin1String(c.displayName));
        EXPECT_EQ(script->kindDisplayName(), QStringLiteral("Run Script"));
        const ActionIcon icon = script->icon();
        EXPECT_EQ(icon.source, c.source);
        // The two icon sources fill different fields: a file type icon is named by its MIME type
        // and has a theme icon name and a size, while a symbol carries the display name as its
        // accessibility text.
        if (c.source == ActionIcon::Source::fileType) {
            EXPECT_EQ(icon.name, QLatin1String(c.iconName));
            EXPECT_FALSE(icon.themeIconName.isEmpty());
            EXPECT_EQ(icon.size, 16);
        } else {
            EXPECT_EQ(icon.name, QLatin1String(c.iconName));
            EXPECT_EQ(icon.accessibilityDescription, QLatin1String(c.displayName));
        }
    }
}

// A script path is judged by where it ends up, not by whether it contains "..". "Break
// Actions/../Rules/check.sh" goes up one level and stays inside, so it is accepted in its
// shortened form; with a second ".." it leaves the folder and is refused. The folder itself,
// absolute paths, a leading "~" and an empty name are refused too.
TEST(ActionKindsTest, ScriptPathsMustStayInsideTheScriptsFolder) {
    auto script = std::static_pointer_cast<Break::ScriptAction>(newAction(Kind::script));
    const QString folder = QStringLiteral("/data/Scripts");
    struct Case {
        const char* filename;
        const char* expected;  // nullptr: refused
    };
    const std::vector<Case> cases{
        {"Lumivex", "/data/Scripts/Lumivex"},
        {"Break Actions/Stretch.sh", "/data/Scripts/Break Actions/Stretch.sh"},
        {"Break Actions/../Rules/check.sh", "/data/Scripts/Rules/check.sh"},
        {"./Dim.sh", "/data/Scripts/Dim.sh"},
        {"../outside.sh", nullptr},
        {"Break Actions/../../outside.sh", nullptr},
        {"..", nullptr},
        {".", nullptr},
        {"/usr/bin/rm", nullptr},
        {"~/evil.sh", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filename);
        script->scriptFilename = QLatin1String(c.filename);
        // New for each row, so an accepted path can be shown to leave it empty.
        QString error;
        const auto path = script->scriptPath(folder, &error);
        if (c.expected) {
            EXPECT_EQ(path, QLatin1String(c.expected));
            EXPECT_TRUE(error.isEmpty());
        } else {
            EXPECT_EQ(path, std::nullopt);
            EXPECT_TRUE(error.startsWith(QStringLiteral("Refused to run script"))) << error.toStdString();
        }
    }
    // A C string ends at its first null character, so this name cannot be a row of the table above
    // and is joined from parts. The call also shows that the error argument may be left out.
    script->scriptFilename = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b");
    EXPECT_EQ(script->scriptPath(folder), std::nullopt);
}

// The amount is a percentage, limited to 0 to 100 before use, and the result is limited to 0 to 1.
// Increasing 0.5 by 25 gives 0.75; decreasing 0.3 by 150 counts as 100 and stops at 0. Mute and
// restore ignore the amount: mute gives 0 and restore gives back the current volume.
TEST(ActionKindsTest, TargetVolumeStepsByTheClampedPercentage) {
    using Op = Break::SoundVolumeAction::Operation;
    auto volume = std::static_pointer_cast<Break::SoundVolumeAction>(newAction(Kind::soundVolume));
    struct Case {
        Op operation;
        double amount;
        float current;
        float expected;
    };
    // Neither value is a usable percentage: setting to NaN or to infinity gives 0, although a huge
    // finite amount such as 1e300 counts as 100. A current volume of NaN also ends as 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases{
        {Op::increase, 50, 0.8f, 1.0f},
        {Op::increase, 25, 0.5f, 0.75f},
        {Op::decrease, 150, 0.3f, 0.0f},
        {Op::decrease, 10, 0.3f, 0.2f},
        {Op::set, -20, 0.7f, 0.0f},
        {Op::set, 40, 0.7f, 0.4f},
        {Op::set, 250, 0.1f, 1.0f},
        {Op::set, nan, 0.5f, 0.0f},
        {Op::set, inf, 0.5f, 0.0f},
        // Finite, but beyond what a float holds: still a full step, not a silent one.
        {Op::set, 1e300, 0.5f, 1.0f},
        {Op::increase, 1e39, 0.2f, 1.0f},
        {Op::decrease, 1e39, 0.9f, 0.0f},
        {Op::mute, 80, 0.9f, 0.0f},
        {Op::restore, 80, 0.42f, 0.42f},
        {Op::restore, 0, std::nanf(""), 0.0f},
        {Op::restore, 0, 1.7f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Break::SoundVolumeAction::rawValue(c.operation).toStdString() + " " + std::to_string(c.amount));
        volume->operation = c.operation;
        volume->amount = c.amount;
        // Allows for rounding of a few float steps, which 0.3 less 10 percent needs, as neither
        // 0.3 nor 0.1 has an exact float form.
        EXPECT_FLOAT_EQ(volume->targetVolume(c.current), c.expected);
    }
}

TEST(ActionKindsTest, FlashJSONCarriesTheWholeActionInOneLine) {
    auto flash = std::static_pointer_cast<Break::FlashScreenAction>(newAction(Kind::flashScreen));
    // Set to something other than the default "fixed", so the JSON must show the action's current
    // state.
    flash->effect = DisplayEffect::random;
    const auto bytes = flash->flashJSON();
    ASSERT_TRUE(bytes);
    // The whole object has to fit on a single line, so a reader can take the line end as the end
    // of the message.
    EXPECT_FALSE(bytes->contains('\n'));
    const QJsonObject json = AbstractJSON::parseObject(*bytes);
    // Comparing JSON objects ignores the order in which keys were written, so the order is checked
    // separately on the raw bytes below.
    EXPECT_EQ(json, encoded(*flash));
    EXPECT_EQ(json["effect"], QJsonValue("random"));
    // Written in declaration order, not sorted, down to the colour's components.
    qsizetype last = -1;
    for (const char* key : {"\"kind\"", "\"version\"", "\"identifier\"", "\"offsetInterval\"", "\"amount\"",
                            "\"units\"", "\"stage\"", "\"buttonTitle\"", "\"flash\"", "\"hue\"", "\"saturation\"",
                            "\"brightness\"", "\"alpha\"", "\"milliseconds\"", "\"effect\""}) {
        // A missing key gives -1, which is not greater than the last position, so it fails like a
        // misplaced one. The quotation marks belong to the search text: without the closing one,
        // "flash" would already be found in the kind's value "flashScreen".
        const qsizetype at = bytes->indexOf(key);
        EXPECT_GT(at, last) << key << " in " << bytes->constData();
        last = at;
    }
    // JSON has no way to write an infinite number, so the whole result is none instead of an
    // object with a damaged colour.
    flash->flash.setHue(std::numeric_limits<double>::infinity());
    EXPECT_EQ(flash->flashJSON(), std::nullopt);
}

// ---- Where a sound file is ----

class SoundLocationTest : public ::testing::Test {
protected:
    // Builds resources, group/Sounds and music under a temporary root and directs the sound lookup
    // there. The system, local and user sound folders are not redirected.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath(QStringLiteral("resources"));
        QDir(root.path()).mkpath(QStringLiteral("group/Sounds"));
        QDir(root.path()).mkpath(QStringLiteral("music"));
        SoundAction::setResourceFolderProvider([this] { return root.filePath(QStringLiteral("resources")); });
        // The flag is read at each call, so a test can make the group folder disappear halfway
        // through.
        SoundAction::setGroupFolderProvider([this]() -> std::optional<QString> {
            if (!haveGroup) return std::nullopt;
            return root.filePath(QStringLiteral("group"));
        });
        sound = std::static_pointer_cast<SoundAction>(newAction(Kind::sound));
    }
    // The providers are static and their lambdas hold this fixture's address, so they must be
    // removed before it is destroyed; a later lookup would otherwise call into a dead object.
    void TearDown() override {
        SoundAction::setResourceFolderProvider({});
        SoundAction::setGroupFolderProvider({});
    }
    // Makes an empty file and returns its full path. The folder must already exist, since opening
    // a file for writing does not create one; the file is closed when the local QFile goes out of
    // scope.
    QString touch(const QString& relative) {
        const QString path = root.filePath(relative);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    // Deletes the folder and everything in it when the fixture is destroyed.
    QTemporaryDir root;
    bool haveGroup = true;
    std::shared_ptr<SoundAction> sound;
};

// For these sources the URL is simply the source's folder plus the file name. Chime.ogg is not
// created in the temporary folders, so a URL does not mean that the file exists. The first four
// sources have no folder and give none even with a file name set.
TEST_F(SoundLocationTest, EachSourceLooksInItsOwnFolder) {
    // Asked from Qt and not written out, because the place depends on the account and environment
    // running the test.
    const QString userSounds =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/sounds");
    struct Case {
        Source source;
        QString expected;  // empty: no URL
    };
    const std::vector<Case> cases{
        {Source::none, QString()},
        {Source::beep, QString()},
        {Source::chooseFile, QString()},
        {Source::revealSounds, QString()},
        {Source::appBundle, root.filePath(QStringLiteral("resources/Chime.ogg"))},
        {Source::groupContainer, root.filePath(QStringLiteral("group/Sounds/Chime.ogg"))},
        {Source::systemLibrary, QStringLiteral("/usr/share/sounds/Chime.ogg")},
        {Source::rootLibrary, QStringLiteral("/usr/local/share/sounds/Chime.ogg")},
        {Source::userLibrary, userSounds + QStringLiteral("/Chime.ogg")},
    };
    EXPECT_EQ(sound->url(), std::nullopt);  // a new sound: beep, no file
    sound->filename = QStringLiteral("Chime.ogg");
    for (const Case& c : cases) {
        SCOPED_TRACE(SoundAction::rawValue(c.source).toStdString());
        sound->source = c.source;
        if (c.expected.isEmpty())
            EXPECT_EQ(sound->url(), std::nullopt);
        else
            EXPECT_EQ(sound->url(), QUrl::fromLocalFile(c.expected));
    }
    // The marker is what is stored and shown; only the location expands it.
    EXPECT_EQ(SoundAction::folderPath(Source::appBundle), QStringLiteral("<APP>"));
    sound->source = Source::appBundle;
    EXPECT_EQ(encoded(*sound)["filename"], QJsonValue("Chime.ogg"));

    // From here the provider answers none. The group source then has an empty folder path, and
    // url() must report an error instead of building a path from the bare file name.
    haveGroup = false;
    sound->source = Source::groupContainer;
    EXPECT_EQ(SoundAction::folderPath(Source::groupContainer), QString());
    EXPECT_EQ(sound->url(), std::nullopt);
    EXPECT_FALSE(sound->urlError().isEmpty());
}

TEST_F(SoundLocationTest, SourcesHaveCodesAndDescriptions) {
    const std::vector<std::tuple<Source, qint64, const char*>> cases{
        {Source::none, 0, "none"},
        {Source::beep, 1, "beep"},
        {Source::musicFile, 2, "music file"},
        {Source::chooseFile, 3, "choose file"},
        {Source::revealSounds, 4, "reveal sounds"},
        {Source::appBundle, 10, "app bundle"},
        {Source::groupContainer, 20, "Lumivex Sounds"},
        {Source::systemLibrary, 30, "System Sounds"},
        {Source::rootLibrary, 40, "Mac Sounds"},
        {Source::userLibrary, 50, "User Account Sounds"},
    };
    // Checks both directions of the code table, and that old preferences use the same numbers.
    for (const auto& [source, code, text] : cases) {
        EXPECT_EQ(SoundAction::sourceCode(source), code);
        EXPECT_EQ(SoundAction::sourceFromCode(code), source);
        EXPECT_EQ(SoundAction::version2Source(code), code);
        EXPECT_EQ(SoundAction::sourceDescription(source), QLatin1String(text));
    }
    // 5 and 11 lie between codes in use, so a plain range check would not be enough; each code has
    // to be matched.
    for (qint64 code : {-1, 5, 11, 60}) EXPECT_EQ(SoundAction::version2Source(code), std::nullopt);
}

// Unlike script paths, sound names are refused and not tidied up: "Sub//Chime.ogg" and
// "Sub/./Chime.ogg" would stay in the folder, yet an empty, "." or ".." part is enough to reject
// them.
TEST_F(SoundLocationTest, FileNamesThatCouldLeaveTheFolderAreRefused) {
    sound->source = Source::groupContainer;
    for (const char* name : {"../Chime.ogg", "Sub/../../Chime.ogg", "Sub//Chime.ogg", "Sub/./Chime.ogg", "..", ".",
                             "/etc/passwd", ""}) {
        SCOPED_TRACE(name);
        sound->filename = QLatin1String(name);
        EXPECT_EQ(sound->url(), std::nullopt);
        EXPECT_TRUE(sound->urlError().startsWith(QStringLiteral("Refused the sound file name"))) << sound->urlError().toStdString();
    }
    sound->filename = QStringLiteral("..Chime.ogg");  // dots inside a plain name are fine
    EXPECT_EQ(sound->url(), QUrl::fromLocalFile(root.filePath(QStringLiteral("group/Sounds/..Chime.ogg"))));
    // The previous name was refused, so this also shows that a successful lookup clears the old
    // error.
    EXPECT_TRUE(sound->urlError().isEmpty());

    // A sound in a subfolder is found by its path inside the folder; a link out of it is refused.
    sound->filename = QStringLiteral("stereo/bell.oga");
    EXPECT_EQ(sound->url(), QUrl::fromLocalFile(root.filePath(QStringLiteral("group/Sounds/stereo/bell.oga"))));
    QDir().mkpath(root.filePath(QStringLiteral("outside")));
    touch(QStringLiteral("outside/secret.oga"));
    QDir().mkpath(root.filePath(QStringLiteral("group/Sounds")));
    // The link sits inside the sounds folder but leads to a sibling of the group folder.
    // "out/secret.oga" has no suspicious part as text, so only following the link can reveal that
    // the file is elsewhere.
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("outside")), root.filePath(QStringLiteral("group/Sounds/out"))));
    sound->filename = QStringLiteral("out/secret.oga");
    EXPECT_EQ(sound->url(), std::nullopt);
    EXPECT_TRUE(sound->urlError().startsWith(QStringLiteral("Refused the sound file name")));
}

// What setUrl stores depends on the source at that moment, so the source has to be set first. A
// folder source keeps just the last part of the path as file name, while musicFile also stores the
// music name and a bookmark.
TEST_F(SoundLocationTest, SettingAURLFillsWhatTheSourceNeeds) {
    const QString song = touch(QStringLiteral("music/Song One.ogg"));

    sound->source = Source::groupContainer;
    sound->setUrl(QUrl::fromLocalFile(song));
    EXPECT_EQ(sound->filename, QStringLiteral("Song One.ogg"));
    EXPECT_EQ(sound->musicName, std::nullopt);
    EXPECT_EQ(sound->musicBookmark, std::nullopt);

    sound->source = Source::musicFile;
    sound->setUrl(QUrl::fromLocalFile(song));
    EXPECT_EQ(sound->musicName, QStringLiteral("Song One.ogg"));
    // Stops here if no bookmark was made, since the URL of a music file comes from it.
    ASSERT_TRUE(sound->musicBookmark);
    EXPECT_EQ(sound->url(), QUrl::fromLocalFile(song));

    sound->setUrl(std::nullopt);  // clears the file name only
    EXPECT_EQ(sound->filename, std::nullopt);
    EXPECT_EQ(sound->musicName, QStringLiteral("Song One.ogg"));
    EXPECT_EQ(sound->url(), QUrl::fromLocalFile(song));  // still found through the bookmark
}

// For musicFile the file name alone gives no URL. The bookmark is what locates the file, and the
// steps below follow it through being made, kept after a failure, and found unreadable.
TEST_F(SoundLocationTest, MusicFilesAreFoundThroughTheirBookmarkOnly) {
    sound->source = Source::musicFile;
    sound->filename = QStringLiteral("Song.ogg");
    EXPECT_EQ(sound->url(), std::nullopt);  // no bookmark

    // A file inside the group folder is kept relative to it, so it survives a moved home folder.
    const QString inGroup = touch(QStringLiteral("group/Sounds/Song.ogg"));
    sound->setUrl(QUrl::fromLocalFile(inGroup));
    // The path starts at the group folder itself, not at its Sounds folder, so "Sounds/" is part
    // of the bookmark.
    EXPECT_EQ(sound->musicBookmark, QByteArray("Sounds/Song.ogg"));
    EXPECT_EQ(sound->url(), QUrl::fromLocalFile(inGroup));

    // A bookmark that cannot be made keeps the previous one.
    testkit::LogCapture logs;
    sound->setUrl(QUrl::fromLocalFile(root.filePath(QStringLiteral("music/missing.ogg"))));
    // The file does not exist, so making its bookmark fails, but the file name has already changed
    // to the new one.
    EXPECT_EQ(sound->filename, QStringLiteral("missing.ogg"));
    EXPECT_EQ(sound->musicBookmark, QByteArray("Sounds/Song.ogg"));
    EXPECT_TRUE(logs.dumps().join('\n').contains(QStringLiteral("Error creating bookmark: ")));

    // One that cannot be resolved gives no URL and says so on standard output.
    sound->musicBookmark = QByteArray("\xff\xfe", 2);
    // Bytes 0xff and 0xfe do not occur in valid UTF-8, so this bookmark cannot be read as a path.
    EXPECT_EQ(sound->url(), std::nullopt);
    EXPECT_TRUE(logs.dumps().join('\n').contains(QStringLiteral("Error resolving bookmark: ")));
}

// Uses the stored form of the source, "appBundle", and not the readable "app bundle"; the word
// after it is the file name, or "none" when there is none.
TEST_F(SoundLocationTest, DescriptionShowsSourceAndFile) {
    EXPECT_TRUE(sound->description().endsWith(QStringLiteral(" beep none")));
    sound->source = Source::appBundle;
    sound->filename = QStringLiteral("Bell.ogg");
    EXPECT_TRUE(sound->description().endsWith(QStringLiteral(" appBundle Bell.ogg")));
}

}  // namespace
}  // namespace lumivex
