#include "model/break/BreakBridge.h"
#include "settings-ui/base/SettingsContext.h"
#include "themes/editor/ThemeEditorView.h"
#include "themes/editor/tests/EditorFixture.h"
#include "themes/page/ThemesPageController.h"
#include "themes/page/tests/ThemesPageFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace lumivex::testkit {
namespace {

// A break's Themes page with the real editor, both on the settings window's notification centre.
class PageWithEditorTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        context = SettingsContext::make(nullptr, queue, clock, defaults, center);
        page = std::make_unique<ThemesPageController>(context, ThemesPageServices{nullptr, pageState.library,
                                                                                  pageState.screens, editor});
        page->setBreakItem(bridge);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(page->view());
        window.resize(900, 700);
        window.show();
        QApplication::processEvents();
    }

    ThemesPageFixture pageState;
    std::shared_ptr<BreakBridge> bridge = std::make_shared<BreakBridge>(pageState.breakItem);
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

}  // namespace
}  // namespace lumivex::testkit
