/*
 * Checks how rule lists get their defaults, decode from JSON, write back, notify, describe
 * themselves and import version-2 preferences. Decoding tests start from ruleJSON, damage a copy,
 * wrap it in a settings document with withRules and look at both the decoded rules and the JSON
 * written afterwards. Comparing both sides matters because an entry that cannot be decoded is
 * absent from the items yet still has to appear in the output. summary turns rules into short
 * strings, leaving out identifier and condition, which tests check separately where they matter.
 */
#include "model/settings/Rules.h"
#include "model/settings/Settings.h"
#include "platform/testing/Printers.h"
#include "platform/testing/TestValues.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <functional>

using lumivex::AbstractJSON;
using lumivex::Settings;
using Rules = Settings::Rules;
using Rule = Settings::Rules::Rule;

namespace {

using lumivex::testkit::parsed;

// Apart from the identifier, the values here differ from what a new rule holds: calendar instead
// of app, off instead of on, open instead of front, postpone5Minutes instead of skip. A value that
// falls back to its default therefore shows up in a comparison.
QJsonObject ruleJSON(const QString& identifier) {
    return {{"identifier", identifier}, {"kind", "calendar"}, {"isEnabled", false}, {"location", "cal-1"},
            {"condition", "conditionIsNot"}, {"filter", "Meeting"}, {"state", "open"}, {"action", "postpone5Minutes"}};
}

// Serialises to bytes before decoding, so the rules pass through the JSON text reader as a stored
// file would. Callers dereference the result without a check, so the wrapper around the rules has
// to stay decodable.
std::shared_ptr<Settings> withRules(const QJsonValue& rules) {
    QJsonObject json{{"format", 1}, {"version", 1}, {"rules", rules}};
    return AbstractJSON::decode<Settings>(QJsonDocument(json).toJson());
}

// "kind enabled location state action" per rule, for compact comparisons.
QStringList summary(const Rules::RuleList& rules) {
    // An empty location leaves two spaces in the middle, as in "focus off  front skip", while
    // trimmed() removes the space an empty filter leaves at the end. The expected strings depend
    // on both. The six values go into one arg call, so a percent sign in a location is not taken
    // for a placeholder.
    QStringList lines;
    for (const auto& rule : rules)
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(Rule::rawValue(rule->kind), rule->isEnabled ? "on" : "off", rule->location,
                          Rule::rawValue(rule->state), Rule::rawValue(rule->action), rule->filter)
                     .trimmed();
    return lines;
}

}  // namespace

TEST(SettingsRules, DefaultRules) {
    Rules rules;
    // Order counts as well as content, because the lists are compared position by position. The
    // focus and fullscreen rules exist from the start but are switched off.
    EXPECT_EQ(summary(rules.items()), (QStringList{
                                          "app on /usr/bin/linphone front skip",
                                          "app on /usr/bin/cheese front skip",
                                          "app on /usr/bin/totem front skip",
                                          "app on /usr/bin/mpv front skip",
                                          "app on /usr/bin/vlc front skip",
                                          "app on /opt/zoom/zoom front skip",
                                          "app on /opt/zoom/aomhost front skip",
                                          "app on /usr/bin/obs front skip",
                                          "focus off  front skip",
                                          "fullscreen off  front skip",
                                          "screensaver on  front skip",
                                          "sleep on  front skip",
                                      }));
    // A set drops duplicates, so a size equal to the number of rules proves the identifiers
    // distinct.
    QSet<QString> identifiers;
    // Identifiers must be upper-case UUIDs without braces; the anchors reject anything before or
    // after.
    const QRegularExpression uuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    for (const auto& rule : rules.items()) {
        identifiers.insert(rule->identifier);
        EXPECT_TRUE(uuid.match(rule->identifier).hasMatch()) << rule->identifier.toStdString();
        EXPECT_EQ(rule->condition, Rule::Condition::conditionIs);
    }
    EXPECT_EQ(identifiers.size(), 12);
    // Two groups never share rules or identifiers.
    EXPECT_NE(Rules().items().first()->identifier, rules.items().first()->identifier);
}

TEST(SettingsRules, RuleRoundTripsAllEightKeys) {
    Rule rule(lumivex::JsonReader(ruleJSON("R-1")));
    QJsonObject written;
    rule.encode(written);
    // Compares whole objects, so an extra key written by encode fails the test just as a lost or
    // changed one does.
    EXPECT_EQ(written, ruleJSON("R-1"));
}

// Rule by rule and value by value: the middle of three stored rules is damaged; its values that
// cannot be read take their defaults, and a rule that cannot be read at all (no identifier, no
// object) is kept as stored in its place while the rules around it are read.
TEST(SettingsRules, DecodingCases) {
    struct Case {
        const char* name;
        // Takes a QJsonValue rather than an object so that a case can replace the whole rule with
        // something else, as "no object" does with a string.
        std::function<void(QJsonValue&)> change;  // applied to the second of three good rules
        QString expected;                         // the second rule's summary, or "kept" as stored
        // Several paths are joined with ", " in the order reported. It is empty for absent and
        // null values too: those take defaults without being noted, while a value of the wrong
        // type is noted.
        QString noted;                            // the key paths read as their defaults
    };
    // toObject() returns a copy, so the edited object has to be assigned back. The returned lambda
    // captures change by value because the parameter is gone by the time the case runs.
    const auto edit = [](std::function<void(QJsonObject&)> change) {
        return [change](QJsonValue& rule) {
            QJsonObject object = rule.toObject();
            change(object);
            rule = object;
        };
    };
    // In "text isEnabled and filter", the text "false" is not a boolean, so isEnabled takes its
    // default of true and the summary says "on". The array given as filter becomes empty text, and
    // trimming then ends the line at postpone5Minutes.
    const Case cases[] = {
        {"unknown kind", edit([](QJsonObject& r) { r["kind"] = "window"; }), "app off cal-1 open postpone5Minutes Meeting",
         "rules.items[1].kind"},
        {"no action", edit([](QJsonObject& r) { r.remove("action"); }), "calendar off cal-1 open skip Meeting", ""},
        {"null state, numeric condition",
         edit([](QJsonObject& r) {
             r["state"] = QJsonValue::Null;
             r["condition"] = 1;
         }),
         "calendar off cal-1 front postpone5Minutes Meeting", "rules.items[1].condition"},
        {"unknown defer key is ignored", edit([](QJsonObject& r) { r["deferMinutes"] = 5; }),
         "calendar off cal-1 open postpone5Minutes Meeting", ""},
        {"no filter", edit([](QJsonObject& r) { r.remove("filter"); }), "calendar off cal-1 open postpone5Minutes", ""},
        {"numeric location", edit([](QJsonObject& r) { r["location"] = 3; }), "calendar off  open postpone5Minutes Meeting",
         "rules.items[1].location"},
        {"text isEnabled and filter", edit([](QJsonObject& r) {
             r["isEnabled"] = "false";
             r["filter"] = QJsonArray{"Meeting"};
         }),
         "calendar on cal-1 open postpone5Minutes", "rules.items[1].isEnabled, rules.items[1].filter"},
        {"no identifier", edit([](QJsonObject& r) { r.remove("identifier"); }), "kept", ""},
        {"numeric identifier", edit([](QJsonObject& r) { r["identifier"] = 2; }), "kept", ""},
        {"no object", [](QJsonValue& r) { r = "sleep"; }, "kept", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonValue second = ruleJSON("R-2");
        c.change(second);
        // Good rules stand on both sides of the damaged one, so a reader that stops at the damage
        // or shifts later entries is caught.
        const QJsonArray stored{ruleJSON("R-1"), second, ruleJSON("R-3")};
        const auto document = withRules(QJsonObject{{"items", stored}});
        const auto items = document->rules()->items();
        // Damage inside one rule must not make the whole rules group fall back to its twelve
        // defaults.
        EXPECT_TRUE(document->groupFallbacks().isEmpty());
        EXPECT_EQ(document->valuesReadAsDefaults().join(", "), c.noted);
        const QJsonArray written = parsed(*document->json()).value("rules").toObject().value("items").toArray();
        // Asserted rather than expected, because the lines below index into the array.
        ASSERT_EQ(written.size(), 3);
        EXPECT_EQ(written.at(0), stored.at(0));
        EXPECT_EQ(written.at(2), stored.at(2));
        if (c.expected == "kept") {
            ASSERT_EQ(items.size(), 2);
            EXPECT_EQ(items.at(0)->identifier, QStringLiteral("R-1"));
            EXPECT_EQ(items.at(1)->identifier, QStringLiteral("R-3"));
            // The undecodable entry comes back exactly as stored, between R-1 and R-3, although
            // items() holds just those two.
            EXPECT_EQ(written.at(1), second);
            EXPECT_EQ(document->rules()->undecodedRules().reasons.size(), 1);
            // A rule added later goes after it; the kept one stays where it was.
            auto more = items;
            more.append(std::make_shared<Rule>());
            document->rules()->setItems(more);
            const QJsonArray again = parsed(*document->json()).value("rules").toObject().value("items").toArray();
            // Three stored entries plus the new rule give four: R-1, the kept entry, R-3, then the
            // addition. Replacing the items must not drop the entry or push it to the end.
            ASSERT_EQ(again.size(), 4);
            EXPECT_EQ(again.at(1), second);
            EXPECT_EQ(again.at(2), stored.at(2));
        } else {
            ASSERT_EQ(items.size(), 3);
            EXPECT_EQ(items.at(1)->identifier, QStringLiteral("R-2"));
            EXPECT_EQ(summary({items.at(1)}).first(), c.expected);
            // The expected condition follows from the input: the numeric condition case falls back
            // to conditionIs, and the other decoded cases keep conditionIsNot.
            EXPECT_EQ(items.at(1)->condition,
                      second.toObject().value("condition") == QJsonValue("conditionIsNot") ? Rule::Condition::conditionIsNot
                                                                                            : Rule::Condition::conditionIs);
            EXPECT_TRUE(document->rules()->undecodedRules().entries.isEmpty());
        }
    }
}

TEST(SettingsRules, GroupShapes) {
    // With no items key the twelve defaults apply. An empty items list, checked at the end of this
    // test, is instead a stored choice of no rules.
    EXPECT_EQ(withRules(QJsonObject{})->rules()->items().size(), 12);
    // An object where the list belongs also gives the defaults, but is reported under
    // "rules.items" because something was stored there and could not be read.
    const auto notAList = withRules(QJsonObject{{"items", QJsonObject{}}});
    EXPECT_EQ(notAList->rules()->items().size(), 12);
    EXPECT_EQ(notAList->valuesReadAsDefaults(), QStringList{"rules.items"});
    // An entry that is no rule at all is kept as it was.
    const auto noRule = withRules(QJsonObject{{"items", QJsonArray{1}}});
    EXPECT_TRUE(noRule->rules()->items().isEmpty());
    EXPECT_EQ(parsed(*noRule->json()).value("rules").toObject().value("items").toArray(), QJsonArray{1});
    EXPECT_TRUE(withRules(QJsonObject{{"items", QJsonArray{}}, {"other", 1}})->rules()->items().isEmpty());
}

TEST(SettingsRules, EveryAssignmentNotifiesButEditsInPlaceDoNot) {
    Settings document;
    auto rules = document.rules();
    // Sets the baseline for hasChanges, so that the later true result comes from the edit and not
    // from a document that was never marked as saved.
    document.setLastSavedJSON(*document.json());
    QStringList heard;
    auto token = rules->observe([&](const QString& property) { heard << property; });

    // This writes through the shared rule pointer and bypasses setItems, so observers hear
    // nothing. hasChanges still sees it, which means saving must not rely on notifications alone.
    rules->items().first()->isEnabled = false;
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_TRUE(document.hasChanges());

    // Assigning the list already held still notifies once: the setter does not compare old and new
    // first.
    rules->setItems(rules->items());
    EXPECT_EQ(heard, QStringList{"items"});
}

TEST(SettingsRules, Descriptions) {
    Rule calendar(lumivex::JsonReader(ruleJSON("R")));
    EXPECT_EQ(calendar.description(),
              QStringLiteral("calendar (off): conditionIsNot state: open, action: postpone5Minutes, cal-1, filter: Meeting"));
    // A calendar rule keeps the place of an empty location, giving ", ," in the text, while the
    // focus rule further down, whose location is also empty, prints no such gap.
    calendar.location.clear();
    EXPECT_EQ(calendar.description(),
              QStringLiteral("calendar (off): conditionIsNot state: open, action: postpone5Minutes, , filter: Meeting"));

    Rule app;
    app.location = QStringLiteral("/usr/bin/vlc");
    EXPECT_EQ(app.description(), QStringLiteral("app (on): conditionIs state: front, action: skip, /usr/bin/vlc"));
    Rule focus;
    focus.kind = Rule::Kind::focus;
    focus.action = Rule::Action::treatAsIdle;
    EXPECT_EQ(focus.description(), QStringLiteral("focus (on): conditionIs state: front, action: treatAsIdle"));

    Rules rules;
    rules.setItems({});
    EXPECT_EQ(rules.description(), QStringLiteral("Rules: "));
    // make_shared<Rule>(focus) copies the local rules, so the list does not point at objects on
    // the stack.
    rules.setItems({std::make_shared<Rule>(focus), std::make_shared<Rule>(app)});
    EXPECT_EQ(rules.description(), QStringLiteral("Rules: ") + focus.description() + ", " + app.description());
}

// Minutes must match exactly, with no rounding to a neighbour: 15 lies between 10 and 20 yet gives
// skip, as do 0, -1 and 60.
TEST(SettingsRules, DeferMinutesMapToActions) {
    const std::pair<qint64, Rule::Action> cases[] = {
        {1, Rule::Action::postpone1Minute},   {2, Rule::Action::postpone2Minutes},
        {5, Rule::Action::postpone5Minutes},  {10, Rule::Action::postpone10Minutes},
        {20, Rule::Action::postpone20Minutes}, {30, Rule::Action::postpone30Minutes},
        {-1, Rule::Action::skip},             {0, Rule::Action::skip},
        {15, Rule::Action::skip},             {60, Rule::Action::skip},
    };
    for (const auto& [minutes, action] : cases) EXPECT_EQ(Rules::actionForDeferMinutes(minutes), action) << minutes;
}

TEST(SettingsRules, Version2Import) {
    const QJsonObject noFlags{{"deferMinutesForExclusions", 5}};
    struct Case {
        const char* name;
        QJsonValue preferences;
        QStringList expected;  // empty: the defaults stay
    };
    // Kinds whose version-2 flag is not on are appended switched off, after the imported rules, so
    // the user can still find them in the list.
    const QStringList disabledTail{"focus off  front skip", "fullscreen off  front skip",
                                   "screensaver off  front skip", "sleep off  front skip"};
    // In the row with every flag, rules come out as front apps, open apps, calendar, focus,
    // screensaver, sleep, then the disabled fullscreen rule. Its 15 minutes match no action, so
    // the apps get skip. With 30 minutes in the next row the app gets postpone30Minutes but sleep
    // stays at skip, so the minutes affect app rules alone. That row also has no calendar filter,
    // and no calendar rule is made.
    const Case cases[] = {
        {"one front exclusion",
         QJsonObject{{"advanced", noFlags}, {"frontExclusions", QJsonArray{"/usr/bin/mpv"}}, {"openExclusions", QJsonArray{}}},
         QStringList{"app on /usr/bin/mpv front postpone5Minutes"} + disabledTail},
        {"empty exclusions keep the defaults",
         QJsonObject{{"advanced", QJsonObject{{"skipDuringSleep", true}}},
                     {"frontExclusions", QJsonArray{}},
                     {"openExclusions", QJsonArray{}}},
         {}},
        {"no advanced", QJsonObject{{"frontExclusions", QJsonArray{"a"}}, {"openExclusions", QJsonArray{}}}, {}},
        {"no open exclusions", QJsonObject{{"advanced", noFlags}, {"frontExclusions", QJsonArray{"a"}}}, {}},
        {"exclusions with a number",
         QJsonObject{{"advanced", noFlags}, {"frontExclusions", QJsonArray{"a", 1}}, {"openExclusions", QJsonArray{}}},
         {}},
        {"not a dictionary", QJsonArray{1, 2}, {}},
        {"front, open, odd minutes, every flag",
         QJsonObject{{"advanced", QJsonObject{{"deferMinutesForExclusions", 15},
                                              {"skipDuringCalendarEvents", true},
                                              {"calendarIdentifier", "cal-9"},
                                              {"calendarEventFilter", "Focus time"},
                                              {"skipDuringFocus", true},
                                              {"skipDuringScreensaver", true},
                                              {"skipDuringSleep", true}}},
                     {"frontExclusions", QJsonArray{"f1"}},
                     {"openExclusions", QJsonArray{"o1", "o2"}}},
         QStringList{"app on f1 front skip", "app on o1 open skip", "app on o2 open skip",
                     "calendar on cal-9 front skip Focus time", "focus on  front skip", "screensaver on  front skip",
                     "sleep on  front skip", "fullscreen off  front skip"}},
        {"calendar without its filter, sleep on",
         QJsonObject{{"advanced", QJsonObject{{"deferMinutesForExclusions", 30},
                                              {"skipDuringCalendarEvents", true},
                                              {"calendarIdentifier", "cal-9"},
                                              {"skipDuringSleep", true}}},
                     {"frontExclusions", QJsonArray{}},
                     {"openExclusions", QJsonArray{"o1"}}},
         QStringList{"app on o1 open postpone30Minutes", "sleep on  front skip", "focus off  front skip",
                     "fullscreen off  front skip", "screensaver off  front skip"}},
        {"defer minutes as text",
         QJsonObject{{"advanced", QJsonObject{{"deferMinutesForExclusions", "5"}, {"skipDuringFocus", false}}},
                     {"frontExclusions", QJsonArray{"f1"}},
                     {"openExclusions", QJsonArray{}}},
         QStringList{"app on f1 front skip"} + disabledTail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rules rules;
        const auto before = rules.items();
        rules.importVersion2(c.preferences);
        if (c.expected.isEmpty()) {
            // The list elements are shared pointers, so equality means the same objects. An import
            // that rebuilt equal defaults would fail here.
            EXPECT_EQ(rules.items(), before);  // the very same rule objects
        } else {
            EXPECT_EQ(summary(rules.items()), c.expected);
            QSet<QString> identifiers;
            for (const auto& rule : rules.items()) {
                identifiers.insert(rule->identifier);
                EXPECT_EQ(rule->condition, Rule::Condition::conditionIs);
            }
            // Imported rules need identifiers of their own, even when several apps come from one
            // list.
            EXPECT_EQ(identifiers.size(), rules.items().size());
        }
    }
}
