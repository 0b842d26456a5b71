// The keys of a shortcut field, in the Shortcuts pane and on a break's Name page: only a usable
// global shortcut is recorded; Escape gives up, Backspace and Delete clear, and a bare key is
// refused with the reason. A bare key stored by an earlier version is shown as not in use.
#include "core/ShortcutInfo.h"
#include "core/widgets/ZarvoContainerViewController.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakLocal.h"
#include "model/settings/SettingsBridge.h"
#include "model/settings/SettingsShortcuts.h"
#include "settings-ui/BreakDetailController.h"
#include "settings-ui/NamePageController.h"
#include "settings-ui/ShortcutRecorder.h"
#include "settings-ui/ShortcutsDetailController.h"
#include "settings-ui/tests/SettingsFixture.h"

#include <QAction>
#include <QLineEdit>
#include <QToolButton>

#include <functional>
#include <vector>
#include <QTest>

namespace lumivex {
namespace {

using testkit::SettingsFixture;

// Bits of the stored modifier flags, which are not Qt's modifiers. As the tables below show, Qt's
// Control is stored as commandFlag, Alt as optionFlag and Meta as controlFlag, so Ctrl+Alt is
// stored as 1048576 + 524288 = 1572864.
constexpr qint64 shiftFlag = 1 << 17, controlFlag = 1 << 18, optionFlag = 1 << 19, commandFlag = 1 << 20;
// Stored key codes are numbers of their own, not Qt::Key values: here P is 35, and the tables
// below use 31 for O and 53 for Escape.
constexpr qint64 keyP = 35;

// One shortcut field as the user meets it: the recorder, the stored value it edits and the note
// that says why a key was not taken.
struct ShortcutField {
    // Stays null when the pane or page was not found. Each test asserts on it before touching the
    // other members, which are null then too.
    ShortcutRecorder* recorder = nullptr;
    std::shared_ptr<ShortcutInfoBridge> stored;
    QLabel* note = nullptr;
    QString text() const { return recorder->findChild<QLineEdit*>()->text(); }
};

// Reaches the field as a user would, by choosing the pane in the sidebar, and then finds the cell
// by its prompt text. If that prompt is reworded, the result is an empty field and the callers'
// ASSERT stops the test.
ShortcutField pauseFieldOf(SettingsFixture& f) {
    f.sidebar().handleRowAction(QStringLiteral("select"), ShortcutsDetailController::identifier(), nullptr);
    f.settle();
    auto* pane = qobject_cast<ShortcutsDetailController*>(f.open().detailContainer()->currentViewController());
    if (!pane) return {};
    for (ShortcutsCellView* cell : pane->cells())
        if (cell->promptLabel()->text() == QStringLiteral("Pause All Indefinitely:"))
            return {cell->shortcutView(), f.h.scheduler->settings()->shortcuts()->pauseIndefinitely(), cell->noteLabel()};
    return {};
}

// The page to show is stored before the break is selected, so that the break's pane opens on its
// Name page. The name has to be one given to the fixture, because the bridge is used without a
// null check.
ShortcutField startFieldOf(SettingsFixture& f, const QString& name) {
    f.defaults->setObject(NamePageController::identifier(), BreakDetailController::breakPageKey);
    const auto b = f.bridge(name);
    f.sidebar().handleRowAction(QStringLiteral("select"), b->info()->identifier(), nullptr);
    f.settle();
    auto* pane = qobject_cast<BreakDetailController*>(f.open().detailContainer()->currentViewController());
    auto* page = pane ? qobject_cast<NamePageController*>(pane->pageController()) : nullptr;
    if (!page) return {};
    return {page->startShortcutView(), b->local()->startShortcut(), page->startShortcutNote()};
}

using FieldOf = ShortcutField (*)(SettingsFixture&);
// Fixes the break's name so that the function fits FieldOf, which takes the fixture alone. That
// lets one table of cases run over both fields.
ShortcutField startFieldOfNormal(SettingsFixture& f) { return startFieldOf(f, QStringLiteral("Normal")); }

TEST(ShortcutFields, escapeKeepsBackspaceAndDeleteClearAndABareKeyIsRefused) {
    const qint64 ctrlAlt = commandFlag | optionFlag;
    // Escape and a refused key both leave Ctrl+Alt+P stored; the note alone tells them apart.
    // Shift does not make a key usable, so Shift+Escape is refused instead of giving up. With
    // Ctrl, Backspace is a chord like another (51 with commandFlag), and F5 is taken with no
    // modifier at all.
    const struct {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        qint64 keyCode, flags;  // stored afterwards
        bool refused;
    } cases[] = {
        {"Escape", Qt::Key_Escape, Qt::NoModifier, keyP, ctrlAlt, false},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, 0, 0, false},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, 0, 0, false},
        {"a letter", Qt::Key_A, Qt::NoModifier, keyP, ctrlAlt, true},
        {"Shift and a letter", Qt::Key_A, Qt::ShiftModifier, keyP, ctrlAlt, true},
        {"Shift+Escape", Qt::Key_Escape, Qt::ShiftModifier, keyP, ctrlAlt, true},
        {"Space", Qt::Key_Space, Qt::NoModifier, keyP, ctrlAlt, true},
        {"a function key alone", Qt::Key_F5, Qt::NoModifier, 96, 0, false},
        {"Ctrl+Backspace", Qt::Key_Backspace, Qt::ControlModifier, 51, commandFlag, false},
        {"Super+Escape", Qt::Key_Escape, Qt::MetaModifier, 53, controlFlag, false},
        {"Ctrl+Shift+O", Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier, 31, commandFlag | shiftFlag, false},
    };
    // Each field gets its own fixture, so the stored values and recorded calls of the first cannot
    // affect the second.
    for (const FieldOf fieldOf : {FieldOf(pauseFieldOf), FieldOf(startFieldOfNormal)}) {
        SettingsFixture f({QStringLiteral("Normal")});
        const ShortcutField field = fieldOf(f);
        ASSERT_NE(field.recorder, nullptr);
        const std::string where = field.recorder->objectName() == QStringLiteral("startShortcutView")
                                      ? "Start shortcut: "
                                      : "Pause All Indefinitely: ";
        // Takes the focus out of play: QTest sends the keys straight to the recorder, so this test
        // covers key handling without what happens on entering or leaving the field.
        QApplication::setActiveWindow(nullptr);
        for (const auto& c : cases) {
            const std::string what = where + c.what;
            // Every case starts again from Ctrl+Alt+P. The stored value and the recorder's display
            // are both set, and the note is hidden, or a refusal in one case would still be
            // showing in the next.
            field.stored->setKeyCode(keyP);
            field.stored->setModifierFlags(ctrlAlt);
            field.recorder->showStored(keyP, ctrlAlt);
            field.note->hide();
            const QString shown = field.text();
            // Taken after the stored value was reset, so that any rebuild the reset itself causes
            // is not counted against the key.
            const auto rebuilt = f.host->count(QStringLiteral("rebuildFileMenu"));

            QTest::keyClick(field.recorder, c.key, c.modifiers);
            QApplication::processEvents();

            EXPECT_EQ(field.stored->keyCode(), c.keyCode) << what;
            EXPECT_EQ(field.stored->modifierFlags(), c.flags) << what;
            // Derived from the table, so no case has to state it: Backspace leaves 0 and 0, which
            // differs from 35 and expects one rebuild; a lone letter leaves 35 with Ctrl+Alt and
            // expects none.
            const bool changed = c.keyCode != keyP || c.flags != ctrlAlt;
            // A change is put to use (menus and grabs) at once; no change touches nothing.
            EXPECT_EQ(f.host->count(QStringLiteral("rebuildFileMenu")) - rebuilt, changed ? 1 : 0) << what;
            EXPECT_EQ(field.text(), changed ? ShortcutRecorder::storedText(c.keyCode, c.flags) : shown) << what;
            // isHidden() asks whether the note itself was hidden and, unlike isVisible(), does not
            // depend on its parents being on screen.
            EXPECT_EQ(!field.note->isHidden(), c.refused) << what;
            if (c.refused) {
                EXPECT_TRUE(field.note->text().contains(QStringLiteral("alone is not taken")))
                    << what << ": " << field.note->text().toStdString();
            }
        }
    }
}

// Escape stored with no modifier by an earlier version: read and kept as it is (nothing written by
// showing it), shown as not in use; Backspace clears it, and a usable chord replaces it.
TEST(ShortcutFields, aBareKeyOfAnEarlierVersionIsShownAsNotInUseAndKept) {
    for (const FieldOf fieldOf : {FieldOf(pauseFieldOf), FieldOf(startFieldOfNormal)}) {
        SettingsFixture f({QStringLiteral("Normal")});
        // Code 53 is put into both stored values before the field is opened, with no modifier
        // flags set, so that opening the page is the step under test.
        f.h.scheduler->settings()->shortcuts()->pauseIndefinitely()->setKeyCode(53);
        f.bridge(QStringLiteral("Normal"))->local()->startShortcut()->setKeyCode(53);
        const ShortcutField field = fieldOf(f);
        ASSERT_NE(field.recorder, nullptr);
        EXPECT_EQ(field.text(), QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText) + QStringLiteral(" (not in use)"));
        // The text is for the reader only: the recorder holds no key sequence while it shows a key
        // that is not in use.
        EXPECT_TRUE(field.recorder->keySequence().isEmpty());
        EXPECT_EQ(field.stored->keyCode(), 53);
        EXPECT_EQ(f.host->count(QStringLiteral("rebuildFileMenu")), 0);
        // The pause shortcut belongs to the settings and the start shortcut to the break, so a
        // write from either field would show in one of the two counts.
        EXPECT_EQ(f.host->count(QStringLiteral("saveSettings")) + f.host->count(QStringLiteral("saveBreak Normal")), 0);

        QApplication::setActiveWindow(nullptr);
        QTest::keyClick(field.recorder, Qt::Key_O, Qt::ControlModifier | Qt::AltModifier);
        QApplication::processEvents();
        EXPECT_EQ(field.stored->keyCode(), 31);
        EXPECT_EQ(f.host->count(QStringLiteral("rebuildFileMenu")), 1) << "recorded once, not cleared first";
        // Clearing gives an empty text, without the "not in use" ending.
        QTest::keyClick(field.recorder, Qt::Key_Backspace);
        EXPECT_TRUE(field.stored->isEmpty());
        EXPECT_EQ(field.text(), QString());
    }
}

// What the user does in a field holding Ctrl+Alt+N (or a bare key of an earlier version) against
// what is stored afterwards and what the field shows once left: only a usable chord recorded or a
// clearing changes the stored value. A chord the settings have no code for is refused with a note.
TEST(ShortcutFields, onlyARecordedChordOrAClearingChangesWhatIsStored) {
    const qint64 ctrlAlt = commandFlag | optionFlag;
    constexpr qint64 keyN = 45, keyS = 1;
    using Step = std::function<void(ShortcutRecorder* field, QWidget* elsewhere)>;
    const auto click = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) -> Step {
        // Captured by copy, because the parameters are gone by the time the case runs the step.
        return [=](ShortcutRecorder* field, QWidget*) { QTest::keyClick(field, key, modifiers); };
    };
    // A modifier pressed and let go alone, as a keyboard sends it (the modifier's own flag set on
    // the press, gone on the release).
    const auto alone = [](Qt::Key key, Qt::KeyboardModifier modifier) -> Step {
        return [=](ShortcutRecorder* field, QWidget*) {
            QTest::keyPress(field, key, modifier);
            QTest::keyRelease(field, key, Qt::NoModifier);
        };
    };
    // Ctrl+Pause on X11: a key Qt has no name for (the Break keysym).
    const Step ctrlPause = [](ShortcutRecorder* field, QWidget*) {
        QTest::keyPress(field, Qt::Key_Control, Qt::ControlModifier);
        // The key is 0, so the native scan code, key and modifiers are all that identify it.
        // QTest's key functions take no native values, which is why the events are built by hand.
        // sendEvent() delivers at once and does not take ownership, so they can live on the stack.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::ControlModifier, 127, 0xff6b, 0x4);
        QApplication::sendEvent(field, &press);
        // The field must not be left showing the modifiers of the refused key.
        EXPECT_FALSE(field->findChild<QLineEdit*>()->text().endsWith(QLatin1Char('+')))
            << field->findChild<QLineEdit*>()->text().toStdString();
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::ControlModifier, 127, 0xff6b, 0x4);
        QApplication::sendEvent(field, &release);
        QTest::keyRelease(field, Qt::Key_Control, Qt::NoModifier);
    };
    const Step clickIn = [](ShortcutRecorder* field, QWidget*) { field->setFocus(Qt::MouseFocusReason); };
    const Step clickElsewhere = [](ShortcutRecorder*, QWidget* elsewhere) { elsewhere->setFocus(Qt::MouseFocusReason); };
    // Found by the object name Qt gives the clear action inside QLineEdit. Should that name
    // change, the step reports a failure instead of quietly clicking nothing.
    const Step clearButton = [](ShortcutRecorder* field, QWidget*) {
        // The line's button of its clear action.
        for (QToolButton* button : field->findChild<QLineEdit*>()->findChildren<QToolButton*>())
            if (button->defaultAction() && button->defaultAction()->objectName() == QStringLiteral("_q_qlineeditclearaction"))
                return QTest::mouseClick(button, Qt::LeftButton);
        ADD_FAILURE() << "no clear button";
    };
    // A null note means the note has to be hidden at the end, not merely unchecked. In
    // "Ctrl+Pause, then Ctrl+Alt+P" the first key brings up the refusal, so recording 35
    // afterwards has to take it away again. Shift+Tab is sent as Key_Backtab, the key Qt reports
    // for it.
    const struct {
        const char* what;
        qint64 keyCode, flags;  // stored before
        std::vector<Step> steps;
        qint64 keyCodeAfter, flagsAfter;
        const char* note;  // part of the note shown, or none
    } cases[] = {
        {"Ctrl+Insert", keyN, ctrlAlt, {click(Qt::Key_Insert, Qt::ControlModifier), clickElsewhere}, keyN, ctrlAlt, "cannot be kept"},
        {"Ctrl+Print", keyN, ctrlAlt, {click(Qt::Key_Print, Qt::ControlModifier), clickElsewhere}, keyN, ctrlAlt, "cannot be kept"},
        {"Ctrl+Menu", keyN, ctrlAlt, {click(Qt::Key_Menu, Qt::ControlModifier), clickElsewhere}, keyN, ctrlAlt, "cannot be kept"},
        {"Ctrl+Alt+KP_Enter", keyN, ctrlAlt,
         {click(Qt::Key_Enter, Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier), clickElsewhere}, keyN, ctrlAlt,
         "cannot be kept"},
        {"F16", keyN, ctrlAlt, {click(Qt::Key_F16), clickElsewhere}, keyN, ctrlAlt, "cannot be kept"},
        {"F20", keyN, ctrlAlt, {click(Qt::Key_F20), clickElsewhere}, keyN, ctrlAlt, "cannot be kept"},
        {"Ctrl+Pause", keyN, ctrlAlt, {ctrlPause, clickElsewhere}, keyN, ctrlAlt, "cannot be kept"},
        {"Ctrl+Pause, then Ctrl+Alt+P", keyN, ctrlAlt, {ctrlPause, click(Qt::Key_P, Qt::ControlModifier | Qt::AltModifier)},
         35, ctrlAlt, nullptr},
        {"Ctrl alone, then a click elsewhere", keyN, ctrlAlt, {alone(Qt::Key_Control, Qt::ControlModifier), clickElsewhere},
         keyN, ctrlAlt, nullptr},
        {"Alt alone, then Shift+Tab", keyN, ctrlAlt, {alone(Qt::Key_Alt, Qt::AltModifier), click(Qt::Key_Backtab, Qt::ShiftModifier)},
         keyN, ctrlAlt, nullptr},
        {"Super alone, then Tab", keyN, ctrlAlt, {alone(Qt::Key_Super_L, Qt::MetaModifier), click(Qt::Key_Tab)}, keyN, ctrlAlt,
         nullptr},
        {"Shift alone, then a click elsewhere", keyN, ctrlAlt, {alone(Qt::Key_Shift, Qt::ShiftModifier), clickElsewhere}, keyN,
         ctrlAlt, nullptr},
        {"Tab", keyN, ctrlAlt, {click(Qt::Key_Tab)}, keyN, ctrlAlt, nullptr},
        {"Shift+Tab", keyN, ctrlAlt, {click(Qt::Key_Backtab, Qt::ShiftModifier)}, keyN, ctrlAlt, nullptr},
        {"a click in and out", keyN, ctrlAlt, {clickElsewhere}, keyN, ctrlAlt, nullptr},
        {"a click in and out of \"S (not in use)\"", keyS, 0, {clickElsewhere}, keyS, 0, nullptr},
        {"Ctrl alone in \"S (not in use)\", then Shift+Tab", keyS, 0,
         {alone(Qt::Key_Control, Qt::ControlModifier), click(Qt::Key_Backtab, Qt::ShiftModifier)}, keyS, 0, nullptr},
        {"the clear button, then a click elsewhere", keyN, ctrlAlt, {clearButton, clickElsewhere}, 0, 0, nullptr},
        {"the clear button on \"S (not in use)\", then Tab", keyS, 0, {clearButton, click(Qt::Key_Tab)}, 0, 0, nullptr},
        {"Escape", keyN, ctrlAlt, {click(Qt::Key_Escape)}, keyN, ctrlAlt, nullptr},
        {"Backspace", keyN, ctrlAlt, {click(Qt::Key_Backspace)}, 0, 0, nullptr},
        {"Delete", keyN, ctrlAlt, {click(Qt::Key_Delete)}, 0, 0, nullptr},
        {"a letter", keyN, ctrlAlt, {click(Qt::Key_A), clickElsewhere}, keyN, ctrlAlt, "alone is not taken"},
        {"Ctrl+Alt+P", keyN, ctrlAlt, {click(Qt::Key_P, Qt::ControlModifier | Qt::AltModifier)}, 35, ctrlAlt, nullptr},
    };
    for (const FieldOf fieldOf : {FieldOf(pauseFieldOf), FieldOf(startFieldOfNormal)}) {
        SettingsFixture f({QStringLiteral("Normal")});
        const ShortcutField field = fieldOf(f);
        ASSERT_NE(field.recorder, nullptr);
        QWidget* window = field.recorder->window();
        window->activateWindow();
        // Unlike the first test, this one depends on focus events. Qt gives a widget the focus
        // only in the active window, so the window is made active explicitly.
        QApplication::setActiveWindow(window);
        // Somewhere else to click: the next control that takes the focus.
        QWidget* elsewhere = field.recorder->nextInFocusChain();
        // Looks for the ClickFocus bit, so a StrongFocus control qualifies and a TabFocus one does
        // not. The focus chain is a ring: coming back to the recorder means there is no such
        // control, and the ASSERT below reports it.
        while (elsewhere != field.recorder && (elsewhere->focusPolicy() & Qt::ClickFocus) != Qt::ClickFocus)
            elsewhere = elsewhere->nextInFocusChain();
        ASSERT_NE(elsewhere, field.recorder);
        const std::string where = field.recorder->objectName() == QStringLiteral("startShortcutView")
                                      ? "Start shortcut: "
                                      : "Pause All Indefinitely: ";
        for (const auto& c : cases) {
            const std::string what = where + c.what;
            field.stored->setKeyCode(c.keyCode);
            field.stored->setModifierFlags(c.flags);
            field.recorder->showStored(c.keyCode, c.flags);
            field.note->hide();
            // The focus is moved away first, because giving it to a widget that already has it
            // sends no focus event, and the field would not be entered anew.
            elsewhere->setFocus(Qt::OtherFocusReason);
            clickIn(field.recorder, elsewhere);
            QApplication::processEvents();
            // Without the focus the steps that leave the field would prove nothing, so the test
            // stops here.
            ASSERT_EQ(QApplication::focusWidget(), field.recorder) << what;

            for (const Step& step : c.steps) {
                step(field.recorder, elsewhere);
                QApplication::processEvents();
            }
            // Whatever the steps left, the field is left now.
            if (field.recorder->hasFocus()) elsewhere->setFocus(Qt::MouseFocusReason);
            QApplication::processEvents();

            EXPECT_EQ(field.stored->keyCode(), c.keyCodeAfter) << what;
            EXPECT_EQ(field.stored->modifierFlags(), c.flagsAfter) << what;
            // Read after the field was left, when a half-typed chord must have given way to the
            // stored value. For code 1 without flags that is the "S (not in use)" text again.
            EXPECT_EQ(field.text(), ShortcutRecorder::storedText(c.keyCodeAfter, c.flagsAfter)) << what;
            EXPECT_EQ(!field.note->isHidden(), c.note != nullptr) << what << ": " << field.note->text().toStdString();
            if (c.note) {
                EXPECT_TRUE(field.note->text().contains(QLatin1String(c.note))) << what << ": " << field.note->text().toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace lumivex
