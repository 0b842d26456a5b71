// The break's control panel shows every control with text or a picture, and asks only for symbols
// the program knows: a waiting break, then a running one with a manual action and the message card.
#include "breakhelper/windows/tests/WindowsFixture.h"

#include "breakhelper/BreakMessageTeaser.h"
#include "core/widgets/SymbolIcons.h"
#include "core/widgets/tests/Faces.h"
#include "model/break/Action.h"
#include "model/break/Schedule.h"

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

TEST_F(WindowsTest, EveryControlOfThePanelHasAFace) {
    // Names asked for before this test are noted here, so that the check at the end counts only
    // those its own panels add.
    const QStringList unknownBefore = zarvo_unknownSymbolsAsked();
    QStringList faceless;
    {
        auto item = makeBreak(QStringLiteral("Micro"));
        // A break due this way waits for its start, so the panel shows its start button instead of
        // the running controls.
        item->schedule()->setDue(Break::Schedule::Due::ask);
        makeSession(item);
        windows().show();
        session->start();
        time.advance(1);
        // Collected over both breaks instead of checked here, so one failure lists the controls of
        // the waiting and the running panel together.
        for (const auto& panel : windows().controlWindows()) faceless << facelessControls(panel->view(), "waiting");
        windows().tearDown();
    }
    auto item = makeBreak();
    // An action run by a click is what gives the running panel a manual action button.
    item->setActions({Break::Action::make(Break::Action::Kind::script, QStringLiteral("stretch"),
                                          std::make_shared<Interval>(0, Interval::Units::second),
                                          Break::Action::Stage::whenButtonClicked)});
    BreakMessageTeaser teaser{QStringLiteral("welcome"), QStringLiteral("announcement"), QStringLiteral("hand.wave"),
                              std::nullopt, QStringLiteral("#8FE3B0"), QStringLiteral("Welcome"), QStringLiteral("Sub")};
    makeSession(item, false, teaser);
    windows().show();
    session->start();
    // Four seconds take the break past its 3 beginning seconds.
    time.advance(4);
    for (const auto& panel : windows().controlWindows()) faceless << facelessControls(panel->view(), "running");
    windows().tearDown();

    // Each screen has its own panel, so the same control can be reported twice.
    faceless.removeDuplicates();
    EXPECT_TRUE(faceless.isEmpty()) << faceless.join(QLatin1Char('\n')).toStdString();
    QStringList unknown = zarvo_unknownSymbolsAsked();
    // With "a" unknown before and "a", "b" now, only "b" is left to fail the test.
    unknown.removeIf([&](const QString& name) { return unknownBefore.contains(name); });
    EXPECT_TRUE(unknown.isEmpty()) << unknown.join(QStringLiteral(", ")).toStdString();
}

}  // namespace
