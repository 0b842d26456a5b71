#include "model/break/BreakBridge.h"
#include "model/break/Info.h"
#include "model/break/BreakManager.h"
#include "model/break/State.h"
#include "scheduler/testing/SchedulerHarness.h"
#include "themes/ThemesManager.h"
#include "settings-ui/base/SettingsContext.h"
#include "themes/editor/ThemeEditorView.h"
#include "themes/editor/tests/EditorFixture.h"
#include "themes/page/ThemesPageController.h"
#include "themes/page/tests/ThemesPageFixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace lumivex::testkit {
namespace {

// A break's Themes page with the real editor, both on the settings window's notification centre,
// and a scheduler (with its break list) behind the page, as in the program.
class PageWithEditorTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        pageState.breakItem = harness.addBreak("Normal");
        harness.prepare();
        bridge = std::make_shared<BreakBridge>(pageState.breakItem);
        ThemesManager::Services library;
        library.clock = clock;
        library.defaults = defaults;
        library.breakManager = harness.breakManager;
        themes = std::make_shared<ThemesManager>(library);
        // As the program hands renames on to the library.
        renameInBreaks = [this](const QString& from, const QString& to) { themes->renameThemesInBreaks({{from, to}}); };
        harness.starter->onRequest = [this](const std::shared_ptr<Break>& copy) { started.append(copy); };
        context = SettingsContext::make(nullptr, queue, clock, defaults, center);
        page = std::make_unique<ThemesPageController>(context, ThemesPageServices{harness.scheduler, pageState.library,
                                                                                  pageState.screens, editor});
        page->setBreakItem(bridge);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(page->view());
        window.resize(900, 700);
        window.show();
        QApplication::processEvents();
    }

    // The selected screen's display, as the page shows it.
    std::shared_ptr<Break::Display> display() const { return page->model()->selectedDisplay(); }
    // Opens the editor from the page as its edit command does, and types a name.
    ThemeEditorView* editWithName(const QString& theme, const QString& typed) {
        page->openEditor(theme);
        ThemeEditorView* view = editor->editorView();
        if (!view) return nullptr;
        auto* name = view->findChild<QLineEdit*>("themeName");
        name->selectAll();
        QTest::keyClicks(name, typed);
        return view;
    }
    void writeTextTheme(const QString& name) {
        ThemeInfo text;
        text.kind = "text";
        text.texts = {"Breathe."};
        text.version = 2;
        text.editable = true;
        text.scale = {ThemeScaleMode::percent, 60};
        writeInfo(name, text);
    }

    SchedulerHarness harness;
    ThemesPageFixture pageState;
    std::shared_ptr<BreakBridge> bridge;
    std::shared_ptr<ThemesManager> themes;
    QList<std::shared_ptr<Break>> started;
    std::shared_ptr<SettingsContext> context;
    std::unique_ptr<ThemesPageController> page;
    QWidget window;
};

TEST_F(PageWithEditorTest, TheAddButtonMakesANewThemeAndTheSavedNameComesBack) {
    page->performAddButton(nullptr);
    ASSERT_TRUE(editor->editorView());
    EXPECT_TRUE(QFileInfo::exists(package("New Theme")));
    EXPECT_EQ(editor->editorView()->draft().themeName, "New Theme");
    EXPECT_EQ(editor->sheetWindow()->parentWidget(), &window);

    auto* name = editor->editorView()->findChild<QLineEdit*>("themeName");
    name->selectAll();
    QTest::keyClicks(name, "Forest");
    pageState.library->calls.clear();
    editor->editorView()->findChild<QPushButton*>("save")->click();
    EXPECT_EQ(editor->sheetWindow(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(package("Forest")));
    // The page heard the editor: it reloads the library and selects the saved theme.
    EXPECT_EQ(pageState.library->calls, QStringList{"reload"});

    // Cancel on an untouched new theme gives the page its fallback back: the theme it had selected.
    page->performAddButton(nullptr);
    ASSERT_TRUE(editor->editorView());
    const QString fresh = editor->activeThemeName();
    pageState.library->calls.clear();
    editor->editorView()->findChild<QPushButton*>("cancel")->click();
    EXPECT_FALSE(QFileInfo::exists(package(fresh)));
    EXPECT_EQ(pageState.library->calls, QStringList{"reload"});
    EXPECT_EQ(posted.last().userInfo.value("selectedThemeName"), "Forest");
}

// A new theme whose name was typed and then cancelled is not left on the screen: its package (never
// saved, with no page to show) goes, and the screen keeps the theme it had.
TEST_F(PageWithEditorTest, ACancelledNewThemeLeavesTheScreensThemeAsItWas) {
    writeTextTheme("Forest");
    page->model()->toggle("Forest", true, false);
    ASSERT_EQ(display()->allThemeNames(), QStringList{"Forest"});

    page->performAddButton(nullptr);
    ASSERT_TRUE(editor->editorView());
    const QString fresh = editor->activeThemeName();
    auto* name = editor->editorView()->findChild<QLineEdit*>("themeName");
    name->selectAll();
    QTest::keyClicks(name, "My Own");
    editor->editorView()->findChild<QPushButton*>("cancel")->click();
    EXPECT_EQ(editor->sheetWindow(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(package(fresh)));
    EXPECT_FALSE(QFileInfo::exists(package("My Own")));
    EXPECT_EQ(display()->allThemeNames(), QStringList{"Forest"});
    EXPECT_EQ(display()->themeName(), "Forest");
}

// Renaming a theme in the editor renames it in every break that shows it: here the page's break
// rotates through it, and another break has it alone. The name changes with the first save that
// moves the package (a preview's), and nothing points at the old name afterwards.
TEST_F(PageWithEditorTest, ARenamedThemeFollowsIntoTheBreaksThatShowIt) {
    writeTextTheme("Hand Text");
    writeTextTheme("Zen");
    page->model()->setUsage(Break::Display::Usage::order);
    page->model()->toggle("Hand Text", true, true);
    page->model()->toggle("Zen", true, true);
    if (display()->allThemeNames().contains("Icon")) page->model()->toggle("Icon", true, true);
    ASSERT_EQ(display()->allThemeNames(), (QStringList{"Hand Text", "Zen"}));
    auto micro = harness.addBreak("Micro");
    auto alone = std::make_shared<Break::Display>();
    alone->updateThemeNames({"Hand Text"});
    micro->setDisplays({alone});

    ThemeEditorView* view = editWithName("Hand Text", "Hand Paper");
    ASSERT_TRUE(view);
    view->findChild<QPushButton*>("preview")->click();
    EXPECT_EQ(renames, QStringList{"Hand Text -> Hand Paper"});
    EXPECT_EQ(display()->allThemeNames(), (QStringList{"Hand Paper", "Zen"}));
    EXPECT_EQ(alone->allThemeNames(), QStringList{"Hand Paper"});
    EXPECT_EQ(alone->themeName(), "Hand Paper");

    view->findChild<QPushButton*>("save")->click();
    EXPECT_EQ(editor->sheetWindow(), nullptr);
    EXPECT_EQ(renames, QStringList{"Hand Text -> Hand Paper"}) << "saving under the same name again renames nothing";
    EXPECT_EQ(display()->allThemeNames(), (QStringList{"Hand Paper", "Zen"}));
    EXPECT_EQ(display()->usage(), Break::Display::Usage::order);
    // Written for the next break.
    BreakManager stored(QUrl::fromLocalFile(harness.groupPath() + "/"), [] { return QStringList(); });
    stored.load();
    for (const auto& item : stored.breaks())
        for (const auto& shown : item->displays())
            EXPECT_FALSE(shown->allThemeNames().contains("Hand Text")) << item->info()->name().toStdString();
}

// The editor follows the preview it asked for as the break window reports it (the copy's phase),
// not the scheduler's state on a timer: "Preview started." stays while the break covers the form
// and a while after, then the line rests.
TEST_F(PageWithEditorTest, TheEditorFollowsItsPreviewAsItComesAndGoes) {
    writeTextTheme("Forest");
    page->openEditor("Forest");
    ThemeEditorView* view = editor->editorView();
    ASSERT_TRUE(view);
    auto* status = view->findChild<QLabel*>("status");
    view->findChild<QPushButton*>("preview")->click();
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(status->text(), "Preview started.");
    EXPECT_EQ(queue->pendingCount(), 0u);

    // Another preview (a theme row's) is not the editor's.
    page->model()->preview("Forest");
    ASSERT_EQ(started.size(), 2);
    started[1]->state()->setCurrentPhase(Break::State::Phase::started);
    started[1]->state()->setCurrentPhase(Break::State::Phase::pending);
    queue->advance(60);
    EXPECT_EQ(status->text(), "Preview started.");

    const auto& copy = started[0];
    copy->state()->setCurrentPhase(Break::State::Phase::started);
    queue->advance(60);
    EXPECT_EQ(status->text(), "Preview started.");
    copy->state()->setCurrentPhase(Break::State::Phase::finishing);
    queue->advance(ThemeEditorController::statusReadingSeconds - 0.5);
    EXPECT_EQ(status->text(), "Preview started.");
    queue->advance(0.5);
    EXPECT_EQ(status->text(), "Edit the theme metadata, then save or preview it.");
    copy->state()->setCurrentPhase(Break::State::Phase::pending);
    queue->advance(60);
    EXPECT_EQ(status->text(), "Edit the theme metadata, then save or preview it.");
}

}  // namespace
}  // namespace lumivex::testkit
