// The sidebar's content model (rows, notices, drags, keyboard stepping) and the drag index
// function, without any window.
#include "model/break/BreakBridge.h"
#include "settings-ui/sidebar/SidebarContentModel.h"
#include "settings-ui/sidebar/SidebarDragGeometry.h"
#include "platform/testing/Printers.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

// Checks the sidebar content model and its drag index geometry by calling them directly and
// comparing the results. The small helpers build row dictionaries, rows() converts them with
// SidebarContentRow::fromDictionary, and applyRows hands the list to the model. A Recorder owns
// the model under test and logs what its two callbacks report, while signal spies count change
// notices. The callbacks only log, so a test that needs a new selection sets it itself with
// setSelectedIdentifier. The geometry test needs no model, since its index depends only on the
// numbers passed in.
QVariantMap pageRow(const QString& id, const QString& group = QStringLiteral("optionsHeading")) {
    return {{QStringLiteral("identifier"), id}, {QStringLiteral("title"), id}, {QStringLiteral("group"), group}};
}
// Headings carry no group of their own, so a collapsed group hides its members but leaves its
// heading visible. The identifier is also the name that member rows put in their group key.
QVariantMap heading(const QString& id) {
    return {{QStringLiteral("identifier"), id}, {QStringLiteral("title"), id}, {QStringLiteral("heading"), true}};
}
QVariantMap breakRow(const QString& id) {
    return {{QStringLiteral("identifier"), id},
            {QStringLiteral("title"), id},
            {QStringLiteral("break"), true},
            {QStringLiteral("group"), QStringLiteral("breaksHeading")}};
}

// Yields activityDetail, breaksHeading, the given breaks, optionsHeading, generalDetail and
// advancedDetail, so the list has five rows plus one per break. The first page gets an empty group
// and therefore stays reachable whichever heading is collapsed.
QList<SidebarContentRow> rows(const QStringList& breaks) {
    QList<QVariantMap> maps{pageRow(QStringLiteral("activityDetail"), QString()), heading(QStringLiteral("breaksHeading"))};
    for (const QString& b : breaks) maps.append(breakRow(b));
    maps.append(heading(QStringLiteral("optionsHeading")));
    maps.append(pageRow(QStringLiteral("generalDetail")));
    maps.append(pageRow(QStringLiteral("advancedDetail")));
    QList<SidebarContentRow> result;
    for (const auto& m : maps) result.append(SidebarContentRow::fromDictionary(m));
    return result;
}

// Both lambdas capture this, so a Recorder must stay at its address while its model is in use. The
// two lists are declared before the model and therefore outlive it.
struct Recorder {
    QStringList actions;
    QStringList moves;
    SidebarContentModel model{false,
                              [this](const QString& a, const QString& id, QWidget*) { actions.append(a + ' ' + id); },
                              [this](const QString& s, const QString& t, bool after) {
                                  moves.append(s + (after ? " after " : " before ") + t);
                              }};
};

TEST(SidebarRowDictionary, readsEachKeyOnItsOwnAndWrongKindsGiveDefaults) {
    auto item = BreakBridge::makeBreak();
    // Mixes usable values with a number under a text key and a key the row does not know, to show
    // that one bad entry leaves the others readable.
    const QVariantMap full{{QStringLiteral("identifier"), QStringLiteral("x")},
                           {QStringLiteral("title"), QStringLiteral("Micro")},
                           {QStringLiteral("break"), true},
                           {QStringLiteral("badge"), qint64(3)},
                           {QStringLiteral("manualBreak"), QVariant::fromValue(item)},
                           {QStringLiteral("status"), 42},
                           {QStringLiteral("unknown"), QStringLiteral("ignored")}};
    const auto row = SidebarContentRow::fromDictionary(full);
    EXPECT_EQ(row.id, QStringLiteral("x"));
    EXPECT_TRUE(row.isBreak);
    EXPECT_EQ(row.badge, 3);
    EXPECT_EQ(row.manualBreak, item);
    EXPECT_EQ(row.status, QString()) << "a number is no status text";
    // The null marker leaves no manual break; no identifier gives an empty id.
    const auto bare = SidebarContentRow::fromDictionary({{QStringLiteral("manualBreak"), QVariant()}});
    EXPECT_EQ(bare.manualBreak, nullptr);
    EXPECT_TRUE(bare.id.isEmpty());
}

TEST(SidebarContent, settersNotifyOnlyOnAChangeButRowsRevealsAndExpansionsAlways) {
    Recorder r;
    QSignalSpy paused(&r.model, &SidebarContentModel::pausedChanged);
    QSignalSpy rowsSpy(&r.model, &SidebarContentModel::rowsChanged);
    QSignalSpy collapsed(&r.model, &SidebarContentModel::collapsedGroupsChanged);
    r.model.setPaused(true);
    r.model.setPaused(true);
    EXPECT_EQ(paused.count(), 1);
    r.model.applyRows(rows({"A"}));
    r.model.applyRows(rows({"A"}));
    EXPECT_EQ(rowsSpy.count(), 2);
    // The fixture has six rows with one break, so collapsing breaksHeading leaves five.
    r.model.setCollapsedGroups({QStringLiteral("breaksHeading")});
    EXPECT_EQ(r.model.visibleRows().size(), rows({"A"}).size() - 1) << "the heading stays, its break goes";
    // Revealing a row inside a collapsed group expands that group first, which is the second
    // collapsedGroupsChanged after the explicit collapse above.
    r.model.requestReveal(QStringLiteral("A"));
    EXPECT_TRUE(r.model.collapsedGroups().isEmpty());
    EXPECT_EQ(r.model.revealGeneration(), 1);
    // The generation still advances for an unknown identifier, so it counts requests rather than
    // rows found.
    r.model.requestReveal(QStringLiteral("nothing"));
    EXPECT_EQ(r.model.revealGeneration(), 2);
    EXPECT_EQ(collapsed.count(), 2) << "a reveal of no row expands nothing";
}

TEST(SidebarContent, keyboardSteppingSkipsHeadingsAndCollapsedRowsAndStaysAtTheEnds) {
    Recorder r;
    r.model.applyRows(rows({"A", "B"}));
    // With nothing selected, a step down starts at the first selectable row and a step up at the
    // last. The second call still reports advancedDetail because the first one only reported its
    // choice and left the model's selection unset.
    r.model.moveSelection(1);
    r.model.moveSelection(-1);
    EXPECT_EQ(r.actions, (QStringList{"select activityDetail", "select advancedDetail"}));
    r.actions.clear();
    r.model.setSelectedIdentifier(QStringLiteral("activityDetail"));
    r.model.setCollapsedGroups({QStringLiteral("breaksHeading")});
    // With the breaks collapsed, the step from activityDetail passes both headings and lands on
    // generalDetail.
    r.model.moveSelection(1);
    r.model.setSelectedIdentifier(QStringLiteral("activityDetail"));
    // At the top there is nowhere to go, yet the step still reports a select, for the row already
    // selected.
    r.model.moveSelection(-1);
    EXPECT_EQ(r.actions, (QStringList{"select generalDetail", "select activityDetail"}));

    // In the status view the hover moves instead.
    Recorder status;
    status.model.setStatusView(true);
    status.model.applyRows(rows({"A"}));
    status.model.moveSelection(1);
    EXPECT_EQ(status.model.hoveredIdentifier(), QStringLiteral("activityDetail"));
    EXPECT_TRUE(status.actions.isEmpty());
}

// The target index is the position among the breaks after the move. C to 0 gives C, A, B and is
// reported against the follower A; A to 2 gives B, C, A, where no follower exists, so the
// predecessor C is named. B to 1 changes nothing and reports nothing.
TEST(SidebarContent, aDropReportsItsNewNeighbourOnce) {
    struct Case {
        QString dragged;
        int to;
        QString reported;
    };
    const Case cases[] = {{"C", 0, "C before A"}, {"A", 2, "A after C"}, {"B", 1, ""}};
    for (const Case& c : cases) {
        Recorder r;
        r.model.applyRows(rows({"A", "B", "C"}));
        ASSERT_TRUE(r.model.beginDrag(c.dragged));
        r.model.moveDraggedBreak(c.to);
        r.model.endDrag(true);
        EXPECT_EQ(r.moves, c.reported.isEmpty() ? QStringList() : QStringList{c.reported}) << c.dragged.toStdString();
        EXPECT_FALSE(r.model.draggedIdentifier());
    }
}

TEST(SidebarContent, aRefreshDuringADragKeepsTheDraggedOrderOrCancelsWhenABreakCameOrWent) {
    Recorder r;
    r.model.applyRows(rows({"A", "B", "C"}));
    ASSERT_TRUE(r.model.beginDrag(QStringLiteral("C")));
    r.model.moveDraggedBreak(0);
    // The refresh brings the same breaks in their old order, and the drag's C, A, B must survive
    // it.
    r.model.applyRows(rows({"A", "B", "C"}));
    EXPECT_EQ(r.model.breakIdentifiers(), (QStringList{"C", "A", "B"}));
    EXPECT_TRUE(r.model.draggedIdentifier());
    // D is new, so the dragged order no longer covers the set: the drag ends and the incoming
    // order wins.
    r.model.applyRows(rows({"A", "B", "C", "D"}));
    EXPECT_FALSE(r.model.draggedIdentifier());
    EXPECT_EQ(r.model.breakIdentifiers(), (QStringList{"A", "B", "C", "D"}));
    // An ended drag without a drop puts the order back.
    ASSERT_TRUE(r.model.beginDrag(QStringLiteral("A")));
    r.model.moveDraggedBreak(3);
    r.model.endDrag(false);
    EXPECT_EQ(r.model.breakIdentifiers(), (QStringList{"A", "B", "C", "D"}));
    // Covers both drags above: neither the cancelled one nor the one ended without a drop may
    // report a move.
    EXPECT_TRUE(r.moves.isEmpty());
    // No drags in the status view.
    r.model.setStatusView(true);
    EXPECT_FALSE(r.model.beginDrag(QStringLiteral("A")));
}

TEST(SidebarContent, aPickerWithFocusKeepsItUntilItLosesItItself) {
    Recorder r;
    r.model.setFocusedInterval(true, QStringLiteral("A"));
    r.model.setFocusedInterval(true, QStringLiteral("B"));
    // A's loss arrives after B has gained focus, so it must not clear B; a loss counts only for
    // the identifier currently held.
    r.model.setFocusedInterval(false, QStringLiteral("A"));
    EXPECT_EQ(r.model.focusedIntervalIdentifier(), QStringLiteral("B"));
    r.model.setFocusedInterval(false, QStringLiteral("B"));
    EXPECT_FALSE(r.model.focusedIntervalIdentifier());
}

TEST(SidebarDragGeometry, theIndexMovesPastMidpointsByTheHysteresisAndStopsOutsideTheBand) {
    // Three break rows of 76 px from y = 100; the second one dragged, held at its centre.
    const auto g = SidebarDragGeometry::make(176, 76, 1, 3, 214, 0);
    // The dragged row's centre is 176 + 38 = 214, and one row of 76 above it lies the first row's
    // centre, 138.
    ASSERT_DOUBLE_EQ(g.topCenter, 138);
    struct Case {
        double y;
        double scroll;
        std::optional<int> index;
    };
    // Centres sit at 138, 214 and 290, so the boundary between rows 0 and 1 is 176. Starting from
    // index 1, 173 is only 3 past it and stays, while 171 is 5 past it and gives 0. The rows span
    // 100 to 328, and 95 and 333 each lie 5 outside, beyond the 4 allowed. In the last case 121
    // plus the scroll of 50 is again 171.
    const Case cases[] = {
        {214, 0, 1},          // where it started
        {214 - 38 - 3, 0, 1}, // past the midpoint by less than 4
        {214 - 38 - 5, 0, 0}, // past it by more
        {214 + 38 + 5, 0, 2},
        {100 - 4 - 1, 0, std::nullopt},  // above the first row's half plus 4
        {100 + 228 + 4 + 1, 0, std::nullopt},
        {214 - 38 - 5 - 50, 50, 0},  // the list scrolled down 50 since the press
    };
    // The second coordinate is kept at 46 or more in these cases, so the header check does not
    // decide any of them.
    for (const Case& c : cases)
        EXPECT_EQ(g.index(c.y, c.y + 46, c.scroll, 1, 46), c.index) << c.y;
    // The first coordinate alone would keep index 1; the second, 30, is below the header's 46 and
    // removes the target.
    EXPECT_EQ(g.index(214, 30, 0, 1, 46), std::nullopt) << "over the header";
}

}  // namespace
}  // namespace lumivex
