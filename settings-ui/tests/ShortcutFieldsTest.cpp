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

#include <QLineEdit>
#include <QTest>

namespace lumivex {
namespace {

using testkit::SettingsFixture;

constexpr qint64 shiftFlag = 1 << 17, controlFlag = 1 << 18, optionFlag = 1 << 19, commandFlag = 1 << 20;
constexpr qint64 keyP = 35;

// One shortcut field as the user meets it: the recorder, the stored value it edits and the note
// that says why a key was not taken.
struct ShortcutField {
    ShortcutRecorder* recorder = nullptr;
    std::shared_ptr<ShortcutInfoBridge> stored;
    QLabel* note = nullptr;
    QString text() const { return recorder->findChild<QLineEdit*>()->text(); }
};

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
ShortcutField startFieldOfNormal(SettingsFixture& f) { return startFieldOf(f, QStringLiteral("Normal")); }

TEST(ShortcutFields, escapeKeepsBackspaceAndDeleteClearAndABareKeyIsRefused) {
    const qint64 ctrlAlt = commandFlag | optionFlag;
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
    for (const FieldOf fieldOf : {FieldOf(pauseFieldOf), FieldOf(startFieldOfNormal)}) {
        SettingsFixture f({QStringLiteral("Normal")});
        const ShortcutField field = fieldOf(f);
        ASSERT_NE(field.recorder, nullptr);
        const std::string where = field.recorder->objectName() == QStringLiteral("startShortcutView")
                                      ? "Start shortcut: "
                                      : "Pause All Indefinitely: ";
        QApplication::setActiveWindow(nullptr);
        for (const auto& c : cases) {
            const std::string what = where + c.what;
            field.stored->setKeyCode(keyP);
            field.stored->setModifierFlags(ctrlAlt);
            field.recorder->showStored(keyP, ctrlAlt);
            field.note->hide();
            const QString shown = field.text();
            const auto rebuilt = f.host->count(QStringLiteral("rebuildFileMenu"));

            QTest::keyClick(field.recorder, c.key, c.modifiers);
            QApplication::processEvents();

            EXPECT_EQ(field.stored->keyCode(), c.keyCode) << what;
            EXPECT_EQ(field.stored->modifierFlags(), c.flags) << what;
            const bool changed = c.keyCode != keyP || c.flags != ctrlAlt;
            // A change is put to use (menus and grabs) at once; no change touches nothing.
            EXPECT_EQ(f.host->count(QStringLiteral("rebuildFileMenu")) - rebuilt, changed ? 1 : 0) << what;
            EXPECT_EQ(field.text(), changed ? ShortcutRecorder::storedText(c.keyCode, c.flags) : shown) << what;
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
        f.h.scheduler->settings()->shortcuts()->pauseIndefinitely()->setKeyCode(53);
        f.bridge(QStringLiteral("Normal"))->local()->startShortcut()->setKeyCode(53);
        const ShortcutField field = fieldOf(f);
        ASSERT_NE(field.recorder, nullptr);
        EXPECT_EQ(field.text(), QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText) + QStringLiteral(" (not in use)"));
        EXPECT_TRUE(field.recorder->keySequence().isEmpty());
        EXPECT_EQ(field.stored->keyCode(), 53);
        EXPECT_EQ(f.host->count(QStringLiteral("rebuildFileMenu")), 0);
        EXPECT_EQ(f.host->count(QStringLiteral("saveSettings")) + f.host->count(QStringLiteral("saveBreak Normal")), 0);

        QApplication::setActiveWindow(nullptr);
        QTest::keyClick(field.recorder, Qt::Key_O, Qt::ControlModifier | Qt::AltModifier);
        QApplication::processEvents();
        EXPECT_EQ(field.stored->keyCode(), 31);
        EXPECT_EQ(f.host->count(QStringLiteral("rebuildFileMenu")), 1) << "recorded once, not cleared first";
        QTest::keyClick(field.recorder, Qt::Key_Backspace);
        EXPECT_TRUE(field.stored->isEmpty());
        EXPECT_EQ(field.text(), QString());
    }
}

}  // namespace
}  // namespace lumivex
