/*
 * Runs the rules settings pane against a real settings document and checks what ends up stored
 * there. A test fills the document with rules, opens the detail controller over them, and then
 * edits through the list's model, adds rules through the controller or answers its application
 * chooser. Calendars come from a fake event store and arrive through a queue whose time the tests
 * advance by hand, so polling is checked without waiting. The later tests show the list and
 * measure its widgets, which need pending events processed after each resize before their geometry
 * can be read.
 */
#include "activity/CalendarManager.h"
#include "model/settings/Rules.h"
#include "model/settings/SettingsBridge.h"
#include "platform/testing/FakeDesktopServices.h"
#include "platform/testing/ModalWatchdog.h"
#include "rules/widgets/RuleLineLayout.h"
#include "rules/widgets/RulesDetailController.h"
#include "rules/widgets/RulesView.h"
#include "settings-ui/base/ElidedLabel.h"
#include "settings-ui/base/testing/RecordingSettingsHost.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using Rule = Settings::Rules::Rule;

// With no identifier given, the rule keeps the one it was created with. The tests with several
// such rules need those to differ, since rules sharing an identifier collapse into one.
std::shared_ptr<Rule> ruleOf(Rule::Kind kind, const QString& location = {}, const QString& identifier = {}) {
    auto rule = std::make_shared<Rule>();
    rule->kind = kind;
    rule->location = location;
    if (!identifier.isEmpty()) rule->identifier = identifier;
    return rule;
}

// The order of the members matters. The calendar manager is built from the store and the clock of
// the context, so both come before it, and the pane comes last so that it is destroyed before
// everything it uses.
struct RulesPane : ::testing::Test {
    // The manager gets the context's queue before any pane opens, so calendar answers arrive only
    // as a test advances that queue.
    RulesPane() { calendars->setQueue(ctx.queue); }
    Settings::Rules& rules() { return *ctx.host.settingsBridge->document()->rules(); }
    // The rules go into the document before the controller is made, so it finds them from the
    // start. The returned reference ends with the next call, which replaces the pane.
    RulesDetailController& open(Settings::Rules::RuleList items) {
        rules().setItems(std::move(items));
        pane = std::make_unique<RulesDetailController>(ctx.context, calendars, nullptr);
        pane->view()->resize(700, 480);
        return *pane;
    }
    // Reads the document and not the pane, so an edit shows up here only once it has been written
    // back. A script rule reads "script:check.sh", a rule without a location "focus:".
    QStringList stored() {
        QStringList out;
        for (const auto& rule : rules().items()) out << Rule::rawValue(rule->kind) + QLatin1Char(':') + rule->location;
        return out;
    }

    testkit::SettingsTestContext ctx;
    std::shared_ptr<testkit::FakeEventStore> store = std::make_shared<testkit::FakeEventStore>();
    std::shared_ptr<CalendarManager> calendars = std::make_shared<CalendarManager>(store, ctx.clock);
    std::unique_ptr<RulesDetailController> pane;
};

TEST_F(RulesPane, ListsTheRulesInDisplayOrderAndCommitsEveryEditAtOnce) {
    // The rules are given out of display order, and two of them share "Z", so four go in and three
    // come out with the application first.
    RulesDetailController& p = open({ruleOf(Rule::Kind::sleep, {}, "S"), ruleOf(Rule::Kind::app, "/usr/bin/zed", "Z"),
                                     ruleOf(Rule::Kind::focus, {}, "F"), ruleOf(Rule::Kind::app, "/usr/bin/old", "Z")});
    ASSERT_EQ(p.allRulesSorted().size(), 3);  // the later of two with one identifier stays
    EXPECT_EQ(p.allRulesSorted()[0]->location, QStringLiteral("/usr/bin/old"));
    auto* view = qobject_cast<RulesView*>(p.rulesHostView());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->model()->rows().size(), 3);
    EXPECT_GE(view->minimumHeight(), 125);

    struct Case {
        const char* name;
        std::function<void()> edit;
        std::function<bool()> changed;
        bool saves;
    };
    // Looks the rule up again at each call, so a check sees what the controller holds after the
    // edit. It relies on the application rule sorting first.
    auto zed = [&] { return p.allRulesSorted()[0]; };
    // The cases run in order on one pane and build on each other: the unknown state is refused, so
    // the "open" set by the case before it must still be there.
    const Case cases[] = {
        {"enabled", [&] { view->model()->setEnabled("Z", false); }, [&] { return !zed()->isEnabled; }, true},
        {"state", [&] { view->model()->setState("Z", "open"); }, [&] { return zed()->state == Rule::State::open; }, true},
        {"unknown state", [&] { view->model()->setState("Z", "hidden"); }, [&] { return zed()->state == Rule::State::open; }, false},
        {"condition", [&] { view->model()->setCondition("Z", "conditionIsNot"); },
         [&] { return zed()->condition == Rule::Condition::conditionIsNot; }, true},
        {"action", [&] { view->model()->setAction("Z", 20); }, [&] { return zed()->action == Rule::Action::postpone20Minutes; }, true},
        {"unknown rule", [&] { view->model()->setAction("nobody", 5); }, [] { return true; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taking the count before each edit pins the saves to that edit: exactly one more for a
        // change, and none for a refused value or an unknown rule.
        const int saves = ctx.host.count(QStringLiteral("saveSettings"));
        c.edit();
        EXPECT_TRUE(c.changed());
        EXPECT_EQ(ctx.host.count(QStringLiteral("saveSettings")), saves + (c.saves ? 1 : 0));
    }
    // The plain path became its file URL when written back.
    EXPECT_EQ(stored(), (QStringList{"app:file:///usr/bin/old", "focus:", "sleep:"}));

    // Removing a rule replaces the hosted list, so the old view pointer is only compared
    // afterwards and not used again. Code that holds the list across a removal has to fetch it
    // anew.
    view->model()->removeRow(QStringLiteral("F"));
    EXPECT_EQ(stored(), (QStringList{"app:file:///usr/bin/old", "sleep:"}));
    EXPECT_NE(p.rulesHostView(), view);
}

TEST_F(RulesPane, ACalendarRuleGetsTheFirstCalendarOnceTheMenuArrives) {
    // cal-b is added first, so the choice of cal-a below shows that the menu has an order of its
    // own and does not follow the order of arrival.
    store->addCalendar({QStringLiteral("cal-b"), QStringLiteral("B"), QStringLiteral("Files"), QStringLiteral("#0000ff")});
    store->addCalendar({QStringLiteral("cal-a"), QStringLiteral("A"), QStringLiteral("Files"), QStringLiteral("#ff0000")});
    RulesDetailController& p = open({ruleOf(Rule::Kind::calendar, {}, "C")});
    EXPECT_EQ(p.calendarPopup()->count(), 0);  // the answer is not in yet
    ctx.queue->advance(0.1);
    EXPECT_EQ(stored(), QStringList{"calendar:cal-a"});
    EXPECT_EQ(p.previousCalendarIdentifier(), QStringLiteral("cal-a"));
    // One attempt was enough, since it found calendars; ten more seconds bring no further one.
    ctx.queue->advance(10);
    EXPECT_EQ(p.pendingCalendarRefreshAttempts(), 1);

    // A new calendar rule takes the calendar and filter last chosen.
    auto* view = qobject_cast<RulesView*>(p.rulesHostView());
    view->model()->setLocation("C", "cal-b");
    view->model()->setFilter("C", "standup");
    // No location is passed, so the calendar and filter of the new rule can only come from the
    // choices just made on rule "C". The loop then expects the same values on both rules.
    p.addRule(QStringLiteral("calendar"), QString());
    ASSERT_EQ(rules().items().size(), 2);
    for (const auto& rule : rules().items()) {
        EXPECT_EQ(rule->location, QStringLiteral("cal-b"));
        EXPECT_EQ(rule->filter, QStringLiteral("standup"));
    }
}

TEST_F(RulesPane, WithoutCalendarsThePollingStopsAfterItsRuns) {
    store->access = {false, std::nullopt};
    RulesDetailController& p = open({ruleOf(Rule::Kind::calendar, {}, "C")});
    // The last run falls between 4.85 and 4.95 seconds: 24 attempts are counted before it and 25
    // after. Ten further seconds leave the count at 25, which shows that the polling has ended and
    // is not merely slow.
    ctx.queue->advance(4.85);
    EXPECT_EQ(p.pendingCalendarRefreshAttempts(), 24);
    ctx.queue->advance(0.1);
    EXPECT_EQ(p.pendingCalendarRefreshAttempts(), 25);
    ctx.queue->advance(10);
    EXPECT_EQ(p.pendingCalendarRefreshAttempts(), 25);
    EXPECT_EQ(stored(), QStringList{"calendar:"});
}

TEST_F(RulesPane, NewRulesStartWithTheirValuesAndBrowsedScriptsMustBePlainRulesNames) {
    RulesDetailController& p = open({});
    // Five kinds are asked for and four rules result, as an unknown kind adds nothing. The
    // location "x" is dropped, since these kinds have none.
    for (const char* kind : {"focus", "fullscreen", "screensaver", "sleep", "nonsense"}) p.addRule(QString::fromLatin1(kind), QStringLiteral("x"));
    EXPECT_EQ(stored(), (QStringList{"focus:", "fullscreen:", "screensaver:", "sleep:"}));
    for (const auto& rule : rules().items()) {
        EXPECT_TRUE(rule->isEnabled);
        EXPECT_EQ(rule->condition, Rule::Condition::conditionIs);
        EXPECT_EQ(rule->state, Rule::State::front);
        EXPECT_EQ(rule->action, Rule::Action::skip);
        EXPECT_FALSE(rule->identifier.isEmpty());
    }
    // Each name breaks the accepted form in its own way: another folder, a step upwards, a hidden
    // file, a subfolder, no file name, and no folder at all. An accepted script is stored without
    // the "Rules/" part.
    for (const char* refused : {"Actions/x.sh", "Rules/../x.sh", "Rules/.hidden", "Rules/a/b.sh", "Rules/", "x.sh"})
        EXPECT_FALSE(p.addBrowsedScript(QString::fromLatin1(refused))) << refused;
    EXPECT_TRUE(p.addBrowsedScript(QStringLiteral("Rules/check.sh")));
    EXPECT_EQ(stored().last(), QStringLiteral("script:check.sh"));

    QMenu* menu = p.makeAddMenu();
    QStringList titles;
    for (QAction* item : menu->actions()) titles << (item->isSeparator() ? QStringLiteral("-") : item->text());
    EXPECT_EQ(titles, (QStringList{"Application", "Calendar Events", "Do Not Disturb On", "Fullscreen Active", "Screensaver Active",
                                   "Display Asleep", "-", "Browse Scripts…", "Open Scripts Folder"}));
    delete menu;
}

TEST_F(RulesPane, ChosenApplicationsBecomeRulesOfTheirResolvedProgramsWithoutDuplicates) {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("bin/editor"));
    QDir().mkpath(dir.filePath(QStringLiteral("bin")));
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    // The program is a real file with its execute bit set, so that the entries below lead to
    // something that can be resolved.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A second path to the same program, used to show that duplicates are found by the resolved
    // file and not by the path written in the entry.
    QFile::link(program, dir.filePath(QStringLiteral("bin/ed-link")));
    // Writes a small desktop entry and returns its path; the file is closed when the lambda ends,
    // before the pane reads it. arg fills only %1 and leaves %F, the placeholder for files, in the
    // Exec line, so the pane has to separate the program from it.
    const auto entry = [&](const char* name, const QString& exec) {
        QFile desktop(dir.filePath(QString::fromLatin1(name)));
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and this lambda
        // returns a string.
        EXPECT_TRUE(desktop.open(QIODevice::WriteOnly));
        desktop.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Editor\nExec=%1 %F\n").arg(exec).toUtf8());
        return desktop.fileName();
    };
    const QString editor = entry("editor.desktop", program);
    const QString linked = entry("linked.desktop", dir.filePath(QStringLiteral("bin/ed-link")));
    const QString hidden = entry(".hidden.desktop", program);
    const QString missing = entry("missing.desktop", dir.filePath(QStringLiteral("bin/none")));
    entry("bundle.desktop", program);
    // No file of this name is created, only bundle.desktop beside it.
    const QString bundle = dir.filePath(QStringLiteral("bundle.app"));

    RulesDetailController& p = open({});
    QStringList answer = {editor, hidden, missing};
    QString askedIn;
    // The chooser stands in for the dialog. It captures answer by reference, so assigning to
    // answer later changes what the next call returns.
    p.setApplicationsChooser([&](QWidget*, const QString& folder) {
        askedIn = folder;
        return answer;
    });
    p.chooseApplications();
    // The temporary folder may itself lie behind a link, so the expected URL is built from the
    // canonical path, as the stored one is.
    const QString url = QUrl::fromLocalFile(QFileInfo(program).canonicalFilePath()).toString();
    // Three entries were chosen and one rule results: the entry of the missing program gives none,
    // and neither does the hidden one.
    EXPECT_EQ(stored(), QStringList{"app:" + url});
    EXPECT_TRUE(askedIn.endsWith(QStringLiteral("applications")));
    // The link resolves to the same program; ".app" reads as its desktop entry: both already ruled.
    answer = {linked, bundle};
    p.chooseApplications();
    EXPECT_EQ(stored(), QStringList{"app:" + url});
}

// The dialog of "Application…" in a fresh home (no applications folder of the user's yet) and in a
// home that has one: it opens in a folder that exists, with no file name typed.
TEST_F(RulesPane, TheApplicationsDialogOpensInAnApplicationsFolderThatExists) {
    QTemporaryDir home, system;
    // Remembers both variables as it is constructed, so it has to stand before the first qputenv.
    // The destructor puts them back even when an ASSERT leaves the test early, which keeps later
    // tests from seeing the temporary folders.
    struct Restore {
        QByteArray dataHome = qgetenv("XDG_DATA_HOME"), dataDirs = qgetenv("XDG_DATA_DIRS");
        ~Restore() {
            // A null array means the variable was not set at all. It is then removed again, as
            // setting it to an empty value would not be the same.
            for (const auto& [name, value] : {std::pair{"XDG_DATA_HOME", dataHome}, std::pair{"XDG_DATA_DIRS", dataDirs}})
                value.isNull() ? qunsetenv(name) : qputenv(name, value);
        }
    } restore;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    // An empty system folder comes first: the one holding entries is taken.
    qputenv("XDG_DATA_DIRS", (system.filePath(QStringLiteral("empty")) + QLatin1Char(':') + system.path()).toUtf8());
    QDir().mkpath(system.filePath(QStringLiteral("empty/applications")));
    QDir().mkpath(system.filePath(QStringLiteral("applications")));
    // An empty file is enough, since its name alone makes the folder one that holds entries.
    QFile entry(system.filePath(QStringLiteral("applications/editor.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.close();

    RulesDetailController& p = open({});
    // chooseApplications does not return while its dialog is open, so the watchdog is set up first
    // and deals with the dialog from inside that call. The folder and the typed name come back as
    // one string, and the starting text "(no dialog)" remains if no file dialog appeared, so a
    // failure tells what went wrong.
    const auto opened = [&] {
        QString folder, typed = QStringLiteral("(no dialog)");
        testkit::ModalWatchdog watchdog([&](QWidget* open) {
            auto* dialog = qobject_cast<QFileDialog*>(open);
            if (!dialog) return;
            folder = dialog->directory().absolutePath();
            // This is the object name Qt gives the name field of its own file dialog; a native
            // dialog has no such child.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            typed = name ? name->text() : QStringLiteral("(no name field)");
            // Rejecting closes the dialog and lets chooseApplications return with nothing chosen,
            // which is why no rule may exist at the end.
            dialog->reject();
        });
        p.chooseApplications();
        return (folder + QStringLiteral(" typed: ") + typed).toStdString();
    };
    EXPECT_EQ(opened(), system.filePath(QStringLiteral("applications")).toStdString() + " typed: ");
    // The user's own folder is empty when created, yet from now on it is preferred to the system
    // folder that holds an entry.
    QDir().mkpath(home.filePath(QStringLiteral("applications")));
    EXPECT_EQ(opened(), home.filePath(QStringLiteral("applications")).toStdString() + " typed: ");
    EXPECT_TRUE(rules().items().isEmpty());
}

// A rule's line wraps only where the width runs out: at every width, a rule is on one line
// exactly when its controls fit side by side (its title and filter at their least), the lines
// lie inside the list and over nothing else, and the list never scrolls sideways.
TEST_F(RulesPane, RuleLinesWrapToTheListsWidth) {
    store->addCalendar({QStringLiteral("cal-a"), QStringLiteral("Team"), QStringLiteral("Files"), QStringLiteral("#ff9500")});
    RulesDetailController& p = open({ruleOf(Rule::Kind::app, "/usr/bin/env"), ruleOf(Rule::Kind::calendar, "cal-a"),
                                     ruleOf(Rule::Kind::focus), ruleOf(Rule::Kind::script, "check.sh")});
    // Lets the calendar answer arrive before anything is measured, as it can change what the
    // calendar line shows.
    ctx.queue->advance(0.2);
    p.view()->show();
    // The width a line needs to hold its controls side by side.
    const auto oneLineWidth = [](QWidget* line) {
        const QMargins m = line->layout()->contentsMargins();
        int width = m.left() + m.right();
        bool first = true;
        // Only direct children count, since a nested widget already lies within the width of its
        // parent.
        for (QWidget* part : line->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!part->isVisibleTo(line)) continue;
            // The filter may shrink, so it counts at its minimum hint, while the other controls
            // count at their preferred width. Neither goes below a minimum size set on the widget.
            const bool squeezes = part->objectName() == QLatin1String("filter");
            const int least = squeezes ? part->minimumSizeHint().expandedTo(part->minimumSize()).width()
                                       : part->sizeHint().expandedTo(part->minimumSize()).width();
            const bool trailing = part->objectName() == QLatin1String("removeButton");
            // The first control has no gap before it and each later one has exactly one, which is
            // the wider or narrower trailingGap for the remove button. Controls of 20, 100 and 16
            // with the button last need the margins plus 136, one spacing and one trailingGap.
            width += least + (first ? 0 : trailing ? RuleLineLayout::trailingGap : RuleLineLayout::spacing);
            first = false;
        }
        return width;
    };
    struct Case {
        int width;
        bool wrapsAny, wrapsAll;
    };
    // The widths run from one where every rule fits on one line to one where every rule wraps. The
    // two between them wrap only some, which shows that each line decides for itself.
    for (const Case& c : {Case{1100, false, false}, Case{560, true, false}, Case{460, true, false}, Case{340, true, true}}) {
        SCOPED_TRACE(c.width);
        p.view()->resize(c.width, 480);
        QApplication::processEvents();
        auto* list = qobject_cast<RulesView*>(p.rulesHostView());
        ASSERT_TRUE(list);
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
        // An empty rectangle intersects nothing, so the first line passes, and each later line is
        // compared with the one above it.
        QRect previous;
        bool anyWrapped = false, allWrapped = true;
        for (const RulesRow& row : list->model()->rows()) {
            SCOPED_TRACE(row.kind.toStdString());
            QWidget* line = list->rowWidget(row.identifier);
            ASSERT_TRUE(line);
            EXPECT_LE(line->x() + line->width(), list->viewport()->width());
            EXPECT_FALSE(previous.intersects(line->geometry()));
            previous = line->geometry();
            QList<QWidget*> parts;
            for (QWidget* part : line->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (part->isVisibleTo(line)) parts << part;
            for (QWidget* part : parts) {
                EXPECT_TRUE(line->rect().contains(part->geometry())) << part->objectName().toStdString();
                for (QWidget* other : parts)
                    EXPECT_TRUE(other == part || !part->geometry().intersects(other->geometry()))
                        << part->objectName().toStdString() << " over " << other->objectName().toStdString();
            }
            const QRect checkbox = line->findChild<QWidget*>(QStringLiteral("enabled"))->geometry();
            const QRect action = line->findChild<QWidget*>(QStringLiteral("actionMenu"))->geometry();
            // The bottom of a QRect is its last row of pixels. A checkbox from 10 with height 20
            // ends at 29, so an action menu starting at 30 or below is on a further line, while
            // one that shares any row with the checkbox is beside it.
            const bool wrapped = action.top() > checkbox.bottom();
            // Checks both directions at once: a line that fits may not wrap, and one that does not
            // fit must. A need exactly equal to the width still fits.
            EXPECT_EQ(wrapped, oneLineWidth(line) > line->width()) << "needs " << oneLineWidth(line) << " of " << line->width();
            anyWrapped = anyWrapped || wrapped;
            allWrapped = allWrapped && wrapped;
        }
        EXPECT_EQ(anyWrapped, c.wrapsAny);
        EXPECT_EQ(allWrapped, c.wrapsAll);
    }
}

// An application's name is the whole of it: the rule's other controls go onto a further line
// before the name is shortened, and a name shortened where even a line of its own is too narrow
// keeps its end.
TEST_F(RulesPane, AnApplicationsNameIsShownWholeBesideItsIcon) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkCyan);
    const auto app = [&](const char* identifier, const char* title) {
        return QVariantMap{{"identifier", identifier}, {"kind", "app"},   {"title", title}, {"subtitle", "Disk ▸ usr ▸ bin"},
                           {"action", 5},          {"state", "front"}, {"icon", QIcon(pixmap)}};
    };
    const QString longName = QStringLiteral("an-application-whose-name-is-longer-than-any-line.q16");
    // Built straight from dictionaries, without the pane or a handler, so the titles are exactly
    // those given here. The view has no parent, so the unique_ptr owns it.
    std::unique_ptr<QWidget> host(RulesListBridge::makeHostingView(
        {app("A", "display-im6.q16"), app("L", longName.toUtf8().constData())}, {}, nullptr, nullptr));
    auto* list = qobject_cast<RulesView*>(host.get());
    ASSERT_TRUE(list);
    list->show();
    for (const int width : {340, 420, 480, 500, 520, 560, 700, 900}) {
        SCOPED_TRACE(width);
        list->resize(width, 300);
        QApplication::processEvents();
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
        QWidget* line = list->rowWidget(QStringLiteral("A"));
        ASSERT_TRUE(line);
        auto* title = line->findChild<ElidedLabel*>(QStringLiteral("title"));
        ASSERT_TRUE(title);
        // The short name has to be whole even at 340, so the room it needs comes from moving other
        // controls to a further line.
        EXPECT_EQ(title->shownText(), QStringLiteral("display-im6.q16"));
        EXPECT_FALSE(line->findChild<QWidget*>(QStringLiteral("titles"))->geometry().intersects(
            line->findChild<QWidget*>(QStringLiteral("icon"))->geometry()));
        // The long name may be shortened at these widths, so only its ending is required, and its
        // line still has to stay within the list.
        auto* longTitle = list->rowWidget(QStringLiteral("L"))->findChild<ElidedLabel*>(QStringLiteral("title"));
        EXPECT_TRUE(longTitle->shownText().endsWith(QStringLiteral(".q16"))) << longTitle->shownText().toStdString();
        EXPECT_LE(list->rowWidget(QStringLiteral("L"))->width(), list->viewport()->width());
    }
}

TEST_F(RulesPane, ScreenshotOfEveryKindOfRule) {
    store->addCalendar({QStringLiteral("cal-a"), QStringLiteral("Team"), QStringLiteral("Files"), QStringLiteral("#ff9500")});
    auto calendar = ruleOf(Rule::Kind::calendar, "cal-a");
    calendar->filter = QStringLiteral("standup");
    auto disabled = ruleOf(Rule::Kind::screensaver);
    disabled->isEnabled = false;
    RulesDetailController& p = open({ruleOf(Rule::Kind::app, "/usr/bin/env"), calendar, ruleOf(Rule::Kind::focus),
                                     ruleOf(Rule::Kind::fullscreen), disabled, ruleOf(Rule::Kind::sleep),
                                     ruleOf(Rule::Kind::script, "check.sh")});
    ctx.queue->advance(0.2);
    p.view()->show();
    const QString folder = QStringLiteral(LUMIVEX_SCREENSHOTS);
    QDir().mkpath(folder);
    // The picture goes to the folder named by the LUMIVEX_SCREENSHOTS macro. Only writing it is
    // checked here, not what it looks like.
    EXPECT_TRUE(p.view()->grab().save(folder + QStringLiteral("/rules-pane.png")));
    auto* list = qobject_cast<RulesView*>(p.rulesHostView());
    EXPECT_EQ(list->model()->rows().size(), 7);

    // A rule that is off is dimmed from "If" to its action; its checkbox and remove button are not.
    const auto dimmed = [&](const char* control) {
        // Finds the control by the rule's identifier at every call, so it stays right if the click
        // below rebuilds the line. A control without an opacity effect counts as fully opaque.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(
            list->rowWidget(disabled->identifier)->findChild<QWidget*>(QLatin1String(control))->graphicsEffect());
        return effect ? effect->opacity() : 1.0;
    };
    EXPECT_EQ(dimmed("actionMenu"), 0.7);
    EXPECT_EQ(dimmed("enabled"), 1.0);
    EXPECT_EQ(dimmed("removeButton"), 1.0);
    // The click travels from the checkbox through the model to the controller. The document holds
    // the same shared rule object as this test, so the change can be read from it directly.
    list->rowWidget(disabled->identifier)->findChild<QCheckBox*>(QStringLiteral("enabled"))->click();
    QApplication::processEvents();
    EXPECT_TRUE(disabled->isEnabled);
    EXPECT_EQ(dimmed("actionMenu"), 1.0);
}

}  // namespace
}  // namespace lumivex
