// The Rules pane with a rule of each kind and the Statistics page with two weeks of statistics fit
// the settings window at the size it opens at and at its smallest: nothing reaches past the right
// edge, no list scrolls sideways, and each control shows its whole text.
#include "activity/CalendarManager.h"
#include "activity/StatisticsManager.h"
#include "activity/widgets/LineChartView.h"
#include "activity/widgets/StatisticsHeaderView.h"
#include "core/widgets/ZarvoContainerViewController.h"
#include "model/settings/Rules.h"
#include "model/settings/SettingsBridge.h"
#include "platform/testing/FakeDesktopServices.h"
#include "rules/widgets/RulesDetailController.h"
#include "rules/widgets/RulesView.h"
#include "settings-ui/BreakDetailController.h"
#include "settings-ui/actions/ActionRow.h"
#include "settings-ui/actions/ActionsPageController.h"
#include "settings-ui/actions/ActionsView.h"
#include "settings-ui/activity/ActivityDetailController.h"
#include "settings-ui/activity/StatisticsPageController.h"
#include "settings-ui/tests/LayoutChecks.h"
#include "settings-ui/tests/SettingsFixture.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

namespace lumivex {
namespace {

using Rule = Settings::Rules::Rule;
using testkit::SettingsFixture;

// The size the window opens at, its narrowest at that height, and its smallest.
enum class FitSize { opening, narrowest, minimum };

// The names go into screenshot file names and test names, so each has to stay unique and made of
// letters, digits or underscores, which GoogleTest asks of parameter names. The return after the
// switch is reached only by a value outside the enumeration.
const char* nameOf(FitSize size) {
    switch (size) {
    case FitSize::opening: return "opening";
    case FitSize::narrowest: return "narrowest";
    case FitSize::minimum: return "minimum";
    }
    return "";
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FitSize. Failures then show the size by name rather than by its raw value.
void PrintTo(FitSize size, std::ostream* out) { *out << nameOf(size); }

// Opens the window at the size, before any pane is shown.
SettingsWindowController& openAt(SettingsFixture& f, FitSize size) {
    auto& window = f.open();
    // expandedTo takes the larger of the two in each direction: a hint of 700 by 400 with a
    // minimum of 640 by 480 gives 700 by 480.
    const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
    // Only the width changes here, so the height stays the one the window opened with. For
    // FitSize::opening neither resize runs.
    if (size == FitSize::narrowest) window.resize(least.width(), window.height());
    if (size == FitSize::minimum) window.resize(least);
    f.settle();
    return window;
}

// A list of faults as lines, so a failure reads as text.
std::string listed(const QStringList& faults) { return faults.join(QLatin1Char('\n')).toStdString(); }

void keepScreenshot(QWidget& window, const QString& name) {
    // The macro has to expand to a string literal, since QStringLiteral does not take a variable.
    const QString folder = QStringLiteral(LUMIVEX_SCREENSHOTS);
    QDir().mkpath(folder);
    // A picture that cannot be saved fails the test but does not stop it, so the layout checks
    // still run.
    EXPECT_TRUE(window.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}

QString describe(const QWidget* widget) {
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
}

// What reaches past the right edge of the pane or of the scroll area it lies in, and every scroll
// area of the pane that scrolls sideways.
QStringList pastTheRightEdge(QWidget* pane, const QWidget* scrolling = nullptr) {
    // The scrolling argument is handed on to cutOff as it is. The statistics test passes its
    // chart's scroll area; the other tests leave it null.
    return testkit::cutOff(pane, QString::fromLatin1(pane->metaObject()->className()), scrolling);
}

// A pop-up squeezed under the width its title needs.
QStringList cutPopups(QWidget* pane) {
    QStringList faults;
    // isVisibleTo asks whether the pop-up would show if the pane did. One that is scrolled out of
    // view therefore still counts, while one that is hidden does not.
    for (QComboBox* popup : pane->findChildren<QComboBox*>())
        if (popup->isVisibleTo(pane) && popup->width() < popup->sizeHint().width())
            faults << QStringLiteral("%1 \"%2\" is %3 wide of %4")
                          .arg(describe(popup), popup->currentText())
                          .arg(popup->width())
                          .arg(popup->sizeHint().width());
    return faults;
}

// A label squeezed under the width its text needs; a wrapping one with lines not shown or a word
// wider than its line. Labels that shorten their text with an ellipsis are left out.
QStringList cutLabels(QWidget* pane) {
    QStringList faults;
    for (QLabel* label : pane->findChildren<QLabel*>()) {
        // inherits compares class names as text, so the name needs its namespace and has to follow
        // any renaming of the class.
        if (!label->isVisibleTo(pane) || label->text().isEmpty() || label->inherits("lumivex::ElidedLabel")) continue;
        const int room = label->contentsRect().width();
        const QString fault = QStringLiteral("\"%1\" in %2").arg(label->text()).arg(room);
        if (!label->wordWrap()) {
            // A line that does not wrap needs its full advance: 95 pixels of text in 80 of room is
            // a fault, while exactly 80 passes.
            if (label->fontMetrics().horizontalAdvance(label->text()) > room) faults << fault;
            continue;
        }
        // heightForWidth gives the height the wrapped text takes at the present width. A label 32
        // high whose text needs 48 there is hiding lines.
        if (label->height() < label->heightForWidth(label->width())) faults << fault + QStringLiteral(": lines hidden");
        // Wrapping happens between words, so a single word wider than the room is cut even where
        // the height is enough. Each such word gives its own fault.
        for (const QString& word : label->text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            if (label->fontMetrics().horizontalAdvance(word) > room) faults << fault + QStringLiteral(": ") + word;
    }
    return faults;
}

// Controls of a rule's line lying over one another or out of their line, and lines lying over
// one another.
QStringList overlaps(const RulesView& list) {
    QStringList faults;
    // A null rectangle intersects nothing, so the first line cannot be reported.
    QRect previous;
    for (const RulesRow& row : list.model()->rows()) {
        QWidget* line = list.rowWidget(row.identifier);
        // A row without a widget is passed over without a fault and leaves the previous rectangle
        // as it was. A caller that needs a line for each row has to check that itself, as the
        // rules test does.
        if (!line) continue;
        // Each line is compared only with the one before it, which relies on the model giving the
        // rows in the order they are laid out.
        if (previous.intersects(line->geometry())) faults << row.kind + QStringLiteral(" overlaps the line before");
        previous = line->geometry();
        QList<QWidget*> parts;
        // Only direct children have a geometry in the line's own coordinates. Deeper ones are
        // measured from their own parent and could not be compared with the line or with these.
        for (QWidget* part : line->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (part->isVisibleTo(line)) parts << part;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (!line->rect().contains(parts[i]->geometry())) faults << row.kind + QStringLiteral(": ") + describe(parts[i]) + QStringLiteral(" out of its line");
            // Starting at i + 1 takes each pair once: three parts give 0-1, 0-2 and 1-2. Parts
            // that merely touch, such as columns 0 to 49 and 50 to 99, do not intersect.
            for (qsizetype j = i + 1; j < parts.size(); ++j)
                if (parts[i]->geometry().intersects(parts[j]->geometry()))
                    faults << row.kind + QStringLiteral(": ") + describe(parts[i]) + QStringLiteral(" over ") + describe(parts[j]);
        }
    }
    return faults;
}

// The fixture holds no state; each test builds its own SettingsFixture and reads the size with
// GetParam.
class PaneFit : public ::testing::TestWithParam<FitSize> {};

// Each kind of rule; the calendar one with its calendar there and with no calendars at all.
TEST_P(PaneFit, theRulesPaneWithARuleOfEachKind) {
    // Each pass builds its own fixture, store and window, so nothing set for the first carries
    // into the second through them.
    for (const bool withCalendar : {true, false}) {
        SCOPED_TRACE(withCalendar ? "a calendar" : "no calendars");
        SettingsFixture f({QStringLiteral("Eye Rest")});
        auto store = std::make_shared<testkit::FakeEventStore>();
        if (withCalendar)
            store->addCalendar({QStringLiteral("cal-team"), QStringLiteral("Team"), QStringLiteral("Files"), QStringLiteral("#ff9500")});
        auto calendars = std::make_shared<CalendarManager>(store, f.h.clock);
        calendars->setQueue(f.h.queue);
        // The manager is put in place before the window opens, so the calendar rule's menu is
        // filled from this store.
        CalendarManager::setShared(calendars);
        Settings::Rules::RuleList rules;
        for (const Rule::Kind kind : {Rule::Kind::app, Rule::Kind::calendar, Rule::Kind::focus, Rule::Kind::fullscreen,
                                      Rule::Kind::script, Rule::Kind::screensaver, Rule::Kind::sleep}) {
            auto rule = std::make_shared<Rule>();
            rule->identifier = Rule::newIdentifier();
            rule->kind = kind;
            // Only the app and script rules get a location; the other kinds keep the one a new
            // rule has.
            if (kind == Rule::Kind::app) rule->location = QStringLiteral("file:///usr/bin/env");
            if (kind == Rule::Kind::script) rule->location = QStringLiteral("check.sh");
            if (kind == Rule::Kind::calendar) rule->action = Rule::Action::treatAsIdle;
            rules.append(rule);
        }
        // The rules are in the document before openAt, so the window is sized and the pane built
        // with all seven there.
        f.h.scheduler->settings()->document()->rules()->setItems(rules);
        auto& window = openAt(f, GetParam());
        f.sidebar().handleRowAction(QStringLiteral("select"), RulesDetailController::identifier(), nullptr);
        f.settle(1);
        // The cast gives null if the selection led to another pane, and the assertion then stops
        // the test before the pointer is used.
        auto* pane = qobject_cast<RulesDetailController*>(window.detailContainer()->currentViewController());
        ASSERT_NE(pane, nullptr);
        auto* list = qobject_cast<RulesView*>(pane->rulesHostView());
        ASSERT_NE(list, nullptr);
        // One row for each of the seven kinds above; a kind added to that list changes this number
        // too.
        ASSERT_EQ(list->model()->rows().size(), 7);
        // The picture is taken before the checks, so a failed check still leaves one to look at.
        // The smallest size without calendars gives pane-fit-rules-minimum-no-calendars.png.
        keepScreenshot(window, QStringLiteral("pane-fit-rules-%1%2").arg(QLatin1String(nameOf(GetParam())),
                                                                        withCalendar ? QString() : QStringLiteral("-no-calendars")));

        // Comparing the joined faults with an empty string makes a failure print each fault, which
        // a check for an empty list would not.
        EXPECT_EQ(listed(pastTheRightEdge(pane->view())), "");
        EXPECT_EQ(listed(cutPopups(pane->view())), "");
        EXPECT_EQ(listed(cutLabels(pane->view())), "");
        EXPECT_EQ(listed(overlaps(*list)), "");
        // overlaps skips rows that have no widget, so this loop is what makes sure each rule
        // really has a line, with its action menu and remove button showing.
        for (const RulesRow& row : list->model()->rows()) {
            QWidget* line = list->rowWidget(row.identifier);
            ASSERT_NE(line, nullptr);
            for (const char* control : {"actionMenu", "removeButton"}) {
                auto* widget = line->findChild<QWidget*>(QLatin1String(control));
                ASSERT_NE(widget, nullptr) << control;
                EXPECT_TRUE(widget->isVisibleTo(list)) << control << " of " << row.kind.toStdString();
            }
        }
        auto* menu = list->findChild<QComboBox*>(QStringLiteral("calendarMenu"));
        ASSERT_NE(menu, nullptr);
        // With no item chosen the index is -1 and currentText is empty; what the user sees then is
        // the placeholder.
        const QString shown = menu->currentIndex() >= 0 ? menu->currentText() : menu->placeholderText();
        EXPECT_EQ(shown.toStdString(), withCalendar ? "Team" : "No Calendars");
        auto* filter = list->findChild<QLineEdit*>(QStringLiteral("filter"));
        ASSERT_NE(filter, nullptr);
        // The filter has to keep room for about twelve characters: at an average of 7 pixels, at
        // least 84.
        EXPECT_GE(filter->width(), filter->fontMetrics().averageCharWidth() * 12);
        // The shared manager was built on this pass's clock and queue, so it is taken away before
        // the fixture goes.
        CalendarManager::setShared(nullptr);
    }
}

// Every kind of action on the Actions page, with the options of each shown, a script's too.
TEST_P(PaneFit, theActionsPageWithEveryKindOfAction) {
    SettingsFixture f({QStringLiteral("Eye Rest")});
    auto& window = openAt(f, GetParam());
    const auto item = f.bridge(QStringLiteral("Eye Rest"));
    f.sidebar().handleRowAction(QStringLiteral("select"), item->info()->identifier(), nullptr);
    f.settle();
    auto* pane = qobject_cast<BreakDetailController*>(window.detailContainer()->currentViewController());
    ASSERT_NE(pane, nullptr);
    // The segment at index 4 leads to the Actions page, which the cast after settling confirms.
    pane->segment(4)->click();
    f.settle();
    auto* page = qobject_cast<ActionsPageController*>(pane->pageController());
    ASSERT_NE(page, nullptr);
    // The menu has to be made before its actions are read below.
    page->makeAddMenu();
    for (QAction* action : page->addMenu()->actions())
        if (action->data().typeId() == QMetaType::Int) action->trigger();
    // The script's action is added after those from the menu, so its row is the last one; the icon
    // check at the end relies on that order.
    ASSERT_TRUE(page->makeBrowsedScriptAction(item, QStringLiteral("Break Actions/Dim the Lights.sh")));
    f.settle(1);
    ASSERT_GE(page->actionsView()->rows().size(), 8);
    QScrollBar* bar = page->actionsView()->scrollArea()->verticalScrollBar();
    for (const int step : {0, 1, 2}) {
        // The three steps show the top, middle and bottom: a maximum of 300 gives 0, 150 and 300.
        // If nothing needs scrolling, the maximum is 0 and all three show the same place.
        bar->setValue(bar->maximum() * step / 2);
        // Pending events are handled first, so the grab shows the list where it was just scrolled
        // to.
        QApplication::processEvents();
        keepScreenshot(window, QStringLiteral("pane-fit-actions-%1-%2").arg(QLatin1String(nameOf(GetParam()))).arg(step));
    }
    // One round of checks after the scrolling is enough, since cutPopups and cutLabels also look
    // at rows that are out of view.
    EXPECT_EQ(listed(pastTheRightEdge(pane->view())), "");
    EXPECT_EQ(listed(cutPopups(pane->view())), "");
    EXPECT_EQ(listed(cutLabels(pane->view())), "");
    // A script's row shows the icon the add menu shows for it.
    ActionRow* script = page->actionsView()->rows().constLast();
    // value(0) gives null for an empty list where indexing would be out of range, so a header
    // without a label fails at the assertion.
    auto* icon = script->header()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).value(0);
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull()) << "no icon on the script's row";
}

// Statistics of two weeks in December, with counts that make a long header.
TEST_P(PaneFit, theStatisticsPageWithTwoWeeksOfStatistics) {
    SettingsFixture f({QStringLiteral("Eye Rest"), QStringLiteral("Micro")});
    QTemporaryDir folder;
    QStringList days;
    // The postponed count is the day's number, so the days differ; the other counts are the same
    // each day. These figures decide the sentence expected further down.
    for (int day = 1; day <= 14; ++day) {
        QStringList breaks;
        for (const auto& item : f.h.scheduler->breaks())
            breaks << QStringLiteral(R"("%1": {"version": 1, "started": 9, "postponed": %2, "skipped": 4, "done": 5, "duration": 3700})")
                          .arg(item->info()->identifier())
                          .arg(day);
        // The day is padded to two digits, as in 2024-12-01. Noon in UTC falls on the same date in
        // time zones less than twelve hours away, which keeps the date labels steady.
        days << QStringLiteral(R"({"version": 1, "date": "2024-12-%1T12:00:00Z", "breaks": {%2}})")
                    .arg(day, 2, 10, QLatin1Char('0'))
                    .arg(breaks.join(QStringLiteral(", ")));
    }
    QFile file(folder.filePath(QStringLiteral("Statistics.lvstats")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[%1]").arg(days.join(QStringLiteral(", "))).toUtf8());
    // Closing writes out what is still buffered, so the manager reads the whole file.
    file.close();
    auto statistics = std::make_shared<StatisticsManager>(f.h.clock, f.h.queue);
    statistics->prepareWithFolderURL(QUrl::fromLocalFile(folder.path()));
    // Fourteen days show that the file was found and read; without this, a page with no data could
    // pass some of the layout checks.
    ASSERT_EQ(statistics->days().size(), 14);
    StatisticsManager::setShared(statistics);
    // The page is chosen in the defaults before the window opens, so the Activity pane comes up on
    // its statistics.
    f.defaults->setObject(ActivityDetailController::statisticsPage, ActivityDetailController::activityPageKey);

    auto& window = openAt(f, GetParam());
    f.sidebar().handleRowAction(QStringLiteral("select"), QStringLiteral("activityDetail"), nullptr);
    f.settle(1);
    auto* pane = window.findChild<ActivityDetailController*>();
    ASSERT_NE(pane, nullptr);
    auto* page = qobject_cast<StatisticsPageController*>(pane->pageController());
    ASSERT_NE(page, nullptr);
    StatisticsHeaderView* header = page->headerView();
    LineChartView* chart = page->lineChartView();
    ASSERT_TRUE(chart->isVisibleTo(pane->view()));
    keepScreenshot(window, QStringLiteral("pane-fit-statistics-%1").arg(QLatin1String(nameOf(GetParam()))));

    // The chart's scroll area is named here because the chart may be wider than its view and
    // scroll sideways.
    EXPECT_EQ(listed(pastTheRightEdge(pane->view(), chart->scrollArea())), "");
    EXPECT_EQ(listed(cutPopups(pane->view())), "");
    EXPECT_EQ(listed(cutLabels(pane->view())), "");
    // The header reads as one sentence.
    auto* sentence = header->findChild<QLabel*>(QStringLiteral("sentenceLabel"));
    EXPECT_NE(sentence, nullptr);
    // A missing sentence is recorded as a failure, yet the pop-ups and the date labels are still
    // checked.
    if (sentence) {
        EXPECT_TRUE(sentence->isVisibleTo(pane->view()));
        // The totals cover two breaks over 14 days: postponed 2 × (1 + … + 14) = 210, skipped 28 ×
        // 4 = 112, finished 28 × 5 = 140. The duration is 28 × 3700 = 103600 seconds, about 28.8
        // hours, shown as 29.
        EXPECT_EQ(sentence->text().toStdString(),
                  "All breaks postponed 210 times, skipped 112 times, finished 140 times, for a total of 29 hours");
    }
    for (QComboBox* popup : {header->breakPopup, header->countPopup}) EXPECT_FALSE(popup->currentText().isEmpty());

    // Every date label lies whole within the chart, and in view at the end it scrolled to either
    // whole or not at all; the last one is in view.
    const auto& geometry = chart->currentGeometry();
    ASSERT_TRUE(geometry);
    ASSERT_EQ(geometry->labelRects.size(), 14);
    QFont labelFont = chart->font();
    // The widths below are measured at 11 pixels, so they match what is drawn only while the
    // chart's labels use that size.
    labelFont.setPixelSize(11);
    const QFontMetricsF metrics(labelFont);
    QWidget* viewport = chart->scrollArea()->viewport();
    for (qsizetype i = 0; i < 14; ++i) {
        const QString label = (*chart->entries())[i].label;
        SCOPED_TRACE(label.toStdString());
        // Only the centre of each label rectangle is used; the extent comes from the measured
        // text. A label 40 wide centred at 50 reaches from 30 to 70.
        const double half = metrics.horizontalAdvance(label) / 2;
        const double centre = geometry->labelRects[i].center().x();
        EXPECT_GE(centre - half, 0);
        EXPECT_LE(centre + half, chart->plotView()->width());
        // Mapping into the viewport takes the scroll position into account: with the plot moved
        // 200 to the left, x = 650 lands at 450. mapTo needs the viewport to be an ancestor of the
        // plot.
        const double left = chart->plotView()->mapTo(viewport, QPointF(centre - half, 0)).x();
        const double right = chart->plotView()->mapTo(viewport, QPointF(centre + half, 0)).x();
        const bool inView = left >= 0 && right <= viewport->width();
        // A label from -10 to 30 is cut by the left edge and fails; one from -50 to -10 is wholly
        // out of view and passes.
        EXPECT_TRUE(inView || right <= 0 || left >= viewport->width()) << "shown from " << left << " to " << right;
        if (i == 13) {
            EXPECT_EQ(label.toStdString(), "14 Dec");
            EXPECT_TRUE(inView);
        }
    }
    StatisticsManager::setShared(nullptr);
}

// The controls that show no words of their own (icon buttons, rule checkboxes, the zoom slider)
// say what they do in a tool tip: the Rules pane with a rule of each kind, the Activity pane on
// both its pages.
TEST(PaneFaces, controlsWithoutWordsHaveToolTips) {
    SettingsFixture f({QStringLiteral("Eye Rest")});
    Settings::Rules::RuleList rules;
    for (const Rule::Kind kind : {Rule::Kind::app, Rule::Kind::calendar, Rule::Kind::focus, Rule::Kind::script}) {
        auto rule = std::make_shared<Rule>();
        rule->identifier = Rule::newIdentifier();
        rule->kind = kind;
        // Each rule but the app one gets the script's location, whatever its kind.
        rule->location = kind == Rule::Kind::app ? QStringLiteral("file:///usr/bin/env") : QStringLiteral("check.sh");
        rules.append(rule);
    }
    f.h.scheduler->settings()->document()->rules()->setItems(rules);
    auto& window = f.open();
    QStringList silent;
    // Looks over the pane now on show and adds to the shared list, so one run gathers the controls
    // of all three views. It settles first, since the selection was made just before the call.
    const auto look = [&](const QString& where) {
        f.settle(1);
        QWidget* pane = window.detailContainer()->currentViewController()->view();
        for (QWidget* control : pane->findChildren<QWidget*>()) {
            if (!control->isVisibleTo(pane) || !control->toolTip().isEmpty()) continue;
            auto* button = qobject_cast<QAbstractButton*>(control);
            // A button counts only when it has no text, while a slider counts in any case, having
            // no text to show. Both have got this far only by being visible without a tool tip.
            if ((button && button->text().isEmpty()) || qobject_cast<QSlider*>(control))
                silent << where + QStringLiteral(": ") + describe(control);
        }
    };
    f.sidebar().handleRowAction(QStringLiteral("select"), RulesDetailController::identifier(), nullptr);
    look(QStringLiteral("rules"));
    for (const QString& page : {ActivityDetailController::activityPage, ActivityDetailController::statisticsPage}) {
        f.defaults->setObject(page, ActivityDetailController::activityPageKey);
        // Going to another pane in between means the Activity pane is selected afresh in each
        // round. In the second round it would otherwise be the pane already on show, with the page
        // it had before.
        f.sidebar().handleRowAction(QStringLiteral("select"), QStringLiteral("generalDetail"), nullptr);
        f.settle();
        f.sidebar().handleRowAction(QStringLiteral("select"), QStringLiteral("activityDetail"), nullptr);
        look(page);
    }
    // Checked once at the end, so a failure names the silent controls of every view looked at,
    // each with its pane or page.
    EXPECT_EQ(listed(silent), "");
}

// Each PaneFit test runs once for each size, and the size's name ends the test's name, as in
// WindowSizes/PaneFit.theRulesPaneWithARuleOfEachKind/minimum. A new size has to be added here as
// well as to nameOf.
INSTANTIATE_TEST_SUITE_P(WindowSizes, PaneFit, ::testing::Values(FitSize::opening, FitSize::narrowest, FitSize::minimum),
                         [](const ::testing::TestParamInfo<FitSize>& info) { return std::string(nameOf(info.param)); });

}  // namespace
}  // namespace lumivex
