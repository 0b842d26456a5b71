// The boxes of several lines in the settings window and in the theme editor it opens: Tab and
// Shift+Tab move on from them as from any field; Ctrl+Tab types a tab where the box takes tabs,
// and nothing where it does not. What the box holds is what the break or the theme gets.
#include "model/break/BreakBridge.h"
#include "model/break/BreakInfo.h"
#include "settings-ui/BreakDetailController.h"
#include "settings-ui/NamePageController.h"
#include "settings-ui/tests/SettingsFixture.h"
#include "themes/editor/ThemeEditorView.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <ostream>

namespace lumivex {
namespace {

using testkit::SettingsFixture;

enum class Where { namePage, themeEditor };

struct TextBox {
    const char* name;
    Where where;
    const char* objectName;
    bool takesTabs;
};

const TextBox textBoxes[] = {
    {"NamePageComments", Where::namePage, "commentsTextView", true},
    {"ThemeEditorComments", Where::themeEditor, "comments", false},
    {"ThemeEditorTextItem", Where::themeEditor, "textItem", false},
};

void PrintTo(const TextBox& box, std::ostream* os) { *os << box.name; }

class TextBoxKeys : public ::testing::TestWithParam<TextBox> {};

ThemeEditorView* openEditorView() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* view = top->findChild<ThemeEditorView*>(); view && top->isVisible()) return view;
    return nullptr;
}

TEST_P(TextBoxKeys, tabMovesOnAndCtrlTabTypesATabOnlyWhereTheBoxTakesTabs) {
    const TextBox box = GetParam();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SettingsFixture f({QStringLiteral("Eye Rest")});
    auto& window = f.open();
    const auto item = f.bridge(QStringLiteral("Eye Rest"));
    f.sidebar().handleRowAction(QStringLiteral("select"), item->info()->identifier(), nullptr);
    f.settle();
    auto* pane = qobject_cast<BreakDetailController*>(window.detailContainer()->currentViewController());
    ASSERT_NE(pane, nullptr);

    // The Name page; or the editor of a new theme, opened by the Themes page's add button.
    ThemeEditorView* editor = nullptr;
    QWidget* keys = &window;
    if (box.where == Where::namePage) {
        pane->segment(0)->click();
        f.settle();
    } else {
        pane->segment(2)->click();
        f.settle();
        pane->addButton()->click();
        f.settle();
        editor = openEditorView();
        ASSERT_NE(editor, nullptr) << "no theme editor opened";
        if (QLatin1String(box.objectName) == QLatin1String("textItem")) {
            editor->setKind(ThemeKind::text);
            f.settle();
            if (!editor->findChild<QPlainTextEdit*>(QStringLiteral("textItem")))
                if (auto* add = editor->findChild<QAbstractButton*>(QStringLiteral("addText"))) add->click();
            f.settle();
        }
        keys = editor->window();
    }
    keys->activateWindow();
    QApplication::setActiveWindow(keys);
    QApplication::processEvents();
    QWidget* root = editor ? static_cast<QWidget*>(editor) : &window;
    auto* field = root->findChild<QPlainTextEdit*>(QLatin1String(box.objectName));
    ASSERT_NE(field, nullptr) << box.objectName;
    const auto held = [&] {
        if (!editor) return item->info()->comments();
        return QLatin1String(box.objectName) == QLatin1String("comments") ? editor->draft().comments : editor->draft().texts.value(0);
    };

    field->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    field->moveCursor(QTextCursor::End);
    QTest::keyClicks(field, QStringLiteral("Calm"));
    const QString typed = field->toPlainText();
    ASSERT_TRUE(typed.endsWith(QStringLiteral("Calm")));

    QTest::keyClick(field, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_NE(QApplication::focusWidget(), field) << "Tab stayed in the box";
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), field) << "Shift+Tab did not come back to the box";
    EXPECT_EQ(field->toPlainText(), typed) << "Tab was typed";

    field->setFocus(Qt::TabFocusReason);
    field->moveCursor(QTextCursor::End);
    QTest::keyClick(field, Qt::Key_Tab, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), field) << "Ctrl+Tab left the box";
    const QString expected = box.takesTabs ? typed + QLatin1Char('\t') : typed;
    EXPECT_EQ(field->toPlainText(), expected);
    EXPECT_EQ(held(), expected);

    if (editor) {
        if (auto* cancel = editor->findChild<QAbstractButton*>(QStringLiteral("cancel"))) cancel->click();
        f.settle();
    }
}

INSTANTIATE_TEST_SUITE_P(Boxes, TextBoxKeys, ::testing::ValuesIn(textBoxes),
                         [](const ::testing::TestParamInfo<TextBox>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumivex
