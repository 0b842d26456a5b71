// How the settings window's panes and pages sit at the size the window opens at and at its
// smallest: the page buttons stay put from page to page, nothing reaches past the right edge of the
// pane or of the scroll area it shows in, nothing scrolls sideways, and texts are shortened only
// where there is no room for them. Offscreen here; the end-to-end script runs the same tests on
// the real display (LUMIVEX_SCREENSHOT_DIR set), with its fonts, and keeps their pictures.
#include "core/widgets/ZarvoContainerViewController.h"
#include "model/break/BreakState.h"
#include "model/break/Schedule.h"
#include "settings-ui/BreakDetailController.h"
#include "settings-ui/NamePageController.h"
#include "settings-ui/SettingsWindowController.h"
#include "settings-ui/actions/ActionRow.h"
#include "settings-ui/actions/ActionsPageController.h"
#include "settings-ui/actions/ActionOptions.h"
#include "settings-ui/actions/ActionsView.h"
#include "settings-ui/base/ElidedLabel.h"
#include "settings-ui/sidebar/SidebarContentController.h"
#include "settings-ui/sidebar/SidebarHostingView.h"
#include "settings-ui/sidebar/SidebarListController.h"
#include "settings-ui/sidebar/SidebarRowViews.h"
#include "settings-ui/tests/LayoutChecks.h"
#include "settings-ui/tests/SettingsFixture.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>

namespace lumivex {
namespace {

using testkit::SettingsFixture;
using Schedule = Break::Schedule;

enum class WindowSize { opening, smallest };

const char* sizeName(WindowSize size) { return size == WindowSize::opening ? "opening" : "smallest"; }

struct LayoutFixture {
    explicit LayoutFixture(WindowSize size) : f({QStringLiteral("Eye Rest"), QStringLiteral("Micro")}), size(size) {
        auto& window = f.open();
        if (size == WindowSize::smallest) window.resize(window.minimumSize().expandedTo(window.minimumSizeHint()));
        f.settle();
        QDir().mkpath(folder);
    }
    SettingsWindowController& window() { return f.open(); }
    BreakDetailController* showBreak(const QString& name) {
        f.sidebar().handleRowAction(QStringLiteral("select"), f.bridge(name)->info()->identifier(), nullptr);
        f.settle();
        return qobject_cast<BreakDetailController*>(window().detailContainer()->currentViewController());
    }
    void showPage(BreakDetailController* pane, int segment) {
        pane->segment(segment)->click();
        f.settle();
    }
    // Opens the page's further options as a user does, by its "Show More Options" button.
    void openMoreOptions(BreakDetailController* pane) {
        auto* button = pane->pageController()->view()->findChild<QAbstractButton*>(QStringLiteral("moreOptionsButton"));
        ASSERT_NE(button, nullptr);
        if (button->text() == QStringLiteral("Show More Options")) button->click();
        f.settle();
        EXPECT_EQ(button->text(), QStringLiteral("Hide More Options"));
    }
    QString where(const QString& what) const { return QStringLiteral("%1 at the %2 size").arg(what, sizeName(size)); }
    // Checks the window as it is now and keeps a picture of it for a person to look at.
    void look(const QString& what) {
        QApplication::processEvents();
        problems << testkit::cutOff(&window(), where(what));
        const QString file = folder + QStringLiteral("/layout-%1-%2.png").arg(sizeName(size), QString(what).replace(QLatin1Char(' '), QLatin1Char('-')));
        EXPECT_TRUE(window().grab().save(file)) << file.toStdString();
    }

    SettingsFixture f;
    WindowSize size;
    QStringList problems;
    const QString folder = qEnvironmentVariable("LUMIVEX_SCREENSHOT_DIR", QStringLiteral(LUMIVEX_SCREENSHOTS));
};

class PageLayout : public ::testing::TestWithParam<WindowSize> {};

TEST_P(PageLayout, theSchedulePageWithMoreOptionsFitsThePaneForEveryKindOfSchedule) {
    LayoutFixture l(GetParam());
    auto* pane = l.showBreak(QStringLiteral("Eye Rest"));
    ASSERT_NE(pane, nullptr);
    l.showPage(pane, 1);
    l.openMoreOptions(pane);
    auto& schedule = *l.f.bridge(QStringLiteral("Eye Rest"))->document()->schedule();
    // The widest shapes the page takes: every row with its details beside it.
    struct Shape {
        const char* name;
        Schedule::Kind kind;
        Schedule::Adjustment adjustment;
        Schedule::Availability availability;
        Schedule::Due due;
    };
    const Shape shapes[] = {
        {"fixed minutes, times and weekdays, ask", Schedule::Kind::every, Schedule::Adjustment::fixedTime,
         Schedule::Availability::betweenTimesOnWeekdays, Schedule::Due::ask},
        {"random", Schedule::Kind::randomly, Schedule::Adjustment::lastDone, Schedule::Availability::allDayOnWeekdays,
         Schedule::Due::waitForIdle},
        {"calendar", Schedule::Kind::every, Schedule::Adjustment::calendar, Schedule::Availability::everyDay,
         Schedule::Due::startImmediately},
        {"once", Schedule::Kind::once, Schedule::Adjustment::lastDue, Schedule::Availability::everyDay, Schedule::Due::ask},
    };
    for (const Shape& shape : shapes) {
        schedule.setKind(shape.kind);
        schedule.setAdjustment(shape.adjustment);
        schedule.setAvailability(shape.availability);
        schedule.setDue(shape.due);
        pane->maintainControls();
        l.f.settle();
        l.look(QStringLiteral("schedule page %1").arg(QLatin1String(shape.name)));
    }
    EXPECT_TRUE(l.problems.isEmpty()) << l.problems.join(QLatin1Char('\n')).toStdString();
}

TEST_P(PageLayout, theAppearancePageWithMoreOptionsFitsThePane) {
    LayoutFixture l(GetParam());
    auto* pane = l.showBreak(QStringLiteral("Eye Rest"));
    ASSERT_NE(pane, nullptr);
    l.showPage(pane, 3);
    l.openMoreOptions(pane);
    l.look(QStringLiteral("appearance page"));
    EXPECT_TRUE(l.problems.isEmpty()) << l.problems.join(QLatin1Char('\n')).toStdString();
}

TEST_P(PageLayout, theSegmentsStayPutAndActionRowsFitThePaneShorteningTitlesOnlyWhereTheyMust) {
    LayoutFixture l(GetParam());
    auto* pane = l.showBreak(QStringLiteral("Eye Rest"));
    ASSERT_NE(pane, nullptr);
    QList<int> firstSegmentX;
    for (int segment = 0; segment < 5; ++segment) {
        l.showPage(pane, segment);
        firstSegmentX << pane->segment(0)->mapTo(&l.window(), QPoint(0, 0)).x();
    }
    for (int segment = 1; segment < 5; ++segment) EXPECT_EQ(firstSegmentX[segment], firstSegmentX[0]) << "page " << segment;

    // Two actions of every kind the add menu offers and a script: more than the pane shows at
    // once, each with its options shown.
    auto* actions = qobject_cast<ActionsPageController*>(pane->pageController());
    ASSERT_NE(actions, nullptr);
    actions->makeAddMenu();
    for (int round = 0; round < 2; ++round)
        for (QAction* action : actions->addMenu()->actions())
            if (action->data().typeId() == QMetaType::Int) action->trigger();
    ASSERT_TRUE(actions->makeBrowsedScriptAction(l.f.bridge(QStringLiteral("Eye Rest")), QStringLiteral("Break Actions/Dim the Lights.sh")));
    l.f.settle();
    QScrollArea* scroll = actions->actionsView()->scrollArea();
    ASSERT_GE(actions->actionsView()->rows().size(), 15);
    for (ActionRow* row : actions->actionsView()->rows()) EXPECT_TRUE(row->options()->isVisibleTo(row) || row->options()->isEmpty());
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width()) << l.where(QStringLiteral("actions page")).toStdString();
    l.look(QStringLiteral("actions page end"));
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
    l.look(QStringLiteral("actions page middle"));
    scroll->verticalScrollBar()->setValue(0);
    l.look(QStringLiteral("actions page top"));
    for (ActionRow* row : actions->actionsView()->rows()) {
        auto* title = row->findChild<ElidedLabel*>(QStringLiteral("title"));
        ASSERT_NE(title, nullptr);
        if (!title->isShortened()) continue;
        // Shortened: only when the offset and the stage have gone under it and a line of its own
        // beside the header's buttons is still too narrow.
        const QWidget* header = row->header();
        const QWidget* timing = header->findChild<QWidget*>(QStringLiteral("timing"));
        ASSERT_NE(timing, nullptr);
        EXPECT_GE(timing->y(), title->y() + title->height())
            << l.where(QStringLiteral("actions page")).toStdString() << ": \"" << title->text().toStdString()
            << "\" shortened beside its offset and stage";
        const QMargins margins = header->layout()->contentsMargins();
        int others = 0;
        for (QWidget* child : header->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child != title && child->isVisibleTo(header) && child->y() < title->y() + title->height())
                others += child->width() + header->layout()->spacing();
        EXPECT_GE(title->width(), header->width() - margins.left() - margins.right() - others)
            << l.where(QStringLiteral("actions page")).toStdString() << ": \"" << title->text().toStdString()
            << "\" shortened to \"" << title->shownText().toStdString() << "\" with room to spare";
    }
    EXPECT_TRUE(l.problems.isEmpty()) << l.problems.join(QLatin1Char('\n')).toStdString();
}

TEST_P(PageLayout, aBreakRowWithAShortcutGivesItsStatusTheWholeWidth) {
    LayoutFixture l(GetParam());
    auto* pane = l.showBreak(QStringLiteral("Micro"));
    ASSERT_NE(pane, nullptr);
    // The shortcut set on the Name page, as a user sets it; the break due and waiting.
    l.showPage(pane, 0);
    auto* name = qobject_cast<NamePageController*>(pane->pageController());
    ASSERT_NE(name, nullptr);
    name->startShortcutChanged(QKeySequence(QStringLiteral("Ctrl+Alt+Shift+K")));
    const auto micro = l.f.bridge(QStringLiteral("Micro"));
    micro->document()->schedule()->setDue(Schedule::Due::waitForIdle);
    micro->state()->setNextDueDate(l.f.h.now().addingTimeInterval(-1));
    // The pointer away from the rows: no row shows its Start and Options buttons.
    QCursor::setPos(l.window().mapToGlobal(QPoint(l.window().width() + 40, l.window().height() + 40)));
    l.f.sidebar().sidebarContent()->model().setHoveredIdentifier(std::nullopt);
    l.f.settle(1.5);
    auto* row = l.f.sidebar().sidebarContent()->view()->tree()->breakRowView(micro->info()->identifier());
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->shortcutButton()->isVisibleTo(row));
    EXPECT_FALSE(row->shortcutButton()->text().isEmpty());
    QLabel* status = row->statusLabel();
    EXPECT_EQ(status->text(), QStringLiteral("waiting for natural break"));
    // The status line reaches the row's right margin, past the shortcut above it.
    const int statusRight = status->mapTo(row, QPoint(status->width(), 0)).x();
    EXPECT_EQ(statusRight, row->width() - row->layout()->contentsMargins().right()) << l.where(QStringLiteral("sidebar")).toStdString();
    EXPECT_GT(statusRight, row->shortcutButton()->mapTo(row, QPoint(0, 0)).x());
    // The shortcut stays on the name's line.
    EXPECT_LE(row->shortcutButton()->mapTo(row, QPoint(0, row->shortcutButton()->height())).y(),
              row->nextLabel()->mapTo(row, QPoint(0, 0)).y());
    l.look(QStringLiteral("sidebar with a shortcut"));
    EXPECT_TRUE(l.problems.isEmpty()) << l.problems.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, PageLayout, ::testing::Values(WindowSize::opening, WindowSize::smallest),
                         [](const auto& info) { return std::string(sizeName(info.param)); });

}  // namespace
}  // namespace lumivex
