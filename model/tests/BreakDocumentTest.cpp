/*
 * Tests the Break as a stored document: what a new one writes, how damaged or foreign input is
 * read, and how its displays follow the attached screens. Decoding first checks format and
 * version, which can reject the whole document, and then reads the parts, where a problem costs no
 * more than the damaged value or part. What was read otherwise than stored is remembered, logged
 * and backed up before the file is overwritten. Many tests take a valid encoding, damage one place
 * and check both the damage and its surroundings. Further tests cover file names, descriptions and
 * notifications.
 */
#include "model/break/Action.h"
#include "model/break/Break.h"
#include "model/break/Controls.h"
#include "model/break/Display.h"
#include "model/break/Info.h"
#include "model/break/Local.h"
#include "model/break/NotificationAction.h"
#include "model/break/Schedule.h"
#include "model/break/SpeechAction.h"
#include "model/break/State.h"
#include "model/tests/ActionTestValues.h"
#include "platform/testing/FirstOverwriteBackup.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/NotificationRecorder.h"
#include "platform/testing/Printers.h"
#include "platform/testing/TestValues.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <functional>

using lumivex::AbstractJSON;
using lumivex::Break;
using lumivex::DecodingError;
using lumivex::Interval;
using lumivex::JsonReader;

namespace {

using Action = Break::Action;
using Display = Break::Display;
using Stage = Break::Action::Stage;

using lumivex::testkit::parsed;
using lumivex::testkit::bytesOf;

// Works for whatever part has an encode method that fills an object, so defaults can be taken from
// a new part instead of being spelled out in the tests.
template <typename Part>
QJsonObject encodedPart(const Part& part) {
    QJsonObject object;
    part.encode(object);
    return object;
}

// The smallest document that decodes, with the given parts added. A part named "format" or
// "version" would replace the value set here.
QJsonObject document(std::initializer_list<std::pair<QString, QJsonValue>> parts = {}) {
    QJsonObject object{{"format", 1}, {"version", 1}};
    for (const auto& [key, value] : parts) object.insert(key, value);
    return object;
}

using lumivex::testkit::action;

QJsonArray encodedActions(const Break::ActionList& actions) {
    QJsonArray array;
    for (const auto& a : actions) {
        QJsonObject object;
        a->encode(object);
        array.append(object);
    }
    return array;
}

using lumivex::testkit::identifiers;

using NotificationLog = lumivex::testkit::NotificationRecorder;

}  // namespace

TEST(BreakDocument, NewBreakWritesFormatVersionAndDefaultParts) {
    Break fresh;
    // A new break was read from nowhere, so its loaded version is 0, although it writes version 1.
    // It also counts as changed until it has been saved.
    EXPECT_EQ(fresh.loadedFormat(), 1);
    EXPECT_EQ(fresh.loadedVersion(), 0);
    EXPECT_TRUE(fresh.lastSavedName().isEmpty());
    EXPECT_TRUE(fresh.hasChanges());
    ASSERT_NE(fresh.state(), nullptr);

    const QJsonObject written = parsed(*fresh.json());
    // QJsonObject returns its keys sorted, so the list is alphabetical. The run state is missing
    // from it: it exists in memory but is not part of the saved document.
    EXPECT_EQ(written.keys(), (QStringList{"actions", "controls", "displays", "format", "info", "local", "schedule",
                                           "version"}));
    EXPECT_EQ(written.value("format"), QJsonValue(1));
    EXPECT_EQ(written.value("version"), QJsonValue(1));
    EXPECT_EQ(written.value("actions"), QJsonValue(QJsonArray{}));
    EXPECT_EQ(written.value("info").toObject().value("name"), QJsonValue("Untitled"));
    EXPECT_EQ(written.value("local"),
              QJsonValue(QJsonObject{{"startShortcut", QJsonObject{{"keyCode", 0}, {"modifierFlags", 0}}}}));
    const QJsonArray displays = written.value("displays").toArray();
    ASSERT_EQ(displays.size(), 2);
    EXPECT_EQ(displays[0].toObject().value("themeName"), QJsonValue("Icon"));
    EXPECT_EQ(displays[1].toObject().value("themeName"), QJsonValue("[BLANK]"));
    for (const auto& d : displays) EXPECT_EQ(d.toObject().value("screenID"), QJsonValue(0));

    // Encoded from parts made on their own, so the check holds when a default changes, as long as
    // the break uses the same one.
    QJsonObject schedule, controls;
    Break::Schedule().encode(schedule);
    Break::Controls().encode(controls);
    EXPECT_EQ(written.value("schedule").toObject(), schedule);
    EXPECT_EQ(written.value("controls").toObject(), controls);

    // The same break always gives the same bytes, and those bytes read back unchanged.
    EXPECT_EQ(*fresh.json(), *fresh.json());
    // A decoded break counts as unchanged only if encoding it gives back the bytes it was read
    // from, so this also checks that no default differs between writing and reading.
    EXPECT_FALSE(AbstractJSON::decode<Break>(*fresh.json())->hasChanges());
}

// Format and version decide whether the rest may be interpreted at all. They are therefore the
// values that can make decoding fail, while damage further in is repaired.
TEST(BreakDocument, FormatAndVersionAreCheckedBeforeTheParts) {
    using Code = Break::BreakError::Code;
    struct Case {
        QJsonObject object;
        std::optional<Code> error;  // nullopt: some other decoding error
    };
    // Numbers outside the supported format give a break error with a code that a caller can
    // explain to the user. Values of the wrong type, including 1.5 and null, are ordinary decoding
    // errors; 1.5 is not rounded to a valid 1.
    const Case failures[] = {
        {QJsonObject{{"format", 0}, {"version", 1}}, Code::tooOldFormat},
        {QJsonObject{{"format", -4}, {"version", 1}}, Code::tooOldFormat},
        {QJsonObject{{"format", 2}, {"version", 1}}, Code::tooNewFormat},
        {QJsonObject{{"format", "1"}, {"version", 1}}, std::nullopt},
        {QJsonObject{{"format", 1.5}, {"version", 1}}, std::nullopt},
        {QJsonObject{{"format", QJsonValue::Null}, {"version", 1}}, std::nullopt},
        {QJsonObject{{"format", 1}, {"version", "1"}}, std::nullopt},
    };
    for (const Case& c : failures) {
        // Both error types are caught so that one failing case does not hide the ones after it. A
        // case that decodes without throwing is reported as a failure.
        try {
            AbstractJSON::decode<Break>(bytesOf(c.object));
            ADD_FAILURE() << "decoded " << bytesOf(c.object).toStdString();
        } catch (const Break::BreakError& error) {
            ASSERT_TRUE(c.error.has_value()) << bytesOf(c.object).toStdString();
            EXPECT_EQ(error.code(), *c.error);
        } catch (const DecodingError&) {
            EXPECT_FALSE(c.error.has_value()) << bytesOf(c.object).toStdString();
        }
    }
    EXPECT_THROW(AbstractJSON::decode<Break>("[1]"), DecodingError);
    EXPECT_THROW(AbstractJSON::decode<Break>("{"), DecodingError);

    // A stored or received document must say which format and version it is.
    struct Missing {
        const char* json;
        const char* key;
    };
    // The empty object lacks both keys and reports "format", which shows that the format is looked
    // up first.
    for (const Missing& m : {Missing{R"({"version":1})", "format"}, Missing{R"({"format":1})", "version"},
                             Missing{"{}", "format"}}) {
        try {
            Break::decodeDocument(m.json);
            ADD_FAILURE() << m.json;
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.keyPath(), m.key);
            EXPECT_EQ(error.reason(), "key not found");
        }
    }
    EXPECT_THROW(Break::decodeDocument(R"({"format":2,"version":1})"), Break::BreakError);
    // The info is a number instead of an object, yet the document is accepted. The received text
    // is kept to the byte and the part is named as fallen back.
    const auto document = Break::decodeDocument(R"({"format":1,"version":1,"info":7})");
    EXPECT_EQ(document->lastSavedJSON(), QByteArray(R"({"format":1,"version":1,"info":7})"));
    EXPECT_EQ(document->partsFellBack(), QStringList{"info"});

    // Only "format" and "version": every part at its default; the version is kept as read.
    const auto minimal = AbstractJSON::decode<Break>(R"({"format":1,"version":7})");
    // The version read is kept for whoever asks, but the next save writes 1, since the break is
    // then written in the current form.
    EXPECT_EQ(minimal->loadedVersion(), 7);
    EXPECT_EQ(minimal->info()->name(), "Untitled");
    EXPECT_EQ(minimal->displays().size(), 2u);
    // Parts that are merely absent do not count as fallen back, so a short document raises no
    // warning and needs no backup.
    EXPECT_TRUE(minimal->partsFellBack().isEmpty());
    EXPECT_EQ(parsed(*minimal->json()).value("version"), QJsonValue(1));

    // A settings document is no break, but nothing in it stops one from being read.
    const auto fromSettings = AbstractJSON::decode<Break>(R"({"format":1,"version":1,"synced":{"breakPriorities":[]}})");
    // Keys the break does not know are ignored.
    EXPECT_EQ(fromSettings->info()->name(), "Untitled");
}

// There are two levels of repair. A part of the wrong JSON type is replaced by a default part and
// reported, while a bad value inside a readable part is replaced alone.
TEST(BreakDocument, APartThatDoesNotDecodeFallsBackAloneAndIsReported) {
    // Made once and used in every case, so the name "Micro" and this identifier show later whether
    // the stored info survived.
    const auto savedInfo = [] {
        Break::Info info;
        info.setName("Micro");
        QJsonObject object;
        info.encode(object);
        return object;
    }();
    QJsonObject infoWithoutComments = savedInfo;
    infoWithoutComments.remove("comments");
    QJsonObject goodDisplay;
    Display("Moon").encode(goodDisplay);
    // An unknown effect beside a good theme name: the entry should keep its theme and lose just
    // the effect.
    QJsonObject badDisplay = goodDisplay;
    badDisplay.insert("effect", "sparkle");
    QJsonObject scheduleWithoutDueAsk = encodedPart(Break::Schedule());
    scheduleWithoutDueAsk["kind"] = "once";
    scheduleWithoutDueAsk.remove("dueAskInterval");
    // Each with a good value beside the bad one: it is lost too.
    QJsonObject controlsWithoutDelay = encodedPart(Break::Controls());
    // The value the check looks for later: it must still be false after the missing delay beside
    // it has taken its default.
    controlsWithoutDelay["showPostpone1"] = false;
    controlsWithoutDelay.remove("deferDelaySeconds");
    QJsonObject controlsWithTextFlag = encodedPart(Break::Controls());
    controlsWithTextFlag["showPostpone1"] = false;
    controlsWithTextFlag["showSkip"] = "no";

    // A part that is no object falls back whole; inside a part each value is read on its own, so
    // the good value beside a bad one stays.
    using Check = std::function<void(const Break&)>;
    // For cases where the common checks in the loop say enough.
    const Check defaultsOnly = [](const Break&) {};
    struct Case {
        const char* part;
        // An undefined value leaves the key out of the document, which makes it the case of an
        // absent part.
        QJsonValue value;
        // Expected both in the break's own list of fallen-back parts and in the log; false means
        // that neither may mention the part.
        bool fellBack;
        Check check;
    };
    const Case cases[] = {
        {"info", infoWithoutComments, false,
         [&](const Break& b) {
             EXPECT_EQ(b.info()->name(), "Micro");
             // The identifier has to survive, because it is what makes this the same break after
             // loading.
             EXPECT_EQ(b.info()->identifier(), savedInfo.value("identifier").toString());
             EXPECT_EQ(b.info()->comments(), "");
         }},
        {"info", QJsonValue(5), true,
         [&](const Break& b) {
             // A new info: a new identifier and the name "Untitled".
             EXPECT_EQ(b.info()->name(), "Untitled");
             // The stored identifier could not be read, so the replacement part brings its own and
             // the break no longer answers to the old one.
             EXPECT_NE(b.info()->identifier(), savedInfo.value("identifier").toString());
         }},
        {"info", QJsonValue::Null, false, defaultsOnly},
        {"local", QJsonObject{{"startShortcut", QJsonObject{{"keyCode", "12"}, {"modifierFlags", 256}}}}, false,
         [](const Break& b) {
             EXPECT_EQ(b.local()->startShortcut()->keyCode(), 0);
             // The text given as key code became 0, while the flags beside it kept the stored 256.
             EXPECT_EQ(b.local()->startShortcut()->modifierFlags(), 256);
         }},
        {"local", QJsonObject{}, false, [](const Break& b) { EXPECT_TRUE(b.local()->startShortcut()->isEmpty()); }},
        {"displays", QJsonArray{goodDisplay, badDisplay}, false,
         [](const Break& b) {
             ASSERT_EQ(b.displays().size(), 2u);
             // The damaged entry keeps its place and its theme; the list is neither shortened nor
             // reset.
             EXPECT_EQ(b.displays()[1]->themeName(), "Moon");
             EXPECT_EQ(b.displays()[1]->effect(), Display::Effect::fixed);
         }},
        {"displays", QJsonValue("Moon"), true,
         [](const Break& b) {
             // A list that is no list falls back to the two displays of a new break, not to an
             // empty one.
             ASSERT_EQ(b.displays().size(), 2u);
             EXPECT_EQ(b.displays()[0]->themeName(), "Icon");
             EXPECT_EQ(b.displays()[1]->themeName(), "[BLANK]");
         }},
        // A list with an entry that does not decode is written back as it was: nothing to keep.
        {"actions", QJsonArray{QJsonObject{{"kind", "teleport"}, {"identifier", "T"}}}, false,
         [](const Break& b) { EXPECT_TRUE(b.actions().empty()); }},
        {"actions", QJsonValue("speech"), true, [](const Break& b) { EXPECT_TRUE(b.actions().empty()); }},
        // Absent and null take the defaults without a word.
        {"schedule", QJsonValue(QJsonValue::Undefined), false, defaultsOnly},
        {"schedule", QJsonValue::Null, false, defaultsOnly},
        {"schedule", QJsonValue("every hour"), true,
         [](const Break& b) { EXPECT_EQ(encodedPart(*b.schedule()), encodedPart(Break::Schedule())); }},
        {"schedule", scheduleWithoutDueAsk, false,
         [](const Break& b) { EXPECT_EQ(b.schedule()->kind(), Break::Schedule::Kind::once); }},
        {"controls", QJsonValue(QJsonValue::Undefined), false, defaultsOnly},
        {"controls", QJsonValue::Null, false, defaultsOnly},
        {"controls", controlsWithoutDelay, false,
         [](const Break& b) {
             EXPECT_FALSE(b.controls()->showPostpone1());
             EXPECT_EQ(b.controls()->deferDelaySeconds(), 15);
         }},
        {"controls", controlsWithTextFlag, false,
         [](const Break& b) {
             EXPECT_FALSE(b.controls()->showPostpone1());
             EXPECT_TRUE(b.controls()->showSkip());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " " + bytesOf(QJsonObject{{"v", c.value}}).toStdString());
        // Has to exist before the decoding, since the message to be found is written during it.
        lumivex::testkit::LogCapture logs;
        // The good info goes in first. A case about the info itself then overwrites it, which is
        // why the name is not checked for that part.
        QJsonObject object = document({{"info", savedInfo}});
        object.insert(c.part, c.value);
        const auto decoded = AbstractJSON::decode<Break>(bytesOf(object));
        EXPECT_EQ(decoded->partsFellBack().contains(c.part), c.fellBack);
        // Checked in both directions: a missing message and a needless one both fail.
        EXPECT_EQ(logs.contains(QStringLiteral("Unable to decode the %1").arg(c.part)), c.fellBack);
        if (QString(c.part) != "info") {
            EXPECT_EQ(decoded->info()->name(), "Micro");
        }
        c.check(*decoded);
    }
}

// Saving a break that was read with replacements would destroy the stored values that could not be
// read. So the file is copied first, once, and later saves must leave that copy alone.
TEST(BreakDocument, TheOriginalIsKeptOnceBeforeAFallenBackPartIsWritten) {
    QJsonObject randomSchedule = encodedPart(Break::Schedule());
    // A value that reads well and differs from the replaced one in kind: it shows that the rest of
    // the schedule was kept.
    randomSchedule["kind"] = "randomly";
    randomSchedule["deleteWhenDone"] = "sometimes";  // malformed: that value takes its default

    struct Case {
        const char* part;
        QJsonValue value;
        std::function<void(const Break&)> fellBack;
        const char* logged;
    };
    // Covers both sources of loss: one unreadable value inside a part, named with its path, and a
    // whole part of the wrong type. Either one has to lead to a backup.
    const Case cases[] = {
        {"schedule", randomSchedule,
         [](const Break& b) {
             EXPECT_EQ(b.schedule()->kind(), Break::Schedule::Kind::randomly);
             EXPECT_FALSE(b.schedule()->deleteWhenDone());
             EXPECT_EQ(b.valuesReadAsDefaults(), QStringList{"schedule.deleteWhenDone"});
         },
         "its values schedule.deleteWhenDone could not be read and took their defaults"},
        {"controls", "no controls",
         [](const Break& b) {
             EXPECT_EQ(b.controls()->postponeMinutes1(), 5);
             EXPECT_EQ(b.partsFellBack(), QStringList{"controls"});
         },
         "its controls fell back to defaults"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath("Config.json");
        // Truncates the file and so wipes out the original content. Each call below is therefore
        // preceded by keepOriginalAsBackup.
        const auto save = [&path](const Break& breakModel) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(*breakModel.json());
        };
        lumivex::testkit::LogCapture logs;
        std::shared_ptr<Break> breakModel;
        // The first callback loads, backs up and overwrites; the second changes a comment and
        // overwrites again, as an ordinary later save would.
        lumivex::testkit::expectBackupBeforeFirstOverwrite(
            path, QJsonDocument(document({{c.part, c.value}})).toJson(), path + ".backup",
            [&] {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                breakModel = AbstractJSON::decode<Break>(file.readAll());
                // True for as long as the file holds something the break in memory does not. The
                // decoding alone sets it, before anything is written.
                ASSERT_TRUE(breakModel->readOtherwiseThanStored());
                c.fellBack(*breakModel);
                ASSERT_TRUE(breakModel->keepOriginalAsBackup(path));
                // Once the backup exists the mark is cleared, so the next save does not put the
                // already repaired file in place of the original.
                EXPECT_FALSE(breakModel->readOtherwiseThanStored());
                save(*breakModel);
            },
            [&] {
                breakModel->info()->setComments("later");
                // Succeeds when there is nothing left to keep as well, so a caller can use it
                // ahead of every save without asking first.
                ASSERT_TRUE(breakModel->keepOriginalAsBackup(path));
                save(*breakModel);
            });
        EXPECT_TRUE(logs.contains(QString::fromLatin1(c.logged)));
    }
}

TEST(BreakDocument, RemainingActionsLeaveOutButtonActions) {
    // The button action stands in the middle, so leaving it out must also preserve the order of
    // the other two.
    const Break::ActionList actions{action("A", Stage::afterStart), action("B", Stage::whenButtonClicked),
                                    action("C", Stage::afterDone)};
    const auto decoded = AbstractJSON::decode<Break>(bytesOf(document({{"actions", encodedActions(actions)}})));
    EXPECT_EQ(identifiers(decoded->actions()), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(identifiers(decoded->remainingActions()), (QStringList{"A", "C"}));

    // Each decoding starts a new script-action session.
    const auto again = AbstractJSON::decode<Break>(*decoded->json());
    // Both breaks hold the same content, yet the session identifiers differ: the identifier
    // belongs to one loading and is not stored.
    EXPECT_NE(again->scriptActionSessionIdentifier(), decoded->scriptActionSessionIdentifier());
    EXPECT_FALSE(again->scriptActionSessionIdentifier().isNull());
}

// The package name becomes a file name, so path separators and control characters have to go, and
// a leading dot must not turn it into a hidden file or a parent folder.
TEST(BreakDocument, PackageNameIsOneSafeFileName) {
    struct Case {
        QString infoName;
        QString packageName;
    };
    // Leading spaces go first, then each leading dot becomes a hyphen: "  ...dots. inside" gives
    // three hyphens and keeps its later dot. Slash, colon, tab and newline become hyphens wherever
    // they stand. Trailing spaces and backslashes stay, and an empty name gives "Untitled".
    const Case cases[] = {
        {"Micro", "Micro"},
        {"  Eye/Rest: 20", "Eye-Rest- 20"},
        {"a/b:c", "a-b-c"},
        {"Walk  ", "Walk  "},
        {".hidden", "-hidden"},
        {"..", "--"},
        {"  ...dots. inside", "---dots. inside"},
        {"tab\there\nnewline", "tab-here-newline"},
        {"back\\slash", "back\\slash"},
        {"", "Untitled"},
    };
    Break breakModel;
    for (const Case& c : cases) {
        breakModel.info()->setName(c.infoName);
        EXPECT_EQ(breakModel.name(), c.packageName) << c.infoName.toStdString();
    }

    // Cut to fit the file-name limit with the extension, never in the middle of a character.
    breakModel.info()->setName(QString(300, QChar(0x00E9)));
    bool truncated = false;
    // The limit counts UTF-8 bytes, not characters. This letter takes two, so 300 of them make 600
    // bytes, of which 255 - 13 = 242 are available, or 121 letters.
    const QString cut = Break::packageName(breakModel.info()->name(), &truncated);
    EXPECT_TRUE(truncated);
    EXPECT_LE(cut.toUtf8().size() + 13, 255);
    // The lower bound makes sure that no more is cut than needed; a very short name would pass the
    // upper bound too.
    EXPECT_GT(cut.toUtf8().size() + 13, 250);
    // One character of four UTF-8 bytes that QString holds as two code units. Eighty of them make
    // 320 bytes, so the name has to be cut.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8C\xB4");
    QString palms;
    for (int i = 0; i < 80; ++i) palms += emoji;
    const QString cutPalms = Break::packageName(palms);
    // Whole characters take two units each, so an odd length would mean that a pair was split,
    // leaving text that is not valid Unicode.
    EXPECT_EQ(cutPalms.size() % 2, 0);
    EXPECT_FALSE(cutPalms.back().isHighSurrogate());
    // The flag still holds true from the first call, so the function must write it when nothing
    // was cut as well.
    Break::packageName("Micro", &truncated);
    EXPECT_FALSE(truncated);
}

TEST(BreakDocument, DescriptionListsTheParts) {
    Break breakModel;
    breakModel.setDisplays({std::make_shared<Display>()});
    // A new info has an identifier of its own making, so it is fixed here to make the text
    // predictable.
    breakModel.info()->setIdentifier("ID");
    breakModel.info()->setLabel(lumivex::ColorComponents(0.5, 1.0, 0.75, 1.0));
    // The double space after the name is where the empty comment stands. The texts of the schedule
    // and the controls come from the parts themselves, so their wording is not tied down here.
    const QString expected =
        "Break: Info: ID Untitled  ColorComponents: hue: 0.5, saturation: 1.0, brightness: 0.75, alpha: 1.0 true " +
        breakModel.schedule()->description() + " " + breakModel.controls()->description() +
        " Local: ShortcutInfo: is empty [Display 0: Icon fixed ColorComponents: hue: 0.0, saturation: 0.5, "
        "brightness: 1.0, alpha: 0.75 single] []";
    EXPECT_EQ(breakModel.description(), expected);
}

// A break is described in the log at every save: a comment or message of a megabyte shows its start
// and its length, not itself.
TEST(BreakDocument, DescriptionShowsTheStartOfLongTexts) {
    // 1024 * 1024 gives the 1048576 that the shortened text has to state. Each long text uses a
    // letter of its own, so that its run can be found in the description.
    const QString comment = QString(1024 * 1024, QLatin1Char('c'));
    const QString message = QStringLiteral("m").repeated(5000);
    Break breakModel;
    breakModel.info()->setComments(comment);
    breakModel.displays().front()->setThemeName(QStringLiteral("t").repeated(300));
    // Makes a new interval for each action, so the two do not share one.
    const auto zero = [] { return std::make_shared<Interval>(0, Interval::Units::second); };
    // The factory returns the base type, and the message is a member of the particular kind, so a
    // cast is needed to set it.
    auto notification = std::dynamic_pointer_cast<lumivex::Break::NotificationAction>(
        Action::make(Action::Kind::notification, "N1", zero(), Stage::afterStart));
    auto speech = std::dynamic_pointer_cast<lumivex::Break::SpeechAction>(
        Action::make(Action::Kind::speech, "S1", zero(), Stage::afterStart));
    ASSERT_TRUE(notification && speech);
    notification->message = message;
    speech->message = message;
    breakModel.addAction(notification);
    breakModel.addAction(speech);

    const QString description = breakModel.description();
    // The texts come to over a million characters together, so this bound fails as soon as one of
    // them is printed in full.
    EXPECT_LT(description.size(), 4000);
    EXPECT_TRUE(description.contains(QString(100, QLatin1Char('c')) + QStringLiteral("… (1048576 characters)")));
    // Together with the check above it, this puts the cut at exactly one hundred characters.
    EXPECT_FALSE(description.contains(QString(101, QLatin1Char('c'))));
    // Found twice, once for the notification and once for the speech action, so both kinds shorten
    // their message.
    EXPECT_EQ(description.count(QStringLiteral("m").repeated(100) + QStringLiteral("… (5000 characters)")), 2);
    EXPECT_TRUE(description.contains(QStringLiteral("t").repeated(100) + QStringLiteral("… (300 characters)")));
    // A text of a hundred characters is shown whole.
    breakModel.info()->setComments(QString(100, QLatin1Char('c')));
    // The space right after the text shows that no ellipsis or length follows: a hundred is the
    // last length shown whole.
    EXPECT_TRUE(breakModel.description().contains(QStringLiteral(" %1 ").arg(QString(100, QLatin1Char('c')))));
}

// Setters decide in different ways whether something changed: the info by object, the action lists
// by their identifiers in order, while the displays notify on every assignment.
TEST(BreakDocument, SettersNotifyByIdentityDisplaysAlwaysActionsByIdentifier) {
    Break breakModel;
    NotificationLog log(breakModel);
    breakModel.setInfo(breakModel.info());
    breakModel.setState(breakModel.state());
    breakModel.setLastSavedName("");
    // Other objects with the same identifiers in the same order count as the same list.
    breakModel.setActions({action("A", Stage::afterStart)});
    log.properties.clear();
    // A different object with another stage but the same identifier. An observer hears nothing
    // about such a change, so it must not rely on this notification for an action's contents.
    breakModel.setActions({action("A", Stage::afterDone)});
    breakModel.setRemainingActions({});
    EXPECT_TRUE(log.properties.isEmpty()) << log.properties.join(",").toStdString();

    // The break's own list is assigned back and still reported, because displays are edited in
    // place and the list alone cannot show it.
    breakModel.setDisplays(breakModel.displays());
    breakModel.setInfo(std::make_shared<Break::Info>());
    breakModel.setActions({action("B", Stage::afterDone)});
    breakModel.setRemainingActions({action("B", Stage::afterDone)});
    EXPECT_EQ(log.properties, (QStringList{"displays", "info", "actions", "remainingActions"}));
}

// A screen's number follows its connector, while its identifier follows the monitor. The search
// therefore trusts the identifier first and uses the number as a fallback.
TEST(BreakDocument, DisplayForAScreenPrefersItsIdentifier) {
    Break breakModel;
    // Shares number 5 with the next display but has no identifier, and comes first in the list, so
    // a search by number alone would find it.
    auto byNumber = std::make_shared<Display>("A");
    byNumber->setScreenID(5);
    auto withIdentifier = std::make_shared<Display>("B");
    withIdentifier->setScreenID(5);
    withIdentifier->setScreenUUID("U-1");
    auto other = std::make_shared<Display>("C");
    other->setScreenID(7);
    other->setScreenUUID("U-2");
    breakModel.setDisplays({byNumber, withIdentifier, other});

    EXPECT_EQ(breakModel.display(5, QString("U-1")), withIdentifier);
    // No display has the number 99; the identifier is enough.
    EXPECT_EQ(breakModel.display(99, QString("U-2")), other);
    // No display has this identifier, so the number decides, but just among displays without one
    // of their own: the display with "U-1" is known to belong to another monitor.
    EXPECT_EQ(breakModel.display(5, QString("U-9")), byNumber);
    EXPECT_EQ(breakModel.display(5, std::nullopt), byNumber);
    // A display with another identifier is not taken by its number when an identifier is given.
    EXPECT_EQ(breakModel.display(7, QString("U-9")), nullptr);
    // When the caller has no identifier, the number may match a display that has one.
    EXPECT_EQ(breakModel.display(7, std::nullopt), other);
    EXPECT_EQ(breakModel.display(8, std::nullopt), nullptr);
}

// Follows one break through a series of screen changes. The first call turns the older form, a
// main display and one for the others, into an entry per screen; the later calls keep those
// entries matched. The result tells whether anything was changed.
TEST(BreakDocument, UpdatingDisplaysConvertsTheOlderFormAndFollowsTheScreens) {
    using Screen = Break::ScreenInfo;
    Break breakModel;
    // Gives the first display values unlike the defaults, so the conversion can be seen to carry
    // them over.
    breakModel.displays()[0]->setBackground(lumivex::ColorComponents(0.1, 0.2, 0.3, 0.4));
    breakModel.displays()[0]->setUsage(Display::Usage::order);

    // With no screens attached nothing is converted, or the settings would be lost while the
    // monitors are away.
    EXPECT_FALSE(breakModel.updateDisplays({}, 5));
    EXPECT_EQ(breakModel.displays().size(), 2u);

    const std::vector<Screen> screens{{5, QString("Left"), QString("U-5")}, {7, QString("Right"), QString("U-7")}};
    EXPECT_TRUE(breakModel.updateDisplays(screens, 5));
    ASSERT_EQ(breakModel.displays().size(), 2u);
    // These pointers are kept and read again after later updates, which works because matched
    // displays are changed in place and not replaced.
    const auto main = breakModel.displays()[0];
    const auto second = breakModel.displays()[1];
    EXPECT_EQ(main->screenID(), 5);
    EXPECT_EQ(main->screenName(), "Left");
    EXPECT_EQ(main->screenUUID(), "U-5");
    // The single theme of the older form becomes a list of one, which is what the rotation works
    // on.
    EXPECT_EQ(main->themeNames(), QStringList{"Icon"});
    EXPECT_EQ(main->themeName(), "Icon");
    EXPECT_EQ(main->background(), lumivex::ColorComponents(0.1, 0.2, 0.3, 0.4));
    EXPECT_EQ(main->usage(), Display::Usage::order);
    EXPECT_EQ(second->screenID(), 7);
    EXPECT_EQ(second->themeNames(), QStringList{"[BLANK]"});
    // The second entry had not been changed, so it brings the default colour and not that of the
    // first display.
    EXPECT_EQ(second->background(), Display::defaultBackground());

    // The same screens again: nothing to do.
    EXPECT_FALSE(breakModel.updateDisplays(screens, 5));

    // A new identifier for a display that has none takes it; a renamed screen renames its display.
    main->setScreenUUID(std::nullopt);
    EXPECT_TRUE(breakModel.updateDisplays({{5, QString("Left"), QString("U-5b")}}, 5));
    EXPECT_EQ(main->screenUUID(), "U-5b");
    EXPECT_TRUE(breakModel.updateDisplays({{5, QString("Left 2"), QString("U-5b")}}, 5));
    EXPECT_EQ(main->screenName(), "Left 2");
    // The monitor moved to another connector: found by its identifier, its number follows.
    EXPECT_TRUE(breakModel.updateDisplays({{9, QString("Left 2"), QString("U-5b")}}, 9));
    // Number 5 became 9 in the same object, so its theme and colours moved along with the monitor.
    EXPECT_EQ(main->screenID(), 9);

    // A screen without identifier keeps the display's own; a new screen gets a new default display.
    EXPECT_TRUE(breakModel.updateDisplays({{9, QString("Left 2"), std::nullopt}, {11, QString("New"), std::nullopt}}, 9));
    // A screen that reports no identifier is matched by number and must not erase the one already
    // known, or the monitor could not be recognised on another connector.
    EXPECT_EQ(main->screenUUID(), "U-5b");
    ASSERT_EQ(breakModel.displays().size(), 3u);
    EXPECT_EQ(breakModel.displays()[2]->screenID(), 11);
    // A screen that was not there before gets plain defaults: the theme is set, but there is no
    // list to rotate through.
    EXPECT_EQ(breakModel.displays()[2]->themeNames(), QStringList());
    EXPECT_EQ(breakModel.displays()[2]->themeName(), "Icon");
    // Displays of screens that went away stay.
    EXPECT_EQ(breakModel.displays()[1]->screenID(), 7);
}

// In the older form either display could be the one for the screens that are not main. Which theme
// a screen gets thus depends on how the first display was marked.
TEST(BreakDocument, TheOtherScreensDisplayOfTheOlderFormGoesToTheScreensThatAreNotMain) {
    using Screen = Break::ScreenInfo;
    struct Case {
        // Empty when no main screen is known.
        std::optional<qint64> main;
        std::vector<Screen> screens;
        qint64 takesFirst;  // the screen that gets the first display's theme
    };
    // The first display is marked for the inactive screens. With 5 as main, it goes to 7. With no
    // main known, it goes to the first screen, 5. With one screen in all, that screen takes it
    // even though it is main, so its theme is not lost.
    const Case cases[] = {
        {5, {{5, QString("A"), std::nullopt}, {7, QString("B"), std::nullopt}}, 7},
        {std::nullopt, {{5, QString("A"), std::nullopt}, {7, QString("B"), std::nullopt}}, 5},
        {5, {{5, QString("A"), std::nullopt}}, 5},
    };
    for (const Case& c : cases) {
        Break breakModel;
        // Changes the first display from the active screen to the others; the second keeps its
        // "[BLANK]" theme and stands for the main one.
        breakModel.displays()[0]->setScreenID(Display::inactiveScreen);
        breakModel.displays()[0]->setThemeName("Moon");
        EXPECT_TRUE(breakModel.updateDisplays(c.screens, c.main));
        for (const auto& display : breakModel.displays())
            EXPECT_EQ(display->themeName(), display->screenID() == c.takesFirst ? "Moon" : "[BLANK]")
                << display->screenID();
    }

    // A first display already on a real screen keeps it, displays of the older form go.
    Break mixed;
    // A real screen number means that this entry has been converted already, while the second
    // display is still at 0 as in the older form.
    mixed.displays()[0]->setScreenID(7);
    mixed.displays()[0]->setThemeName("Moon");
    auto third = std::make_shared<Display>("Sun");
    // Belongs to screen 9, which is not attached below, and must survive like other displays whose
    // screen is away.
    third->setScreenID(9);
    auto stale = std::make_shared<Display>("Gone");
    stale->setScreenID(0);
    mixed.setDisplays({mixed.displays()[0], mixed.displays()[1], third, stale});
    EXPECT_TRUE(mixed.updateDisplays(std::vector<Screen>{{7, QString("A"), std::nullopt}}, 7));
    // Of four entries the two at 0 are dropped, the untouched second one and "Gone". Those for 7
    // and 9 remain, in their order.
    ASSERT_EQ(mixed.displays().size(), 2u);
    EXPECT_EQ(mixed.displays()[0]->themeName(), "Moon");
    EXPECT_EQ(mixed.displays()[1]->themeName(), "Sun");
}
