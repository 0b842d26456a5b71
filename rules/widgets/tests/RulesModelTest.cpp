/*
 * Checks the rules list's data layer on its own, with no widget shown: how a row is read from a
 * loosely typed dictionary, how a flat run of calendar menu items folds into titled sections, and
 * how an edit travels. An edit enters the model by rule identifier, changes the stored row where
 * one matches, and is then passed on to a handler. The handler here is a recorder that writes each
 * call as one line of text, so that order and arguments are compared together as a single list.
 */
#include "rules/widgets/RulesModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

// It is a QObject as well as a handler because the model takes it in both roles, and the last test
// expects the model to let go of it once it is deleted.
struct RecordingRulesHandler : QObject, RulesListActionHandling {
    void setRuleEnabled(const QString& id, bool on) override { calls << QStringLiteral("enabled %1 %2").arg(id).arg(on); }
    // Both strings go into one arg call, which fills the places in a single pass, so a percent
    // sign inside an identifier is not taken for a further place.
    void setRuleState(const QString& id, const QString& v) override { calls << QStringLiteral("state %1 %2").arg(id, v); }
    void setRuleCondition(const QString& id, const QString& v) override { calls << QStringLiteral("condition %1 %2").arg(id, v); }
    void setRuleAction(const QString& id, qint64 v) override { calls << QStringLiteral("action %1 %2").arg(id).arg(v); }
    void setRuleCalendar(const QString& id, const QString& v) override { calls << QStringLiteral("calendar %1 %2").arg(id, v); }
    void setRuleFilter(const QString& id, const QString& v) override { calls << QStringLiteral("filter %1 %2").arg(id, v); }
    void deleteRule(const QString& id) override { calls << QStringLiteral("delete %1").arg(id); }
    void openRuleScript(const QString& id) override { calls << QStringLiteral("open %1").arg(id); }
    QStringList calls;
};

// Only the identifier and kind are set, so the row keeps its defaults otherwise; the edit test
// relies on isEnabled starting as true.
RulesRow row(const char* id, const char* kind = "app") {
    return RulesRow::fromDictionary({{"identifier", QString::fromLatin1(id)}, {"kind", QString::fromLatin1(kind)}});
}

TEST(RulesModelTest, RowsTakeTheirDefaultsForMissingOrMistypedKeys) {
    // A QVariant could convert the text "5" to a number, yet action has to fall back to -1: a
    // value of the wrong type counts as missing.
    const RulesRow plain = RulesRow::fromDictionary({{"identifier", "a"}, {"action", "5"}, {"isEnabled", 1}});
    EXPECT_EQ(plain.action, -1);
    EXPECT_TRUE(plain.isEnabled);
    EXPECT_EQ(plain.state, QStringLiteral("front"));
    EXPECT_EQ(plain.condition, QStringLiteral("conditionIs"));
    EXPECT_TRUE(plain.scriptInstalled);
    EXPECT_FALSE(plain.icon);
    // The row keeps a state it does not know, such as "weird", as it came; the row does no
    // checking of its own here.
    const RulesRow given = RulesRow::fromDictionary(
        {{"action", qint64(10)}, {"isEnabled", false}, {"state", "weird"}, {"symbolName", "display"}, {"symbolColor", QColor(Qt::blue)}});
    EXPECT_EQ(given.action, 10);
    EXPECT_FALSE(given.isEnabled);
    EXPECT_EQ(given.state, QStringLiteral("weird"));
    EXPECT_EQ(given.symbolColor, QColor(Qt::blue));

    const QStringList kinds = {"app", "focus", "fullscreen", "script", "screensaver", "sleep", "calendar"};
    const QStringList titles = {"Mail", "Do Not Disturb is on", "Fullscreen app is active", "Mail", "Screensaver is active",
                                "Display is asleep", "Mail"};
    for (int i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(RulesRow::fromDictionary({{"kind", kinds[i]}, {"title", "Mail"}}).displayTitle(), titles[i]);
}

TEST(RulesModelTest, CalendarItemsBecomeSectionsUnderTheirHeaders) {
    // A header is told from a calendar by being disabled and having no identifier; the separator
    // is disabled too and is known by its own key.
    const auto header = [](const char* t) { return QVariantMap{{"title", t}, {"isEnabled", false}}; };
    const auto calendar = [](const char* t) { return QVariantMap{{"title", t}, {"identifier", QStringLiteral("id-") + t}}; };
    const QVariantMap separator{{"isSeparator", true}, {"isEnabled", false}};
    struct Case {
        const char* name;
        QList<QVariantMap> items;
        QStringList expected;  // "title: a b"
    };
    // In the last case A and X meet the next header before any calendar, so they leave no section
    // and only D with E remains.
    const Case cases[] = {
        {"headed groups", {header("A"), calendar("B"), calendar("C"), separator, header("D"), calendar("E")}, {"A: B C", "D: E"}},
        {"no headers", {calendar("B"), calendar("C")}, {": B C"}},
        {"empty headers drop, a leading separator changes nothing",
         {separator, header("A"), separator, header("X"), header("D"), calendar("E")}, {"D: E"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList got;
        for (const CalendarSection& section : RulesModel::makeCalendarSections(c.items)) {
            QStringList names;
            for (const CalendarOption& option : section.options) {
                names << option.title;
                EXPECT_EQ(option.identifier, QStringLiteral("id-") + option.title);
            }
            got << section.title.value_or(QString()) + QStringLiteral(": ") + names.join(QLatin1Char(' '));
        }
        EXPECT_EQ(got, c.expected);
    }
    QStringList labels;
    // An option without a value stands for a separator and is written as "-", so the check covers
    // where the groups divide as well as the numbers.
    for (const DeferOption& option : RulesModel::makeDeferOptions())
        labels << (option.value ? QStringLiteral("%1=%2").arg(option.label).arg(*option.value) : QStringLiteral("-"));
    EXPECT_EQ(labels, (QStringList{"automatically skip=-1", "-", "postpone 1 minute=1", "postpone 2 minutes=2",
                                   "postpone 5 minutes=5", "postpone 10 minutes=10", "postpone 20 minutes=20",
                                   "postpone 30 minutes=30", "-", "ignore natural break=-10", "treat as natural break=-11"}));
}

TEST(RulesModelTest, EditsChangeTheRowThenReachTheHandlerWhileItLives) {
    auto* handler = new RecordingRulesHandler;
    // Two rows share the identifier "a", at index 0 and 2, to show which of them an edit reaches.
    RulesModel model({row("a"), row("b", "calendar"), row("a")}, {}, handler, handler);
    QSignalSpy changed(&model, &RulesModel::rowsChanged);
    model.setEnabled(QStringLiteral("a"), false);
    model.setState(QStringLiteral("a"), QStringLiteral("open"));
    model.setCondition(QStringLiteral("a"), QStringLiteral("conditionIsNot"));
    model.setAction(QStringLiteral("nobody"), 5);
    model.setLocation(QStringLiteral("b"), QStringLiteral("cal"));
    model.setFilter(QStringLiteral("b"), QStringLiteral("standup"));
    // Six edits give five signals, because the one for "nobody" finds no row to change.
    EXPECT_EQ(changed.count(), 5);
    // The first row of the identifier changes; an unknown identifier still reaches the handler.
    EXPECT_FALSE(model.rows()[0].isEnabled);
    EXPECT_TRUE(model.rows()[2].isEnabled);
    EXPECT_EQ(model.rows()[0].state, QStringLiteral("open"));
    EXPECT_EQ(model.rows()[1].location, QStringLiteral("cal"));
    EXPECT_EQ(handler->calls, (QStringList{"enabled a 0", "state a open", "condition a conditionIsNot", "action nobody 5",
                                           "calendar b cal", "filter b standup"}));
    handler->calls.clear();
    // Unlike an edit, removal takes every row of the identifier: three rows become one, with a
    // single delete call. The empty identifier removes nothing and is not passed on.
    model.removeRow(QStringLiteral("a"));
    model.removeRow(QString());
    EXPECT_EQ(model.rows().size(), 1);
    EXPECT_EQ(handler->calls, QStringList{"delete a"});

    delete handler;
    // With the handler gone the edit must still change the row and must not call through the old
    // pointer.
    model.setEnabled(QStringLiteral("b"), false);
    EXPECT_FALSE(model.rows()[0].isEnabled);
    EXPECT_EQ(model.handler(), nullptr);
}

}  // namespace
}  // namespace lumivex
