// How the settings window's panes and pages sit at the size the window opens at and at its
// smallest: the page buttons stay put from page to page, nothing reaches past the right edge of the
// pane or of the scroll area it shows in, nothing scrolls sideways, and texts are shortened only
// where there is no room for them. Offscreen here; the end-to-end script runs the same tests on
// the real display (LUMIVEX_SCREENSHOT_DIR set), with its fonts, and keeps their pictures.
#include "core/widgets/ZarvoContainerViewController.h"
#include "model/break/BreakState.h"
#include "model/break/Schedule.h"
#include "model/settings/Rule.h"
#include "model/settings/Rules.h"
#include "model/settings/Settings.h"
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
#include "platform/testing/ModalWatchdog.h"
#include "settings-ui/tests/LayoutChecks.h"
#include "settings-ui/tests/SettingsFixture.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QStandardItemModel>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>

#include <algorithm>
#include <functional>

namespace lumivex {
namespace {

using testkit::SettingsFixture;
using Schedule = Break::Schedule;

enum class WindowSize { opening, smallest };

const char* sizeName(WindowSize size) { return size == WindowSize::opening ? "opening" : "smallest"; }

// What an earlier test's window let go of goes before the next test's scheduler starts: a page
// that outlived its window holds its scheduler, whose end would undo the next one's start.
struct EarlierWindowsGone {
    EarlierWindowsGone() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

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

    EarlierWindowsGone earlier;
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

// A pop-up found again after a change that may have rebuilt it: its object names from the page
// down, an action's identifier for its row.
QString popUpPath(const QWidget* w, const QWidget* root) {
    QStringList parts;
    for (const QWidget* p = w; p && p != root; p = p->parentWidget()) {
        QString key = p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName();
        if (const QVariant id = p->property("actionIdentifier"); id.isValid()) key += QLatin1Char('=') + id.toString();
        parts.prepend(key);
    }
    return parts.join(QLatin1Char('/'));
}

// The items of a pop-up that set a value: not those that open a dialog or take a file away.
bool setsAValue(const QComboBox& combo, int index) {
    const auto* items = qobject_cast<const QStandardItemModel*>(combo.model());
    const QString text = combo.itemText(index);
    if (text.isEmpty() || (items && items->item(index) && !items->item(index)->isEnabled())) return false;
    return !text.endsWith(QStringLiteral("…")) && !text.startsWith(QStringLiteral("Remove “")) &&
           !text.startsWith(QStringLiteral("Reveal")) && !text.startsWith(QStringLiteral("Open"));
}

// Sets every pop-up shown under `root` to each of its values in turn, as a user picks them,
// checking the window's right edges after each; pop-ups a value brings up are walked too. The
// pop-up is left at its first value again, so the next one is walked from the page's usual shape.
void walkEveryValue(LayoutFixture& l, const std::function<QWidget*()>& root, const QString& page) {
    QSet<QString> walked;
    // One pop-up at a time, each found again from the page: a value may rebuild the view it sat in.
    while (walked.size() < 200) {
        bool found = false;
        for (QComboBox* seen : root()->findChildren<QComboBox*>()) {
            if (!seen->isVisibleTo(root()) || !seen->isEnabled()) continue;
            const QString path = popUpPath(seen, root());
            if (walked.contains(path)) continue;
            walked.insert(path);
            found = true;
            QPointer<QComboBox> combo = seen;
            const int first = combo->currentIndex();
            for (int index = 0; combo && index < combo->count(); ++index) {
                if (!setsAValue(*combo, index)) continue;
                const QString value = combo->itemText(index);
                combo->setCurrentIndex(index);
                emit combo->activated(index);
                l.f.settle();
                QApplication::processEvents();
                l.problems << testkit::cutOff(&l.window(), l.where(QStringLiteral("%1, %2 set to \"%3\"").arg(page, path, value)));
            }
            if (combo && first >= 0 && setsAValue(*combo, first)) {
                combo->setCurrentIndex(first);
                emit combo->activated(first);
                l.f.settle();
            }
            break;
        }
        if (!found) break;
    }
}

TEST_P(PageLayout, everyValueOfEveryPopUpOfEveryPageFitsThePane) {
    LayoutFixture l(GetParam());
    // Any dialog a value opened would be a fault of the walk or of the page.
    testkit::ModalWatchdog watchdog([](QWidget* open) {
        ADD_FAILURE() << "a " << open->metaObject()->className() << " opened";
        if (auto* dialog = qobject_cast<QDialog*>(open)) dialog->reject();
        else open->close();
    });
    auto* pane = l.showBreak(QStringLiteral("Eye Rest"));
    ASSERT_NE(pane, nullptr);
    // One action of every kind the add menu offers, each with its options shown.
    l.showPage(pane, 4);
    auto* actions = qobject_cast<ActionsPageController*>(pane->pageController());
    ASSERT_NE(actions, nullptr);
    actions->makeAddMenu();
    for (QAction* action : actions->addMenu()->actions())
        if (action->data().typeId() == QMetaType::Int) action->trigger();
    l.f.settle();
    for (int segment : {0, 1, 2, 3, 4}) {
        l.showPage(pane, segment);
        if (segment == 1 || segment == 3) l.openMoreOptions(pane);
        walkEveryValue(l, [&] { return pane->pageController()->view(); }, QStringLiteral("break page %1").arg(segment));
    }
    for (const char* id : {"generalDetail", "rulesDetail", "advancedDetail", "shortcutsDetail"}) {
        l.f.sidebar().handleRowAction(QStringLiteral("select"), QLatin1String(id), nullptr);
        l.f.settle();
        QWidget* shown = l.window().detailContainer()->currentViewController()->view();
        ASSERT_NE(shown, nullptr) << id;
        walkEveryValue(l, [&] { return l.window().detailContainer()->currentViewController()->view(); }, QLatin1String(id));
    }
    EXPECT_TRUE(l.problems.isEmpty()) << l.problems.join(QLatin1Char('\n')).toStdString();
}

// Where a list ends in its scroll area: a scroll bar only when its rows do not fit, and scrolled
// to the end, its last row at the bottom with no more than `room` below it.
QStringList endsAtItsLastRow(QScrollArea* scroll, const QList<QWidget*>& rows, int room, const QString& where) {
    QStringList found;
    if (rows.isEmpty()) return {where + QStringLiteral(": no rows")};
    QApplication::processEvents();
    QWidget* content = scroll->widget();
    const auto bottomOfLast = [&] { return rows.last()->mapTo(content, QPoint(0, rows.last()->height())).y(); };
    const bool fits = bottomOfLast() + room <= scroll->viewport()->height();
    if (fits && scroll->verticalScrollBar()->isVisible())
        found << QStringLiteral("%1: a scroll bar though every row is in view (the last ends at %2 of %3 px)")
                     .arg(where)
                     .arg(bottomOfLast())
                     .arg(scroll->viewport()->height());
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();
    const int blank = scroll->viewport()->height() - rows.last()->mapTo(scroll->viewport(), QPoint(0, rows.last()->height())).y();
    // A list that fits does not scroll: the room below it is the view's.
    if (scroll->verticalScrollBar()->maximum() > 0 && blank > room) found << QStringLiteral("%1: scrolled to the end, %2 px of blank below the last row").arg(where).arg(blank);
    scroll->verticalScrollBar()->setValue(0);
    return found;
}

TEST_P(PageLayout, theActionsAndRulesListsEndAtTheirLastRow) {
    LayoutFixture l(GetParam());
    auto* pane = l.showBreak(QStringLiteral("Eye Rest"));
    ASSERT_NE(pane, nullptr);
    l.showPage(pane, 4);
    auto* actions = qobject_cast<ActionsPageController*>(pane->pageController());
    ASSERT_NE(actions, nullptr);
    actions->makeAddMenu();
    const auto addEveryKind = [&] {
        for (QAction* action : actions->addMenu()->actions())
            if (action->data().typeId() == QMetaType::Int) action->trigger();
        l.f.settle();
    };
    const auto actionRows = [&] {
        QList<QWidget*> rows;
        for (ActionRow* row : actions->actionsView()->rows()) rows << row;
        return rows;
    };
    // The list keeps 30 px below its last row, room to drop a dragged row after it.
    addEveryKind();
    l.problems << endsAtItsLastRow(actions->actionsView()->scrollArea(), actionRows(), 30, l.where(QStringLiteral("actions list")));
    addEveryKind();
    addEveryKind();
    l.problems << endsAtItsLastRow(actions->actionsView()->scrollArea(), actionRows(), 30, l.where(QStringLiteral("long actions list")));

    // A dozen rules of every kind, then three.
    using Rule = Settings::Rules::Rule;
    const auto showRules = [&](int count) {
        Settings::Rules::RuleList rules;
        const Rule::Kind kinds[] = {Rule::Kind::app, Rule::Kind::focus, Rule::Kind::fullscreen, Rule::Kind::screensaver,
                                    Rule::Kind::sleep, Rule::Kind::script};
        for (int i = 0; i < count; ++i) {
            auto rule = std::make_shared<Rule>();
            rule->identifier = QStringLiteral("RULE-%1").arg(i);
            rule->kind = kinds[i % 6];
            rule->isEnabled = true;
            if (rule->kind == Rule::Kind::app) rule->location = QStringLiteral("file:///usr/bin/true");
            if (rule->kind == Rule::Kind::script) rule->location = QStringLiteral("check.sh");
            rules.append(rule);
        }
        l.f.h.settings().rules()->setItems(rules);
        l.f.sidebar().handleRowAction(QStringLiteral("select"), QStringLiteral("generalDetail"), nullptr);
        l.f.settle();
        l.f.sidebar().handleRowAction(QStringLiteral("select"), QStringLiteral("rulesDetail"), nullptr);
        for (int i = 0; i < 3; ++i) l.f.settle(0.5);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The scroll area whose list holds the rules' lines.
        QScrollArea* list = nullptr;
        QList<QWidget*> rows;
        for (QScrollArea* area : l.window().detailContainer()->currentViewController()->view()->findChildren<QScrollArea*>()) {
            QList<QWidget*> lines;
            if (area->widget())
                for (QWidget* row : area->widget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                    if (row->property("ruleIdentifier").isValid() && row->isVisibleTo(area)) lines << row;
            if (!lines.isEmpty()) std::tie(list, rows) = std::pair{area, lines};
        }
        return std::pair{list, rows};
    };
    for (int count : {12, 3}) {
        const auto [list, rows] = showRules(count);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(rows.size(), count);
        l.problems << endsAtItsLastRow(list, rows, 0, l.where(QStringLiteral("rules list of %1").arg(count)));
    }
    EXPECT_TRUE(l.problems.isEmpty()) << l.problems.join(QLatin1Char('\n')).toStdString();
}

// "Show button to end early [6 minutes] after start" wraps as phrases: the interval and "after
// start" stay on one line, and the row is no taller than its lines.
TEST_P(PageLayout, theEndEarlyRowWrapsItsIntervalAndAfterStartTogether) {
    LayoutFixture l(GetParam());
    auto* pane = l.showBreak(QStringLiteral("Eye Rest"));
    ASSERT_NE(pane, nullptr);
    l.showPage(pane, 3);
    l.openMoreOptions(pane);
    QWidget* page = pane->pageController()->view();
    QLabel* after = nullptr;
    for (QLabel* label : page->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("after start")) after = label;
    auto* interval = page->findChild<QWidget*>(QStringLiteral("endEarlyInterval"));
    ASSERT_NE(after, nullptr);
    ASSERT_NE(interval, nullptr);
    // Across the widths a user gives the window, down to its smallest.
    for (const int extra : {0, 40, 80, 120, 160}) {
        l.window().resize(l.window().minimumSize().expandedTo(l.window().minimumSizeHint()) + QSize(extra, 0));
        l.f.settle();
        const int afterMiddle = after->mapTo(page, after->rect().center()).y();
        const QRect intervalBox(interval->mapTo(page, QPoint(0, 0)), interval->size());
        EXPECT_TRUE(afterMiddle >= intervalBox.top() && afterMiddle <= intervalBox.bottom())
            << "\"after start\" on a line of its own " << extra << " px past the smallest width";
        // The row: the box of flowing controls that holds the check box.
        QWidget* row = page->findChild<QWidget*>(QStringLiteral("showEndEarly"))->parentWidget();
        int bottom = 0;
        for (QWidget* child : row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child->isVisibleTo(row)) bottom = std::max(bottom, child->geometry().bottom() + 1);
        EXPECT_LE(row->height() - bottom, row->layout()->contentsMargins().bottom() + 1)
            << "a blank line below the row " << extra << " px past the smallest width";
    }
}

// The rows of the Schedule page stay where they are while From and Available change: a user who
// picks one and moves on to the next row finds it where it was.
TEST_P(PageLayout, theScheduleRowsStayPutAsFromAndAvailableChange) {
    LayoutFixture l(GetParam());
    auto* pane = l.showBreak(QStringLiteral("Eye Rest"));
    ASSERT_NE(pane, nullptr);
    l.showPage(pane, 1);
    QWidget* page = pane->pageController()->view();
    auto* from = page->findChild<QComboBox*>(QStringLiteral("adjustmentPopUp"));
    auto* available = page->findChild<QComboBox*>(QStringLiteral("availabilityPopUp"));
    QWidget* due = page->findChild<QWidget*>(QStringLiteral("dueRow"));
    ASSERT_TRUE(from && available && due);
    const auto top = [&](QWidget* w) { return w->mapTo(page, QPoint(0, 0)).y(); };
    const auto pick = [&](QComboBox* popUp, int index) {
        popUp->setCurrentIndex(index);
        emit popUp->activated(index);
        l.f.settle();
        QApplication::processEvents();
    };
    const int availableTop = top(available), dueTop = top(due);
    QStringList moved;
    for (int index = 0; index < from->count(); ++index) {
        // The calendar shows the calendar's own rows: another page, not a detail of this one.
        if (from->itemText(index).contains(QStringLiteral("alendar")) || !setsAValue(*from, index)) continue;
        pick(from, index);
        for (int choice = 0; choice < available->count(); ++choice) {
            pick(available, choice);
            if (top(available) != availableTop || top(due) != dueTop)
                moved << QStringLiteral("From \"%1\", Available \"%2\": Available at %3 (was %4), the due row at %5 (was %6)")
                             .arg(from->itemText(index), available->itemText(choice))
                             .arg(top(available))
                             .arg(availableTop)
                             .arg(top(due))
                             .arg(dueTop);
        }
    }
    EXPECT_TRUE(moved.isEmpty()) << l.where(QStringLiteral("schedule page")).toStdString() << ":\n"
                                 << moved.join(QLatin1Char('\n')).toStdString();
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
