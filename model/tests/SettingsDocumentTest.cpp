/*
 * Pins down how the settings document is read from JSON, written back and summarised as text.
 * Decoding checks format and version first and throws on a bad value there, then reads the groups
 * one at a time, where damage costs only the defaults of that group. Tests feed in small hand-made
 * documents, compare the written JSON with that of a new Settings, and check the change state that
 * results. The last two tests fix the exact description and summary code, so a changed default
 * shows up there as well.
 */
#include "model/settings/Activity.h"
#include "model/settings/Advanced.h"
#include "model/settings/Changes.h"
#include "model/settings/Options.h"
#include "model/settings/Other.h"
#include "model/settings/Rules.h"
#include "model/settings/Settings.h"
#include "model/settings/Shortcuts.h"
#include "model/settings/Statistics.h"
#include "model/settings/Synced.h"
#include "platform/testing/Printers.h"
#include "platform/testing/TestValues.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using lumivex::AbstractJSON;
using lumivex::DecodingError;
using lumivex::Settings;

namespace {

using lumivex::testkit::parsed;

using lumivex::testkit::bytesOf;

// Builds the smallest header that decodes and adds one key. The insert comes last, so passing
// "format" or "version" as key would replace the value 1.
QByteArray documentWith(const QString& key, const QJsonValue& value) {
    QJsonObject object{{"format", 1}, {"version", 1}};
    object.insert(key, value);
    return bytesOf(object);
}

// The nine groups, which together with "format" and "version" make the eleven written keys. A new
// group has to be added here, or the loops over this list will not cover it.
const QStringList groupKeys{"synced",    "activity", "statistics", "changes", "options",
                            "shortcuts", "rules",    "advanced",   "other"};

}  // namespace

TEST(SettingsDocument, MinimalDocumentHasDefaultGroupsAndWritesAllElevenKeys) {
    auto document = AbstractJSON::decode<Settings>(R"({"format":1,"version":1})");
    EXPECT_EQ(document->loadedFormat(), 1);
    EXPECT_EQ(document->loadedVersion(), 1);
    EXPECT_TRUE(document->groupFallbacks().isEmpty());

    const QJsonObject written = parsed(*document->json());
    // QJsonObject returns its keys sorted, so the expected list is alphabetical and says nothing
    // about the order in which groups are read.
    EXPECT_EQ(written.keys(), (QStringList{"activity", "advanced", "changes", "format", "options", "other", "rules",
                                           "shortcuts", "statistics", "synced", "version"}));
    EXPECT_EQ(written.value("format"), QJsonValue(1));
    EXPECT_EQ(written.value("version"), QJsonValue(1));

    // Every group is written in full and equals a new document's, identifiers of rules aside.
    const QJsonObject fresh = parsed(*Settings().json());
    for (const QString& key : groupKeys) {
        if (key == "rules") continue;
        EXPECT_EQ(written.value(key), fresh.value(key)) << key.toStdString();
    }
    EXPECT_EQ(written.value("rules").toObject().value("items").toArray().size(), 12);
    // Without a scripts bookmark the group is written as an empty object; the missing value is
    // left out, not written as null.
    EXPECT_EQ(written.value("other").toObject(), QJsonObject());
}

TEST(SettingsDocument, NewDocumentIsMadeWithDefaults) {
    Settings document;
    EXPECT_EQ(document.loadedFormat(), 1);
    // A document that was made and not loaded has version 0, which tells it apart from one decoded
    // with version 1.
    EXPECT_EQ(document.loadedVersion(), 0);
    EXPECT_TRUE(document.lastSavedJSON().isEmpty());
    // Has to come before hasChanges(), which sets this flag once it finds a change. With no saved
    // JSON to match, a new document counts as changed.
    EXPECT_FALSE(document.haveSeenChanges());
    EXPECT_TRUE(document.hasChanges());
}

TEST(SettingsDocument, FormatAndVersionAreCheckedBeforeAnythingElse) {
    enum class Outcome { decodes, tooOld, tooNew, decodingError };
    struct Case {
        const char* json;
        Outcome outcome;
        // Compared only for rows that decode; the other rows carry 0 as a filler.
        qint64 loadedVersion;
    };
    // Format must be the integer 1: lower is too old, higher is too new, and a string, a fraction,
    // null or a missing key is a decoding error. Version must be an integer but may have any of
    // the values tried, even -3. The row with format -1 and version "x" reports too old, which
    // shows that format is judged first.
    const Case cases[] = {
        {R"({"format":1,"version":1})", Outcome::decodes, 1},
        {R"({"format":1,"version":7})", Outcome::decodes, 7},
        {R"({"format":1,"version":-3})", Outcome::decodes, -3},
        {R"({"format":2,"version":1})", Outcome::tooNew, 0},
        {R"({"format":99})", Outcome::tooNew, 0},  // "version" is not looked at
        {R"({"format":0,"version":1})", Outcome::tooOld, 0},
        {R"({"format":-1,"version":"x"})", Outcome::tooOld, 0},
        {R"({"format":"1","version":1})", Outcome::decodingError, 0},
        {R"({"format":1.5,"version":1})", Outcome::decodingError, 0},
        {R"({"format":null,"version":1})", Outcome::decodingError, 0},
        {R"({"version":1})", Outcome::decodingError, 0},
        {R"({"format":1})", Outcome::decodingError, 0},
        {R"({"format":1,"version":"1"})", Outcome::decodingError, 0},
        {R"([1,2])", Outcome::decodingError, 0},
        {"not json", Outcome::decodingError, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            auto document = AbstractJSON::decode<Settings>(c.json);
            // Reached only if decoding did not throw. For a row that should have failed, the
            // assertion ends the test here.
            ASSERT_EQ(c.outcome, Outcome::decodes);
            EXPECT_EQ(document->loadedVersion(), c.loadedVersion);
            // The writer puts its own version, not the loaded one: a document read with version 7
            // is written with 1.
            EXPECT_EQ(parsed(*document->json()).value("version"), QJsonValue(1));
        } catch (const Settings::SettingsError& error) {
            // Any code other than tooNewFormat is counted as too old, so a further error code
            // would need its own branch here.
            EXPECT_EQ(c.outcome, error.code() == Settings::SettingsError::Code::tooNewFormat ? Outcome::tooNew
                                                                                               : Outcome::tooOld);
        } catch (const DecodingError&) {
            EXPECT_EQ(c.outcome, Outcome::decodingError);
        }
    }
}

TEST(SettingsDocument, EachGroupFallsBackOnItsOwn) {
    // One group that is no object at all next to a good "options" group: only that one takes its
    // defaults. (Inside an object a group reads value by value.)
    const QJsonObject goodOptions{{"showDockIcon", false}, {"showStatusMenu", false}, {"statusOnlyLong", true},
                                  {"statusIcon", "appGray"}, {"statusTitle", "duration"}, {"sidebarFormat", "absolute"}};
    // Source of the expected defaults for the groups whose written form does not vary between
    // documents.
    const Settings fresh;
    struct Case {
        const char* key;
        QJsonValue damaged;
    };
    // Each row puts an array or a plain value where an object belongs. "options" has no row, since
    // it is the intact neighbour that must survive.
    const Case cases[] = {
        {"synced", QJsonArray{"A", "B"}},
        {"activity", 42},
        {"statistics", "skip"},
        {"changes", true},
        {"shortcuts", QJsonArray{QJsonObject{{"keyCode", 5}, {"modifierFlags", 0}}}},
        {"rules", QJsonArray{QJsonObject{{"identifier", "X"}, {"isEnabled", true}, {"location", ""}}}},
        {"advanced", 17},
        {"other", "L2hvbWU="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QJsonObject json{{"format", 1}, {"version", 1}, {"options", goodOptions}};
        json.insert(QLatin1String(c.key), c.damaged);
        auto document = AbstractJSON::decode<Settings>(bytesOf(json));

        // Asserted, not just expected, because first() on an empty list is not allowed.
        ASSERT_EQ(document->groupFallbacks().size(), 1);
        EXPECT_EQ(document->groupFallbacks().first().group, QLatin1String(c.key));
        EXPECT_FALSE(document->groupFallbacks().first().reason.isEmpty());
        const QJsonObject written = parsed(*document->json());
        // New rules get new identifiers, so their JSON differs from one document to the next; the
        // number of default rules is compared instead.
        if (QLatin1String(c.key) == QLatin1String("rules"))
            EXPECT_EQ(document->rules()->items().size(), 12);
        else
            EXPECT_EQ(written.value(c.key), parsed(*fresh.json()).value(c.key));
        // These options differ from the defaults, for instance showDockIcon is false here and true
        // in a new document. Equality therefore proves that they were read and not reset along
        // with the damaged group.
        EXPECT_EQ(written.value("options").toObject(), goodOptions);
    }
}

TEST(SettingsDocument, MissingOrNullGroupsAreDefaultsWithoutFallback) {
    // Undefined stands for a key that is absent, so it is not inserted below; null is written out.
    // Neither is damage, so no fallback is recorded, unlike for a value of the wrong type.
    for (const QJsonValue& value : {QJsonValue(QJsonValue::Null), QJsonValue(QJsonValue::Undefined)}) {
        for (const QString& key : groupKeys) {
            QJsonObject json{{"format", 1}, {"version", 1}};
            if (!value.isUndefined()) json.insert(key, value);
            auto document = AbstractJSON::decode<Settings>(bytesOf(json));
            EXPECT_TRUE(document->groupFallbacks().isEmpty()) << key.toStdString();
        }
    }
}

TEST(SettingsDocument, UnknownTopLevelKeysAreIgnoredAndDropped) {
    auto document = AbstractJSON::decode<Settings>(documentWith("future", QJsonObject{{"a", 1}}));
    // The input held three keys, while the document writes its eleven and drops "future". The JSON
    // thus differs from what was loaded, and the document counts as changed without an edit.
    EXPECT_TRUE(document->hasChanges());
    EXPECT_FALSE(parsed(*document->json()).contains("future"));
}

TEST(SettingsDocument, OwnEncodingRoundTripsWithoutChanges) {
    Settings edited;
    edited.activity()->setTrackApps(true);
    // The slash is deliberate input for the check at the end: the writer escapes it, so B1/2
    // appears in the bytes as B1\/2.
    edited.statistics()->setBreakIdentifier(QStringLiteral("B1/2"));
    edited.other()->setScriptsBookmark(QByteArray("/home/u/scripts"));
    // Edits the shortcut object held by the group, so the round trip also covers a change made
    // below group level.
    edited.shortcuts()->skip()->setKeyCode(49);
    const QByteArray bytes = *edited.json();
    EXPECT_EQ(*edited.json(), bytes);  // the same document always gives the same bytes

    auto decoded = AbstractJSON::decode<Settings>(bytes);
    // The baseline is the bytes just read. Encoding has to reproduce them exactly, or every loaded
    // document would look edited.
    EXPECT_FALSE(decoded->hasChanges());
    EXPECT_EQ(decoded->description(), edited.description());
    EXPECT_TRUE(bytes.contains(R"("B1\/2")"));
}

TEST(SettingsDocument, DescriptionOfANewDocument) {
    // Rule identifiers do not appear in this text, so it is the same for every new document
    // although the identifiers differ. The eight zeros are the empty shortcuts, and the gap after
    // "Done" is the unset break identifier. The twelve rules are eight for apps, then focus,
    // fullscreen, screensaver and sleep.
    const QString expected = QStringLiteral(
        "Settings: Synced: 0 break identifiers, Activity: false false fifteenMinutes, Statistics: Done , "
        "Changes: logging changes: false; showing: schedule breaks other, "
        "Options: showDockIcon: true; showStatusMenu: true; breakLabel, fullCountdown, relative, "
        "Shortcuts: 0, 0, 0, 0, 0, 0, 0, 0, "
        "Rules: app (on): conditionIs state: front, action: skip, /usr/bin/linphone, "
        "app (on): conditionIs state: front, action: skip, /usr/bin/cheese, "
        "app (on): conditionIs state: front, action: skip, /usr/bin/totem, "
        "app (on): conditionIs state: front, action: skip, /usr/bin/mpv, "
        "app (on): conditionIs state: front, action: skip, /usr/bin/vlc, "
        "app (on): conditionIs state: front, action: skip, /opt/zoom/zoom, "
        "app (on): conditionIs state: front, action: skip, /opt/zoom/aomhost, "
        "app (on): conditionIs state: front, action: skip, /usr/bin/obs, "
        "focus (off): conditionIs state: front, action: skip, "
        "fullscreen (off): conditionIs state: front, action: skip, "
        "screensaver (on): conditionIs state: front, action: skip, "
        "sleep (on): conditionIs state: front, action: skip, "
        "Advanced: preparing, 60, false, false, false, false, false, false, true, false, true, true, false, "
        "Other has scripts bookmark:no");
    EXPECT_EQ(Settings().description(), expected);
}

TEST(SettingsDocument, SummaryCode) {
    using Options = Settings::Options;
    using Scale = Settings::Activity::Scale;
    // The example settings; each case changes a few of them.
    const auto example = [] {
        // A new document for every call, so what one case changes cannot leak into the next.
        auto document = std::make_shared<Settings>();
        auto options = document->options();
        options->setShowDockIcon(true);
        options->setShowStatusMenu(true);
        options->setStatusIcon(Options::StatusIcon::breakLabel);
        options->setStatusTitle(Options::StatusTitle::fullCountdown);
        auto rules = document->rules()->items();
        // Keeps the first two of the twelve default rules, which gives the x2 in the expected
        // codes.
        document->rules()->setItems({rules.at(0), rules.at(1)});
        document->advanced()->setIdleDetector(Settings::Advanced::IdleDetector::eventMonitor);
        document->advanced()->setAlertOfAnotherApp(true);
        document->advanced()->setAnimateStatusToSettings(true);
        document->activity()->setTrackBreaks(true);
        document->activity()->setTrackApps(true);
        document->activity()->setScale(Scale::fifteenMinutes);
        document->changes()->setLogChanges(false);
        return document;
    };
    struct Case {
        const char* name;
        std::function<void(Settings&)> change;
        const char* expected;
    };
    // Taking the example apart: dY is the dock icon, sLC the status menu with label icon and full
    // countdown, x2 the rule count, iM the event monitor, aY and sY the two advanced flags, aBA
    // tracked breaks and apps, then the scale name, and slSBO the shown change kinds. Hiding the
    // status menu turns sLC into sN, whatever icon and title are stored.
    const Case cases[] = {
        {"example", [](Settings&) {}, "PdYsLC.x2.iMaYsYaBAfifteenMinutesslSBO"},
        {"status menu hidden", [](Settings& s) { s.options()->setShowStatusMenu(false); },
         "PdYsN.x2.iMaYsYaBAfifteenMinutesslSBO"},
        {"no rules", [](Settings& s) { s.rules()->setItems({}); }, "PdYsLC.x0.iMaYsYaBAfifteenMinutesslSBO"},
        {"no recording, all entries",
         [](Settings& s) {
             // With both tracking flags off, the letters B and A vanish without a placeholder and
             // the scale name follows the a directly, giving "aentries".
             s.activity()->setTrackBreaks(false);
             s.activity()->setTrackApps(false);
             s.activity()->setScale(Scale::entries);
         },
         "PdYsLC.x2.iMaYsYaentriesslSBO"},
        {"no logging flags",
         [](Settings& s) {
             // Letters for change kinds that are off are left out too, so the code simply ends in
             // "sl". Turning logChanges on instead puts an A in front of SBO.
             s.changes()->setShowSchedule(false);
             s.changes()->setShowBreaks(false);
             s.changes()->setShowOther(false);
         },
         "PdYsLC.x2.iMaYsYaBAfifteenMinutessl"},
        {"all logging flags", [](Settings& s) { s.changes()->setLogChanges(true); },
         "PdYsLC.x2.iMaYsYaBAfifteenMinutesslASBO"},
        {"last done duration reads like detailed countdown",
         [](Settings& s) { s.options()->setStatusTitle(Options::StatusTitle::lastDoneDuration); },
         "PdYsLU.x2.iMaYsYaBAfifteenMinutesslSBO"},
        {"symbol image, finish time, no dock icon",
         [](Settings& s) {
             // The dock flag becomes dN, and the status part becomes sSF: S for a symbol image in
             // place of L, F for the finish time in place of C.
             s.options()->setShowDockIcon(false);
             s.options()->setStatusIcon(Options::StatusIcon::systemCooldown);
             s.options()->setStatusTitle(Options::StatusTitle::finishTime);
         },
         "PdNsSF.x2.iMaYsYaBAfifteenMinutesslSBO"},
        {"detector off, flags off",
         [](Settings& s) {
             // The detector letter has three values in these tests: M for the event monitor, N for
             // off and U for pending setup. Only trackBreaks is turned off here, so the A for apps
             // remains before the scale.
             s.advanced()->setIdleDetector(Settings::Advanced::IdleDetector::off);
             s.advanced()->setAlertOfAnotherApp(false);
             s.advanced()->setAnimateStatusToSettings(false);
             s.activity()->setTrackBreaks(false);
         },
         "PdYsLC.x2.iNaNsNaAfifteenMinutesslSBO"},
    };
    for (const Case& c : cases) {
        // Built first and then altered, so a case lists only what differs from the example.
        auto document = example();
        c.change(*document);
        EXPECT_EQ(document->statsText(), QLatin1String(c.expected)) << c.name;
    }
    // The same code for untouched defaults: all twelve rules, U because the detector is still
    // pending setup, and no B or A because nothing is tracked yet.
    EXPECT_EQ(Settings().statsText(), QStringLiteral("PdYsLC.x12.iUaYsYafifteenMinutesslSBO"));
}
