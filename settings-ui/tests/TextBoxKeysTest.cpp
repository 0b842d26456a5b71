// The boxes of several lines in the settings window and in the theme editor it opens: Tab and
// Shift+Tab move on from them as from any field; Ctrl+Tab types a tab where the box takes tabs,
// and nothing where it does not. What the box holds is what the break or the theme gets, and what
// a copy of it gives, however long.
#include "model/break/BreakBridge.h"
#include "model/break/BreakInfo.h"
#include "settings-ui/BreakDetailController.h"
#include "settings-ui/NamePageController.h"
#include "settings-ui/base/LongTextEdit.h"
#include "settings-ui/tests/SettingsFixture.h"
#include "themes/editor/ThemeEditorView.h"

#include <QClipboard>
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

// The box of `box` in an opened window, with what it holds as the break or the theme gets it.
struct OpenedBox {
    explicit OpenedBox(const TextBox& box) : f({QStringLiteral("Eye Rest")}) {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto& window = f.open();
        item = f.bridge(QStringLiteral("Eye Rest"));
        f.sidebar().handleRowAction(QStringLiteral("select"), item->info()->identifier(), nullptr);
        f.settle();
        auto* pane = qobject_cast<BreakDetailController*>(window.detailContainer()->currentViewController());
        if (!pane) return;

        // The Name page; or the editor of a new theme, opened by the Themes page's add button.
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
            if (!editor) return;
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
        field = root->findChild<QPlainTextEdit*>(QLatin1String(box.objectName));
        comments = QLatin1String(box.objectName) == QLatin1String("comments");
    }
    ~OpenedBox() {
        if (editor)
            if (auto* cancel = editor->findChild<QAbstractButton*>(QStringLiteral("cancel"))) {
                cancel->click();
                f.settle();
            }
    }
    QString held() const {
        if (!editor) return item->info()->comments();
        return comments ? editor->draft().comments : editor->draft().texts.value(0);
    }

    SettingsFixture f;
    std::shared_ptr<BreakBridge> item;
    ThemeEditorView* editor = nullptr;
    QPlainTextEdit* field = nullptr;
    bool comments = false;
};

TEST_P(TextBoxKeys, tabMovesOnAndCtrlTabTypesATabOnlyWhereTheBoxTakesTabs) {
    const TextBox box = GetParam();
    OpenedBox opened(box);
    ASSERT_NE(opened.field, nullptr) << box.objectName;
    QPlainTextEdit* field = opened.field;
    const auto held = [&] { return opened.held(); };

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
}

// A paragraph longer than the Name page's box holds in one piece, pasted: Ctrl+A, Ctrl+C copies it
// as it is held; the arrows and Ctrl+Backspace at the end of its first piece work as on any text.
TEST_P(TextBoxKeys, aLongParagraphIsCopiedAndEditedAsItIsHeld) {
    const TextBox box = GetParam();
    OpenedBox opened(box);
    ASSERT_NE(opened.field, nullptr) << box.objectName;
    QPlainTextEdit* field = opened.field;
    QString text;
    while (text.size() < 2513) text += QStringLiteral("w%1 ").arg(text.size() / 6, 4, 10, QLatin1Char('0'));
    text.truncate(2513);
    field->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->setText(text);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(opened.held(), text);

    clipboard->clear();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), text) << "Ctrl+A, Ctrl+C";

    // Where the Name page's box ends its first piece; the same place of the text in the others.
    const qsizetype end = LongTextEdit::pieces(text).first().size();
    const auto placeAt = [&](qsizetype at) {
        QTextCursor cursor = field->textCursor();
        const auto* pieces = qobject_cast<LongTextEdit*>(field);
        cursor.setPosition(pieces ? pieces->documentPosition(at) : int(at));
        field->setTextCursor(cursor);
    };
    placeAt(end);
    QTest::keyClicks(field, QStringLiteral("A"));
    QTest::keyClick(field, Qt::Key_Right);
    QTest::keyClicks(field, QStringLiteral("B"));
    QString expected = QString(text).insert(end + 1, QLatin1Char('B')).insert(end, QLatin1Char('A'));
    EXPECT_EQ(opened.held(), expected) << "\"A\", Right, \"B\" at " << end;

    placeAt(end + 2);
    QTest::keyClick(field, Qt::Key_Backspace, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete, Qt::ControlModifier);
    const qsizetype wordStart = expected.lastIndexOf(QLatin1Char(' '), end - 1) + 1;
    // Ctrl+Delete takes the space after the word too.
    const qsizetype wordEnd = expected.indexOf(QLatin1Char(' '), end + 2) + 1;
    expected.remove(wordStart, wordEnd - wordStart);
    EXPECT_EQ(opened.held(), expected) << "Ctrl+Backspace, Ctrl+Delete at " << end + 2;
}

INSTANTIATE_TEST_SUITE_P(Boxes, TextBoxKeys, ::testing::ValuesIn(textBoxes),
                         [](const ::testing::TestParamInfo<TextBox>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumivex
