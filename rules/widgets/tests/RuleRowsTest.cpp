/*
 * Checks how stored rules become what the rules list shows: their order, their names and places,
 * the values in a row's dictionary and the entries of a calendar menu. The first three tests pass
 * null for the last argument of the title, sorting and row functions and need only rules made by
 * makeRule. The last one fills a real combo box from a fake event store and reads the entries back
 * out of it.
 */
#include "activity/widgets/CalendarPopup.h"
#include "activity/CalendarManager.h"
#include "platform/testing/FakeDesktopServices.h"
#include "platform/testing/VirtualClock.h"
#include "rules/widgets/RuleRows.h"

#include <QComboBox>

#include <algorithm>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using Rule = Settings::Rules::Rule;

// An empty identifier leaves the rule the one it was constructed with, so only tests that care
// about it pass one.
Rule makeRule(Rule::Kind kind, const QString& location = {}, const QString& identifier = {}) {
    Rule rule;
    rule.kind = kind;
    rule.location = location;
    if (!identifier.isEmpty()) rule.identifier = identifier;
    return rule;
}

// The rules go in with their kinds in reverse, so the expected order cannot come from the input.
// Kinds follow a fixed order and not the alphabet, as script ends up after sleep. Among
// applications app2 precedes app10, because digits compare as numbers, and numbers, given as a
// file URL, sorts by its file name.
TEST(RuleRowsTest, RulesSortByKindThenTitleAsAFileManagerDoesThenIdentifier) {
    std::vector<Rule> rules = {
        makeRule(Rule::Kind::script, QStringLiteral("check.sh")),
        makeRule(Rule::Kind::sleep),
        makeRule(Rule::Kind::screensaver),
        makeRule(Rule::Kind::fullscreen),
        makeRule(Rule::Kind::focus),
        makeRule(Rule::Kind::calendar),
        makeRule(Rule::Kind::app, QStringLiteral("file:///usr/bin/numbers")),
        makeRule(Rule::Kind::app, QStringLiteral("/usr/bin/Notes"), QStringLiteral("B")),
        makeRule(Rule::Kind::app, QStringLiteral("/opt/bin/notes"), QStringLiteral("A")),
        makeRule(Rule::Kind::app, QStringLiteral("/usr/bin/app10")),
        makeRule(Rule::Kind::app, QStringLiteral("/usr/bin/app2")),
    };
    std::sort(rules.begin(), rules.end(),
              [](const Rule& a, const Rule& b) { return ruleRows::ruleSortsBefore(a, b, nullptr); });
    QStringList order;
    for (const Rule& rule : rules) order << ruleRows::ruleTitle(rule, nullptr) + QLatin1Char(':') + Rule::rawValue(rule.kind);
    EXPECT_EQ(order, (QStringList{"app2:app", "app10:app", "notes:app", "Notes:app", "numbers:app", "Calendar Events:calendar",
                                  "Do Not Disturb On:focus", "Fullscreen app is active:fullscreen", "Screensaver Active:screensaver",
                                  "Display Asleep:sleep", "check:script"}));
    // Notes and notes tie when case is ignored, so the identifier decides: A comes before B
    // although B was added first.
    EXPECT_EQ(rules[2].identifier, QStringLiteral("A"));
}

TEST(RuleRowsTest, AnApplicationReadsAsItsNameAndWhereItLies) {
    struct Case {
        const char* location;
        const char* title;
        const char* subtitle;
    };
    // Plain paths and file URLs must read alike, with %20 decoded to a space. On a removable
    // volume the path starts at the volume's own name: the folders above it are dropped and the
    // disk's name is not used.
    const Case cases[] = {
        {"/usr/bin/firefox-esr", "firefox-esr", "Disk ▸ usr ▸ bin"},
        {"file:///usr/bin/firefox-esr", "firefox-esr", "Disk ▸ usr ▸ bin"},
        // A program's name is its whole file name; a desktop entry or a bundle is named without its
        // extension.
        {"file:///opt/My%20Apps/tool.bin", "tool.bin", "Disk ▸ opt ▸ My Apps"},
        {"file:///usr/bin/display-im6.q16", "display-im6.q16", "Disk ▸ usr ▸ bin"},
        {"/usr/share/applications/org.gnome.Maps.desktop", "org.gnome.Maps", "Disk ▸ usr ▸ share ▸ applications"},
        {"/Applications/Mail.app", "Mail", "Disk ▸ Applications"},
        {"/media/ann/Stick/apps/run", "run", "Stick ▸ apps"},
        {"/run/media/ann/Stick/run", "run", "Stick"},
    };
    // The texts hold a non-ASCII arrow, hence fromUtf8; the trace names the location of a failing
    // case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        const Rule rule = makeRule(Rule::Kind::app, QString::fromUtf8(c.location));
        EXPECT_EQ(ruleRows::ruleTitle(rule, nullptr), QString::fromUtf8(c.title));
        EXPECT_EQ(ruleRows::applicationSubtitle(ruleRows::applicationPath(rule.location), QStringLiteral("Disk")),
                  QString::fromUtf8(c.subtitle));
    }
    // Without a disk name the path starts at its first folder, with no arrow left in front.
    EXPECT_EQ(ruleRows::applicationSubtitle(QStringLiteral("/usr/bin/x"), QString()), QStringLiteral("usr ▸ bin"));
}

TEST(RuleRowsTest, RowsCarryTheRulesValuesAndTheirSymbols) {
    // Each of these values must survive the way to an action and back, since a row carries the
    // number while the rule stores the action.
    for (const qint64 value : {-1, 1, 2, 5, 10, 20, 30, -10, -11})
        EXPECT_EQ(ruleRows::deferValue(ruleRows::actionForDeferValue(value)), value);
    // A number that belongs to no action falls back to skip.
    EXPECT_EQ(ruleRows::actionForDeferValue(3), Rule::Action::skip);

    Rule calendar = makeRule(Rule::Kind::calendar, QStringLiteral("cal-1"));
    calendar.condition = Rule::Condition::conditionIsNot;
    calendar.filter = QStringLiteral("standup");
    calendar.action = Rule::Action::ignoreIdle;
    const QVariantMap row = ruleRows::rowForRule(calendar, nullptr);
    EXPECT_EQ(row.value("kind").toString(), QStringLiteral("calendar"));
    EXPECT_EQ(row.value("condition").toString(), QStringLiteral("conditionIsNot"));
    // Not set above: a calendar row carries the rule's default state too, though its line has no
    // menu for it.
    EXPECT_EQ(row.value("state").toString(), QStringLiteral("front"));
    EXPECT_EQ(row.value("action").toLongLong(), -10);
    EXPECT_EQ(row.value("filter").toString(), QStringLiteral("standup"));
    EXPECT_EQ(row.value("symbolName").toString(), QStringLiteral("calendar"));
    // Script keys are left out of other kinds' rows.
    EXPECT_FALSE(row.contains("scriptInstalled"));

    const QVariantMap script = ruleRows::rowForRule(makeRule(Rule::Kind::script, QStringLiteral("check.sh")), nullptr);
    EXPECT_EQ(script.value("subtitle").toString(), QStringLiteral("This script isn’t installed."));
    EXPECT_FALSE(script.value("scriptInstalled").toBool());
    EXPECT_TRUE(script.contains("icon"));
}

TEST(RuleRowsTest, CalendarEntriesKeepTheMenusHeadersAndSeparators) {
    auto store = std::make_shared<testkit::FakeEventStore>();
    store->addCalendar({QStringLiteral("a"), QStringLiteral("Team"), QStringLiteral("Work"), QStringLiteral("#ff0000")});
    store->addCalendar({QStringLiteral("b"), QStringLiteral("Home"), QStringLiteral("Default"), QStringLiteral("#00ff00")});
    auto manager = std::make_shared<CalendarManager>(store, std::make_shared<testkit::VirtualClock>());
    QComboBox popup;
    // The menu is filled by the same call a real calendar menu uses, so the entries below are read
    // from genuine headers, separators and items.
    preparePopupBody(manager, store->fullAccess(), &popup, QStringLiteral("a"));
    QStringList shown;
    // Each entry becomes title|identifier|enabled|separator|has image. Team, with identifier a,
    // gives "Team|a|1|0|1", while its header Work has no identifier, is disabled and has no image.
    // Home was added second but comes first, as its source Default is shown as "On This Computer"
    // ahead of the others.
    for (const QVariantMap& entry : ruleRows::makeCalendarEntries(popup))
        shown << QStringLiteral("%1|%2|%3|%4|%5")
                     .arg(entry.value("title").toString(), entry.value("identifier").toString())
                     .arg(entry.value("isEnabled").toBool())
                     .arg(entry.value("isSeparator").toBool())
                     .arg(entry.contains("image"));
    EXPECT_EQ(shown, (QStringList{"On This Computer||0|0|0", "Home|b|1|0|1", "||0|1|0", "Work||0|0|0", "Team|a|1|0|1"}));
}

}  // namespace
}  // namespace lumivex
