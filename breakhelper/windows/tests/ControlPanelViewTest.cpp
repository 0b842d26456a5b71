#include "breakhelper/windows/tests/WindowsFixture.h"

#include "breakhelper/BreakMessageTeaser.h"
#include "model/break/Action.h"
#include "model/break/Schedule.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

QPushButton* shownButton(QWidget* view, const QString& text) {
    for (QPushButton* b : view->findChildren<QPushButton*>())
        if (b->isVisibleTo(view) && b->text().endsWith(text)) return b;
    return nullptr;
}

TEST_F(WindowsTest, AWaitingBreakOffersItsStartButton) {
    auto item = makeBreak(QStringLiteral("Micro"));
    item->schedule()->setDue(Break::Schedule::Due::ask);
    makeSession(item);
    windows().show();
    session->start();
    time.advance(1);
    QPushButton* start = shownButton(windows().controlWindows()[1]->view(), QStringLiteral("Start Micro Break"));
    ASSERT_TRUE(start);
    start->click();
    EXPECT_EQ(session->mode(), BreakSession::Mode::normal);
    EXPECT_EQ(windows().breakWindows().size(), 2u);
    EXPECT_FALSE(shownButton(windows().controlWindows()[1]->view(), QStringLiteral("Start Micro Break")));
    windows().tearDown();
}

// The times a panel shows through the last seconds of a break and its ending fade, also when it
// waits in overtime: the countdown runs down to "0 seconds" and overtime counts up from "+0 seconds".
TEST_F(WindowsTest, TheCountdownEndsAtZeroWithoutASign) {
    for (const bool endWhenDone : {false, true}) {
        SCOPED_TRACE(endWhenDone);
        auto item = makeBreak(QStringLiteral("Micro"), 3);
        item->controls()->setShowEndWhenDone(endWhenDone);
        makeSession(item);
        windows().show();
        session->start();
        QStringList shown;
        for (int step = 0; step < 40; ++step) {
            time.advance(0.25);
            auto* view = windows().controlWindows().empty() ? nullptr : windows().controlWindows()[0]->view();
            if (!view) break;
            for (QLabel* label : view->findChildren<QLabel*>())
                if (label->isVisibleTo(view) && label->text().contains(QStringLiteral("second")) && !shown.contains(label->text()))
                    shown << label->text();
        }
        EXPECT_FALSE(shown.contains(QStringLiteral("-0 seconds"))) << shown.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("-1 second"))) << shown.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(shown.contains(endWhenDone ? QStringLiteral("+0 seconds") : QStringLiteral("0 seconds")))
            << shown.join(QStringLiteral(" | ")).toStdString();
        if (!windows().controlWindows().empty()) windows().tearDown();
    }
}

// A click on the message card says "Message ready after your break" in every kind of break; the
// message opens after the break: a break that waits for its start reports the click only once
// its break windows are up, or as it ends if it never starts.
TEST_F(WindowsTest, AClickedMessageCardWaitsForTheBreakInEveryKindOfBreak) {
    struct Case {
        const char* name;
        bool waits;
        bool started;
        QStringList reports;  // from the click on
    };
    const Case cases[] = {
        {"running", false, false, {QStringLiteral("clicked m1"), QStringLiteral("ending 0"), QStringLiteral("ended -1")}},
        {"waiting, then started", true, true,
         {QStringLiteral("starting"), QStringLiteral("clicked m1"), QStringLiteral("ending 0"), QStringLiteral("ended -1")}},
        {"waiting, then skipped", true, false, {QStringLiteral("ending 0"), QStringLiteral("clicked m1"), QStringLiteral("ended -1")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = makeBreak();
        item->controls()->setShowSkip(true);
        if (c.waits) item->schedule()->setDue(Break::Schedule::Due::ask);
        BreakMessageTeaser teaser{QStringLiteral("m1"), QStringLiteral("tips"), QStringLiteral("star"), std::nullopt,
                                  std::nullopt, QStringLiteral("Title"), QStringLiteral("Sub")};
        makeSession(item, false, teaser);
        windows().show();
        session->start();
        time.advance(4);
        auto* view = windows().controlWindows()[0]->view();
        QPushButton* card = shownButton(view, QStringLiteral("Sub"));
        ASSERT_TRUE(card);
        const qsizetype before = delegate->reports.size();
        card->click();
        time.advance(2);
        bool ready = false;
        for (QLabel* label : view->findChildren<QLabel*>())
            ready = ready || (label->isVisibleTo(view) && label->text().endsWith(QStringLiteral("Message ready after your break")));
        EXPECT_TRUE(ready);
        if (c.waits) {
            EXPECT_EQ(delegate->reports.size(), before) << "reported before the break began";
        }
        if (c.started) {
            session->startBreak();
            EXPECT_EQ(windows().breakWindows().size(), 2u);
        }
        session->end(BreakSession::skipped);
        EXPECT_EQ(delegate->reports.mid(before), c.reports);
        time.advance(1);
    }
}

// How many pixels of an image are light (text or a symbol drawn on the dark panel).
int lightPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)).lightness() > 160 && qAlpha(image.pixel(x, y)) > 128) ++count;
    return count;
}

TEST_F(WindowsTest, TheMessageCardShowsItsSymbolAndLightTextOnTheDarkPanel) {
    // The shipped welcome message's symbol and colour.
    BreakMessageTeaser teaser{QStringLiteral("welcome"), QStringLiteral("announcement"), QStringLiteral("hand.wave"),
                              std::nullopt, QStringLiteral("#8FE3B0"), QStringLiteral("Welcome"), QStringLiteral("Sub")};
    makeSession(makeBreak(), false, teaser);
    windows().show();
    session->start();
    time.advance(4);
    auto* view = windows().controlWindows()[0]->view();
    QPushButton* open = nullptr;
    for (QPushButton* b : view->findChildren<QPushButton*>())
        if (b->isVisibleTo(view) && b->text().startsWith(QStringLiteral("Welcome"))) open = b;
    ASSERT_TRUE(open);
    // Drawn over the panel's own dark card, as on the screen.
    const QImage panel = view->grab().toImage();
    const QRect button(open->mapTo(view, QPoint(0, 0)) * panel.devicePixelRatio(), open->size() * panel.devicePixelRatio());
    EXPECT_GT(lightPixels(panel.copy(button)), 20);
    EXPECT_LT(lightPixels(panel.copy(button)), button.width() * button.height() / 4);

    QLabel* icon = nullptr;
    for (QLabel* label : open->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (label->width() == 38) icon = label;
    ASSERT_TRUE(icon);
    const QImage symbol = icon->pixmap().toImage();
    ASSERT_FALSE(symbol.isNull());
    EXPECT_GT(lightPixels(symbol), 20);
    windows().tearDown();
}

TEST_F(WindowsTest, ManualActionButtonsShowTheirRunAndItsOutcome) {
    auto item = makeBreak();
    item->setActions({Break::Action::make(Break::Action::Kind::script, QStringLiteral("stretch"),
                                          std::make_shared<Interval>(0, Interval::Units::second),
                                          Break::Action::Stage::whenButtonClicked)});
    item->actions()[0]->setButtonTitle(QStringLiteral("Stretch"));
    makeSession(item);
    windows().show();
    session->start();
    time.advance(4);
    auto* view = windows().controlWindows()[0]->view();
    QPushButton* button = shownButton(view, QStringLiteral("Stretch"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Run this action without ending the break."));
    // The measured height of the buttons reaches the session, which sizes the panels by it.
    EXPECT_GT(session->manualActionsContentHeight(), 0);
    EXPECT_LE(session->manualActionsContentHeight(), 240);

    button->click();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->accessibleDescription(), QStringLiteral("Running"));
    ASSERT_EQ(delegate->completions.size(), 1u);
    delegate->completions[0](QStringLiteral("The script is missing."));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), QStringLiteral("The script is missing."));
    EXPECT_EQ(button->accessibleDescription(), QStringLiteral("Failed"));
    bool errorShown = false;
    for (QLabel* label : view->findChildren<QLabel*>())
        if (label->isVisibleTo(view) && label->text() == QStringLiteral("The script is missing.")) errorShown = true;
    EXPECT_TRUE(errorShown);

    button->click();
    delegate->completions[1](std::nullopt);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Action ran this break. Click to run again."));
    EXPECT_EQ(button->accessibleDescription(), QStringLiteral("Ran this break"));
    windows().tearDown();
}

// Without a compositor a translucent window's clear parts show black: the panel's window keeps
// only its rounded card, at every size it takes. With one, nothing is cut (the edges blend).
TEST_F(WindowsTest, WithoutACompositorThePanelWindowKeepsOnlyItsRoundedCard) {
    reduceMotion = true;  // panels take a new size at once
    for (const bool compositor : {false, true}) {
        SCOPED_TRACE(compositor);
        services.animatesOpacity = compositor;
        auto item = makeBreak();
        makeSession(item);
        windows().show();
        session->start();
        time.advance(1);
        auto& panel = *windows().controlWindows()[0];
        ASSERT_TRUE(panel.isVisible());
        if (compositor) {
            EXPECT_TRUE(panel.mask().isEmpty());
            windows().tearDown();
            continue;
        }
        const int m = ControlPanelView::margin, r = ControlPanelView::cornerRadius;
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                // The button row makes the panel taller.
                const int before = panel.height();
                item->controls()->setShowSkip(true);
                windows().resizeControlPanels();
                // A top-level's new size arrives from the platform, as a later event.
                QApplication::processEvents();
                ASSERT_GT(panel.height(), before);
            }
            const QRegion mask = panel.mask();
            const int w = panel.width(), h = panel.height();
            EXPECT_EQ(mask, ControlPanelView::cardRegion(panel.size()));
            for (const QPoint in : {QPoint(w / 2, h / 2), QPoint(m + r, m), QPoint(m, m + r), QPoint(w / 2, h - m - 1),
                                    QPoint(w - m - 1, h / 2)})
                EXPECT_TRUE(mask.contains(in)) << in.x() << "," << in.y() << " of " << w << "x" << h;
            // The margin, and the corners outside the rounding.
            for (const QPoint out : {QPoint(0, 0), QPoint(m - 1, h / 2), QPoint(w / 2, h - m), QPoint(m, m),
                                     QPoint(m + 1, m + 1), QPoint(w - m - 1, m), QPoint(m, h - m - 1),
                                     QPoint(w - m - 2, h - m - 2)})
                EXPECT_FALSE(mask.contains(out)) << out.x() << "," << out.y() << " of " << w << "x" << h;
        }
        windows().tearDown();
    }
}

}  // namespace
