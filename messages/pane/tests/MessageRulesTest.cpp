/*
 * Checks the small rules of the pane that need no widget, server or event loop: button layout, the
 * answered choice, link opening, icon colours and the swipe back. Except for the selected action,
 * each test loops over a list of inputs and prints the failing one, so another limit or odd input
 * needs just another entry.
 */
#include "messages/MessageIconColor.h"
#include "messages/pane/MessageActionRules.h"
#include "messages/pane/MessageLinkPolicy.h"
#include "messages/pane/MessagesPageRules.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

MessageAction ruleAction(const QString& id, const QString& title, std::optional<QString> subtitle = std::nullopt) {
    MessageAction action;
    action.id = id;
    action.title = title;
    action.subtitle = std::move(subtitle);
    return action;
}

// Without a layout the group leaves the choice to the rule under test; a given one forces it.
MessageActionGroup ruleGroup(QList<MessageAction> actions, std::optional<MessageActionGroup::Layout> layout = std::nullopt) {
    MessageActionGroup group;
    group.actions = std::move(actions);
    group.layout = layout;
    return group;
}

TEST(MessageActionLayout, RowOnlyForFewShortActionsUnlessForced) {
    using Layout = MessageActionGroup::Layout;
    const QString title24(24, 'x');
    const QString title25(25, 'x');
    // Thumbs-up and skin tone are two code points and four UTF-16 units, but one character to the
    // reader: the title has size 27 and still counts as 24.
    const QString emoji = QString(23, 'x') + QString::fromUcs4(U"\U0001F44D\U0001F3FD");
    struct Case {
        const char* name;
        MessageActionGroup group;
        bool horizontal;
    };
    // The limits are tested from both sides: three actions and a fourth, 24 characters and 25. The
    // forced row breaks each limit at once, with five actions, a subtitle and a title of 25, and
    // stays a row.
    const QList<Case> cases = {
        {"three short", ruleGroup({ruleAction("a", "Yes"), ruleAction("b", "No"), ruleAction("c", "Later")}), true},
        {"a fourth", ruleGroup({ruleAction("a", "1"), ruleAction("b", "2"), ruleAction("c", "3"), ruleAction("d", "4")}), false},
        {"a subtitle", ruleGroup({ruleAction("a", "Yes"), ruleAction("b", "No", "why")}), false},
        {"24 characters", ruleGroup({ruleAction("a", title24)}), true},
        {"25 characters", ruleGroup({ruleAction("a", title25)}), false},
        {"an emoji counts once", ruleGroup({ruleAction("a", emoji)}), true},
        {"no actions", ruleGroup({}), true},
        {"forced row", ruleGroup({ruleAction("a", "1", "s"), ruleAction("b", "2"), ruleAction("c", "3"), ruleAction("d", "4"),
                                  ruleAction("e", title25)}, Layout::horizontal), true},
        {"forced column", ruleGroup({ruleAction("a", "Ok")}, Layout::vertical), false},
    };
    for (const Case& c : cases) EXPECT_EQ(prefersHorizontalLayout(c.group), c.horizontal) << c.name;
}

TEST(MessageActionLayout, SelectedActionIsTheFirstListedInCatalogOrder) {
    MessageActionGroup group = ruleGroup({ruleAction("a", "A"), ruleAction("b", "B"), ruleAction("c", "C")});
    group.kind = MessageActionGroup::Kind::singleChoice;
    DeliveredMessage record;
    // The record lists c first, but the group's order a, b, c decides, so b is the answer.
    record.selectedActionIDs = {"c", "b"};
    EXPECT_EQ(selectedAction(group, record)->id, "b");
    EXPECT_TRUE(showsAnsweredLine(group, record));
    record.selectedActionIDs = {"gone"};
    EXPECT_FALSE(selectedAction(group, record));
    EXPECT_FALSE(showsAnsweredLine(group, record));
    // Groups without an answer keep their buttons.
    record.selectedActionIDs = {"a"};
    group.kind = MessageActionGroup::Kind::independent;
    EXPECT_FALSE(showsAnsweredLine(group, record));
}

TEST(MessageLinkPolicy, OnlyHttpsOpensWhateverItsCase) {
    const QList<std::pair<QString, bool>> cases = {
        {"https://www.example.com/a", true}, {"HTTPS://www.example.com/a", true}, {"HtTpS://example.com", true},
        {"http://www.example.com", false},   {"mailto:someone@example.com", false}, {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},      {"https://", false},                  {"", false},
        {"data:text/html,x", false},         {"lumivex://messages/reset", false},
    };
    for (const auto& [text, opens] : cases) {
        QList<QUrl> opened;
        // The return value and the call of the opener have to agree, so both are checked for each
        // address.
        EXPECT_EQ(openLinkIfAllowed(QUrl(text), [&](const QUrl& url) { opened << url; }), opens) << text.toStdString();
        EXPECT_EQ(opened.size(), opens ? 1 : 0) << text.toStdString();
    }
}

TEST(MessageIconColorRule, SixHexDigitsAfterAHashOrNothing) {
    EXPECT_EQ(messageIconColor(QString("#FF8000")), QColor(255, 128, 0));
    EXPECT_EQ(messageIconColor(QString("#ff8000")), QColor(255, 128, 0));
    // Several of these have the right length of seven. A sign or a space is something a plain
    // number parser might accept, so each character after the hash has to be a digit.
    for (const char* bad : {"FF8000", "#FF800", "#FF80001", "#GG0000", "#-FFFFF", "# FFFFF", "#+12345"})
        EXPECT_FALSE(messageIconColor(QString(bad))) << bad;
    EXPECT_FALSE(messageIconColor(std::nullopt));
}

TEST(SwipeBack, AMostlyHorizontalSwipeBackReturnsPastHalfTheWidth) {
    struct Step {
        Qt::ScrollPhase phase;
        QPointF delta;
    };
    struct Case {
        const char* name;
        QList<Step> steps;
        bool inverted;
        int backs;
        bool lastTaken;
    };
    // The width is 100, so the middle is 50. Moves of -30 and -25 add up to -55 and return once at
    // the end, while -30 alone does not. -120 exceeds the width and returns without waiting for
    // the end. A first move of -10 by 40 is mostly vertical, and the later -80 no longer counts.
    // On an inverted device 60 is read as -60.
    const QList<Case> cases = {
        {"half the width and ended", {{Qt::ScrollBegin, {}}, {Qt::ScrollUpdate, {-30, 2}}, {Qt::ScrollUpdate, {-25, 0}},
                                       {Qt::ScrollEnd, {}}}, false, 1, true},
        {"not far enough", {{Qt::ScrollBegin, {}}, {Qt::ScrollUpdate, {-30, 0}}, {Qt::ScrollEnd, {}}}, false, 0, true},
        {"the whole width at once", {{Qt::ScrollBegin, {}}, {Qt::ScrollUpdate, {-120, 0}}}, false, 1, true},
        {"mostly vertical scrolls", {{Qt::ScrollBegin, {}}, {Qt::ScrollUpdate, {-10, 40}}, {Qt::ScrollUpdate, {-80, 0}},
                                      {Qt::ScrollEnd, {}}}, false, 0, false},
        {"forwards", {{Qt::ScrollBegin, {}}, {Qt::ScrollUpdate, {60, 0}}, {Qt::ScrollEnd, {}}}, false, 0, false},
        {"inverted device", {{Qt::ScrollBegin, {}}, {Qt::ScrollUpdate, {60, 0}}, {Qt::ScrollEnd, {}}}, true, 1, true},
        {"a wheel without phases", {{Qt::NoScrollPhase, {-120, 0}}}, false, 0, false},
    };
    for (const Case& c : cases) {
        // The tracker adds up moves between calls, so each case starts with a new one.
        SwipeBackTracker tracker;
        int backs = 0;
        bool taken = false;
        for (const Step& step : c.steps) taken = tracker.handle(step.phase, step.delta, c.inverted, 100, [&] { ++backs; });
        EXPECT_EQ(backs, c.backs) << c.name;
        EXPECT_EQ(taken, c.lastTaken) << c.name;
    }
}

}  // namespace
}  // namespace lumivex
