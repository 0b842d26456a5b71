// The Edit menu's commands on text go to the text field with the focus, whatever kind of field it
// is; only outside a text field do Undo, Redo and Delete reach the window's own changes. And a
// one-line field undoes its separate edits one at a time.
#include "settings-ui/base/EditSessions.h"
#include "settings-ui/base/FieldCommands.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lumivex::field_commands_test {

using C = FieldCommand;

// A window with one widget, shown, active and holding the focus in it.
struct Window {
    QWidget window;
    QWidget* widget = nullptr;

    explicit Window(QWidget* child) : widget(child) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(child);
        // Somewhere else for the focus to go.
        layout->addWidget(new QLineEdit(QStringLiteral("elsewhere"), &window));
        window.show();
        QApplication::setActiveWindow(&window);
        child->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }
    QWidget* focus() const { return QApplication::focusWidget(); }
};

TEST(FieldCommands, theSelectorsOfTheEditMenu) {
    EXPECT_EQ(fieldCommandForSelector(QStringLiteral("undo:")), C::undo);
    EXPECT_EQ(fieldCommandForSelector(QStringLiteral("redo:")), C::redo);
    EXPECT_EQ(fieldCommandForSelector(QStringLiteral("cut:")), C::cut);
    EXPECT_EQ(fieldCommandForSelector(QStringLiteral("copy:")), C::copy);
    EXPECT_EQ(fieldCommandForSelector(QStringLiteral("paste:")), C::paste);
    EXPECT_EQ(fieldCommandForSelector(QStringLiteral("delete:")), C::deleteSelection);
    EXPECT_EQ(fieldCommandForSelector(QStringLiteral("selectAll:")), C::selectAll);
    EXPECT_EQ(fieldCommandForSelector(QStringLiteral("addBreak:")), std::nullopt);
}

// Every kind of field, the focus in it with part of its text selected: Delete deletes that part
// (as the Delete key does there) and the command never goes on to the window; outside a text
// field there is no field to take it.
TEST(FieldCommands, deleteActsOnTheFieldWithTheFocusOfEveryKind) {
    const struct Case {
        const char* kind;
        std::function<QWidget*()> make;
        // Selects part of the field's text, with the focus in it.
        std::function<void(QWidget*)> select;
        std::function<QString(QWidget*)> text;
        // After Edit › Delete; empty for a widget that is no text field.
        QString deleted;
    } cases[] = {
        {"line",
         [] { return new QLineEdit(QStringLiteral("Normal")); },
         [](QWidget* w) { static_cast<QLineEdit*>(w)->setSelection(0, 3); },
         [](QWidget* w) { return static_cast<QLineEdit*>(w)->text(); }, QStringLiteral("mal")},
        {"number",
         [] {
             auto* spin = new QSpinBox;
             spin->setRange(0, 999);
             spin->setValue(205);
             return spin;
         },
         [](QWidget* w) { w->findChild<QLineEdit*>()->setSelection(1, 1); },
         [](QWidget* w) { return w->findChild<QLineEdit*>()->text(); }, QStringLiteral("25")},
        {"date and time",
         [] {
             auto* edit = new QDateTimeEdit(QDateTime(QDate(2026, 12, 18), QTime(9, 1), Qt::UTC));
             edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
             return edit;
         },
         [](QWidget* w) { static_cast<QDateTimeEdit*>(w)->setSelectedSection(QDateTimeEdit::HourSection); },
         [](QWidget* w) { return w->findChild<QLineEdit*>()->text(); }, QString()},
        {"time",
         [] {
             auto* edit = new QTimeEdit(QTime(9, 1));
             edit->setDisplayFormat(QStringLiteral("HH:mm"));
             return edit;
         },
         [](QWidget* w) { static_cast<QTimeEdit*>(w)->setSelectedSection(QDateTimeEdit::MinuteSection); },
         [](QWidget* w) { return w->findChild<QLineEdit*>()->text(); }, QString()},
        {"text box",
         [] { return new QPlainTextEdit(QStringLiteral("sit back")); },
         [](QWidget* w) {
             auto* box = static_cast<QPlainTextEdit*>(w);
             QTextCursor cursor = box->textCursor();
             cursor.setPosition(0);
             cursor.setPosition(4, QTextCursor::KeepAnchor);
             box->setTextCursor(cursor);
         },
         [](QWidget* w) { return static_cast<QPlainTextEdit*>(w)->toPlainText(); }, QStringLiteral("back")},
        {"rich text box",
         [] { return new QTextEdit(QStringLiteral("look away")); },
         [](QWidget* w) {
             auto* box = static_cast<QTextEdit*>(w);
             QTextCursor cursor = box->textCursor();
             cursor.setPosition(4);
             cursor.setPosition(9, QTextCursor::KeepAnchor);
             box->setTextCursor(cursor);
         },
         [](QWidget* w) { return static_cast<QTextEdit*>(w)->toPlainText(); }, QStringLiteral("look")},
        {"editable pop-up",
         [] {
             auto* combo = new QComboBox;
             combo->setEditable(true);
             combo->setEditText(QStringLiteral("Stretch"));
             return combo;
         },
         [](QWidget* w) { static_cast<QComboBox*>(w)->lineEdit()->setSelection(0, 2); },
         [](QWidget* w) { return static_cast<QComboBox*>(w)->currentText(); }, QStringLiteral("retch")},
        {"shortcut",
         [] { return new QKeySequenceEdit(QKeySequence(QStringLiteral("Ctrl+Alt+N"))); }, [](QWidget*) {},
         [](QWidget* w) { return static_cast<QKeySequenceEdit*>(w)->keySequence().toString(); }, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Window w(c.make());
        c.select(w.widget);
        const QString before = c.text(w.widget);
        ASSERT_EQ(textFieldOf(w.focus()), w.widget);
        EXPECT_EQ(fieldCanPerform(w.focus(), C::deleteSelection), true);
        EXPECT_TRUE(performInField(w.focus(), C::deleteSelection));
        const QString after = c.text(w.widget);
        // A date field clears the section and a shortcut field its shortcut: something went.
        if (c.deleted.isEmpty()) EXPECT_NE(after, before);
        else EXPECT_EQ(after, c.deleted);
    }
    // No text field: the window's own Delete, Undo and Redo apply, and nothing else has text here.
    for (QWidget* other : {static_cast<QWidget*>(new QCheckBox(QStringLiteral("Tick"))),
                           static_cast<QWidget*>(new QTreeWidget), static_cast<QWidget*>(new QComboBox)}) {
        SCOPED_TRACE(other->metaObject()->className());
        Window w(other);
        EXPECT_EQ(textFieldOf(w.focus()), nullptr);
        for (const C command : {C::undo, C::redo, C::deleteSelection, C::cut, C::selectAll}) {
            EXPECT_EQ(fieldCanPerform(w.focus(), command), std::nullopt);
            EXPECT_FALSE(performInField(w.focus(), command));
        }
    }
    EXPECT_FALSE(performInField(nullptr, C::undo));
}

// Undo in a field undoes its typing, and with nothing typed it has nothing to undo: it never goes
// on to the window. Cut, Copy, Paste and Select All act on the field's text.
TEST(FieldCommands, undoAndTheClipboardActOnTheField) {
    for (const bool spin : {false, true}) {
        SCOPED_TRACE(spin ? "number" : "line");
        QWidget* made = spin ? static_cast<QWidget*>(new QSpinBox) : new QLineEdit;
        if (spin) static_cast<QSpinBox*>(made)->setRange(0, 9999);
        Window w(made);
        QLineEdit* line = spin ? made->findChild<QLineEdit*>() : static_cast<QLineEdit*>(made);
        line->selectAll();
        EXPECT_EQ(fieldCanPerform(w.focus(), C::undo), false);
        QTest::keyClicks(w.focus(), QStringLiteral("20"));
        ASSERT_EQ(line->text(), QStringLiteral("20"));
        EXPECT_EQ(fieldCanPerform(w.focus(), C::undo), true);
        EXPECT_TRUE(performInField(w.focus(), C::undo));
        EXPECT_NE(line->text(), QStringLiteral("20"));
        EXPECT_EQ(fieldCanPerform(w.focus(), C::redo), true);
        EXPECT_TRUE(performInField(w.focus(), C::redo));
        EXPECT_EQ(line->text(), QStringLiteral("20"));

        EXPECT_TRUE(performInField(w.focus(), C::selectAll));
        EXPECT_EQ(line->selectedText(), QStringLiteral("20"));
        EXPECT_TRUE(performInField(w.focus(), C::copy));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("20"));
        line->setCursorPosition(1);
        EXPECT_TRUE(performInField(w.focus(), C::paste));
        EXPECT_EQ(line->text(), QStringLiteral("2200"));
        EXPECT_TRUE(performInField(w.focus(), C::selectAll));
        EXPECT_TRUE(performInField(w.focus(), C::cut));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("2200"));
        EXPECT_TRUE(line->text().isEmpty());
    }
}

// A field of its own kind answers for itself through its handler, the focus on one of its parts.
TEST(FieldCommands, aFieldWithAHandlerAnswersForItsParts) {
    class Handler final : public FieldCommandHandler {
    public:
        using FieldCommandHandler::FieldCommandHandler;
        std::optional<bool> canPerform(FieldCommand command) const override {
            return command == C::undo ? std::optional<bool>(typed) : std::nullopt;
        }
        bool perform(FieldCommand command) override {
            if (command != C::undo) return false;
            typed = false;
            return true;
        }
        bool typed = true;
    };
    auto* field = new QWidget;
    auto* cell = new QWidget(field);
    cell->setFocusPolicy(Qt::StrongFocus);
    auto* handler = new Handler(field);
    Window w(field);
    cell->setFocus();
    ASSERT_EQ(w.focus(), cell);
    EXPECT_EQ(textFieldOf(cell), field);
    EXPECT_EQ(fieldCanPerform(cell, C::undo), true);
    EXPECT_EQ(fieldCanPerform(cell, C::cut), false);
    EXPECT_TRUE(performInField(cell, C::undo));
    EXPECT_FALSE(handler->typed);
    EXPECT_EQ(fieldCanPerform(cell, C::undo), false);
    // Nothing to act on, and still the field's: the window's Undo is not reached.
    EXPECT_TRUE(performInField(cell, C::undo));
}

// "Rest" Tab, "RestA" Tab, "RestAB": three edits, undone one at a time by Ctrl+Z in the field and
// by the Edit menu's Undo, and redone the same way; each step is handed on as the user's edit.
TEST(EditSessions, separateEditsOfAFieldUndoOneAtATime) {
    for (const bool byMenu : {false, true}) {
        SCOPED_TRACE(byMenu ? "Edit menu" : "Ctrl+Z");
        auto* field = new QLineEdit(QStringLiteral("Normal"));
        QStringList handed;
        new EditSessions(field, [&] { handed.append(field->text()); });
        Window w(field);
        const auto undo = [&] {
            if (byMenu) performInField(w.focus(), C::undo);
            else QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        };
        const auto redo = [&] {
            if (byMenu) performInField(w.focus(), C::redo);
            else QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        };
        const auto typeAndLeave = [&](const QString& keys, bool whole) {
            field->setFocus(Qt::TabFocusReason);
            if (whole) field->selectAll();
            else field->end(false);
            QTest::keyClicks(field, keys);
            QTest::keyClick(field, Qt::Key_Tab);
            ASSERT_NE(QApplication::focusWidget(), field);
        };
        typeAndLeave(QStringLiteral("Rest"), true);
        typeAndLeave(QStringLiteral("A"), false);
        field->setFocus(Qt::TabFocusReason);
        field->end(false);
        QTest::keyClicks(field, QStringLiteral("B"));
        ASSERT_EQ(field->text(), QStringLiteral("RestAB"));

        undo();
        EXPECT_EQ(field->text(), QStringLiteral("RestA"));
        undo();
        EXPECT_EQ(field->text(), QStringLiteral("Rest"));
        undo();
        EXPECT_EQ(field->text(), QStringLiteral("Normal"));
        EXPECT_EQ(fieldCanPerform(w.focus(), C::undo), false);
        undo();
        EXPECT_EQ(field->text(), QStringLiteral("Normal"));
        redo();
        redo();
        EXPECT_EQ(field->text(), QStringLiteral("RestA"));
        EXPECT_EQ(handed, (QStringList{QStringLiteral("RestA"), QStringLiteral("Rest"), QStringLiteral("Normal"),
                                       QStringLiteral("Rest"), QStringLiteral("RestA")}));
        // A new edit after an undo: what was undone is gone.
        QTest::keyClicks(field, QStringLiteral("Z"));
        EXPECT_EQ(fieldCanPerform(w.focus(), C::redo), false);
        undo();
        EXPECT_EQ(field->text(), QStringLiteral("RestA"));
    }
}

}  // namespace lumivex::field_commands_test
