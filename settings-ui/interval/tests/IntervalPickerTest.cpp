// The interval picker as key sequences: typed amounts and units, the step commands (also from a
// value stored outside the range), its menus and units order, and moving focus in and out.
#include "settings-ui/interval/IntervalPicker.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using Cell = IntervalPicker::Cell;

// One key: a Qt key with modifiers, or typed text.
struct PickerKey {
    // Used when text is empty; send() looks at the text first and then ignores both the key and
    // the modifiers.
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text;
};
PickerKey text(const char* typed) { return {0, Qt::NoModifier, QString::fromUtf8(typed)}; }
PickerKey key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { return {k, modifiers, {}}; }

// Text goes through keyClicks, one key event per character, and everything else through a single
// keyClick with its modifiers.
void send(IntervalPicker& picker, const PickerKey& k) {
    if (!k.text.isEmpty())
        QTest::keyClicks(&picker, k.text);
    else
        QTest::keyClick(&picker, Qt::Key(k.key), k.modifiers);
}

// The limits are those of the amount cell, and the loop indexes shown by key, so it needs an entry
// for each key.
struct PickerCase {
    const char* name;
    qint64 amount;
    qint64 units;
    double minimum, maximum;
    Cell cell;
    std::vector<PickerKey> keys;
    // The string value after each key.
    std::vector<QString> shown;
};

// The expected strings hold the amount and the unit's name together, so a key that edits one cell
// is also checked for leaving the other alone, and for the singular at 1.
TEST(IntervalPicker, keySequencesEditTheSelectedCell) {
    using U = IntervalBridge::Units;
    // Steps wrap over the whole range: with 0 to 999, five down from 2 is -3, which becomes 997,
    // and five up returns to 2. Unit letters extend the start of the shown name: o after minutes
    // looks for mo and finds months, while moh matches nothing, so h starts over and finds hours.
    const std::vector<PickerCase> cases{
        {"digits append up to the maximum's length, then start over", 9, U::minute, 0, 999, Cell::amount,
         {text("5"), text("2"), text("7"), text("3")}, {"5 minutes", "52 minutes", "527 minutes", "3 minutes"}},
        {"backspace shortens, but keeps a last digit", 9, U::minute, 0, 999, Cell::amount,
         {text("5"), text("2"), text("7"), key(Qt::Key_Backspace), key(Qt::Key_Backspace), key(Qt::Key_Backspace)},
         {"5 minutes", "52 minutes", "527 minutes", "52 minutes", "5 minutes", "5 minutes"}},
        {"a full field above a minimum over one shifts and keeps a leading digit in range", 10, U::minute, 5, 60,
         Cell::amount, {text("3")}, {"53 minutes"}},
        {"a typed amount is clamped", 9, U::minute, 1, 99, Cell::amount, {text("0")}, {"1 minute"}},
        {"letters and signs do nothing to the amount beyond stepping", 9, U::minute, 0, 999, Cell::amount,
         {text("h"), text("+"), text("="), text("-"), text("_")},
         {"9 minutes", "10 minutes", "11 minutes", "10 minutes", "9 minutes"}},
        {"up and down wrap at the ends", 999, U::second, 0, 999, Cell::amount,
         {key(Qt::Key_Up), key(Qt::Key_Down)}, {"0 seconds", "999 seconds"}},
        {"page and shifted arrows step by five and wrap", 2, U::second, 0, 999, Cell::amount,
         {key(Qt::Key_PageDown), key(Qt::Key_PageUp), key(Qt::Key_Up, Qt::ShiftModifier),
          key(Qt::Key_Down, Qt::ShiftModifier)},
         {"997 seconds", "2 seconds", "7 seconds", "2 seconds"}},
        {"home and end choose the minimum and maximum", 20, U::hour, 1, 99, Cell::amount,
         {key(Qt::Key_End), key(Qt::Key_Home)}, {"99 hours", "1 hour"}},
        {"stepping from above the range comes in at the minimum", 150, U::minute, 1, 99, Cell::amount,
         {key(Qt::Key_Up)}, {"1 minute"}},
        {"stepping down from above the range comes in at the maximum", 150, U::minute, 1, 99, Cell::amount,
         {key(Qt::Key_PageDown)}, {"99 minutes"}},
        {"stepping from below the range", 0, U::minute, 1, 99, Cell::amount,
         {key(Qt::Key_Down), key(Qt::Key_End), key(Qt::Key_Up)}, {"99 minutes", "99 minutes", "1 minute"}},
        {"units by typed prefix, extending the start of the shown name", 5, U::minute, 0, 999, Cell::units,
         {text("o"), text("h")}, {"5 months", "5 hours"}},
        {"a letter that extends the shown name's start", 5, U::month, 0, 999, Cell::units, {text("i"), text("x")},
         {"5 minutes", "5 minutes"}},
        {"signs step the units", 5, U::hour, 0, 999, Cell::units, {text("+"), text("-"), text("-")},
         {"5 days", "5 hours", "5 minutes"}},
        {"units wrap at the ends of the offered list", 5, U::year, 0, 999, Cell::units,
         {key(Qt::Key_Up), key(Qt::Key_Down), key(Qt::Key_Home), key(Qt::Key_End)},
         {"5 seconds", "5 years", "5 seconds", "5 years"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IntervalPicker picker;
        picker.setMinimumAmount(c.minimum);
        picker.setMaximumAmount(c.maximum);
        // A value outside the limits is kept as it is. From 150 in a range of 1 to 99, Page Down
        // gives 99; had the value been clamped to 99 on entry, the result would have been 94.
        picker.setInterval(IntervalBridge::intervalWithAmount(c.amount, c.units));
        // Starts a new entry in the cell, so the first digit replaces the old amount: 9 followed
        // by 5 is 5, not 95.
        picker.editCell(c.cell);
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            send(picker, c.keys[i]);
            EXPECT_EQ(picker.stringValue(), c.shown[i]) << "after key " << i;
        }
    }
}

TEST(IntervalPicker, aNewPickerAndItsMenus) {
    // A bar marks a separator before the item and a star marks the checked item.
    const auto titles = [](const std::vector<IntervalPicker::MenuItem>& items) {
        QStringList list;
        for (const auto& item : items)
            list << (item.separatorBefore ? "|" : "") + item.title + (item.checked ? "*" : "");
        return list.join(' ');
    };
    IntervalPicker picker;
    EXPECT_EQ(picker.stringValue(), "1 minute");
    // The menu belongs to the selected cell, so the cell has to be chosen before the items are
    // read.
    picker.editCell(Cell::units);
    EXPECT_EQ(titles(picker.menuItemsForSelectedCell()), "seconds minutes* hours |days weeks months years");
    picker.editCell(Cell::amount);
    EXPECT_EQ(titles(picker.menuItemsForSelectedCell()), "0 1* 2 3 4 5 10 15 20 25 30 40 50 60 90 120");

    // The current amount joins the presets in order; amounts out of range are left out.
    picker.setMinimumAmount(1);
    picker.setMaximumAmount(99);
    picker.setAmount(7);
    EXPECT_EQ(titles(picker.menuItemsForSelectedCell()), "1 2 3 4 5 7* 10 15 20 25 30 40 50 60 90");
    // 150 is outside the limits, so it does not join the list the way 7 did, and no item is
    // checked.
    picker.setAmount(150);
    EXPECT_EQ(titles(picker.menuItemsForSelectedCell()), "1 2 3 4 5 10 15 20 25 30 40 50 60 90");

    // Forever before never, each after a separator.
    picker.setupForShortTerm();
    // Never is switched on before forever, which shows that the menu's order does not follow the
    // order of these calls.
    picker.setIncludesUnits(IntervalBridge::never, true);
    picker.setIncludesUnits(IntervalBridge::forever, true);
    picker.editCell(Cell::units);
    EXPECT_EQ(titles(picker.menuItemsForSelectedCell()), "seconds minutes* hours |forever |never");

    // Choosing a menu item sets the value.
    QMenu* menu = picker.makeMenu();
    // The units cell is still selected, so the first action is seconds.
    menu->actions().constFirst()->trigger();
    EXPECT_EQ(picker.units(), IntervalBridge::second);
    // The caller owns the menu that makeMenu() returns.
    delete menu;
}

TEST(IntervalPicker, foreverAndNeverHaveNoAmountToEdit) {
    IntervalPicker picker;
    // Forever has to be switched on, since the default units menu does not offer it.
    picker.setIncludesUnits(IntervalBridge::forever, true);
    // The 3 is stored but has no meaning for forever, and the string value leaves it out.
    picker.setInterval(IntervalBridge::intervalWithAmount(3, IntervalBridge::forever));
    EXPECT_EQ(picker.stringValue(), "forever");
    // Asking for the amount lands on the units instead, and the arrow keys below find no other
    // cell to go to.
    picker.editCell(Cell::amount);
    EXPECT_EQ(picker.selectedCell(), Cell::units);
    QTest::keyClick(&picker, Qt::Key_Left);
    EXPECT_EQ(picker.selectedCell(), Cell::units);
    QTest::keyClick(&picker, Qt::Key_Right);
    EXPECT_EQ(picker.selectedCell(), Cell::units);
}

TEST(IntervalPicker, editsTheCallersObjectAndReportsChanges) {
    IntervalPicker picker;
    // Attached before setInterval(), so a signal sent by that call is part of the count below as
    // well.
    QSignalSpy changes(&picker, &IntervalPicker::intervalDidChange);
    const auto interval = IntervalBridge::intervalWithAmount(4, IntervalBridge::second);
    picker.setInterval(interval);
    picker.editCell(Cell::amount);
    QTest::keyClick(&picker, Qt::Key_Up);
    // Read through the caller's own pointer: the picker changes the object it was given, where
    // IntervalPickerField assigns a new one for an edit.
    EXPECT_EQ(interval->amount(), 5);
    // Seconds no longer offered: the first offered unit takes their place.
    picker.setIncludesUnits(IntervalBridge::second, false);
    EXPECT_EQ(interval->units(), IntervalBridge::minute);
    EXPECT_EQ(changes.count(), 3);

    QSignalSpy finished(&picker, &IntervalPicker::editingFinished);
    // Return ends the editing: one signal is sent and no cell remains selected.
    QTest::keyClick(&picker, Qt::Key_Return);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(picker.selectedCell(), Cell::none);
}

TEST(IntervalPicker, tabMovesThroughTheCellsAndOnToTheNextControl) {
    // Owns the widgets below as their parent, so they are deleted with it and need no delete of
    // their own.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Qt's default tab order follows the order in which the children are created, so before,
    // picker and after have to be made in this sequence.
    auto* before = new QLineEdit(&window);
    auto* picker = new IntervalPicker(&window);
    auto* after = new QLineEdit(&window);
    layout->addWidget(before);
    layout->addWidget(picker);
    layout->addWidget(after);
    window.show();
    QApplication::setActiveWindow(&window);
    // Keyboard focus needs an active window; without the wait the hasFocus() checks could run too
    // early.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(picker->hasFocus());
    // Entering by Tab starts at the amount, while entering by Shift+Tab further down starts at the
    // units, so both directions pass through both cells.
    EXPECT_EQ(picker->selectedCell(), Cell::amount);
    QTest::keyClick(picker, Qt::Key_Tab);
    EXPECT_EQ(picker->selectedCell(), Cell::units);
    QTest::keyClick(picker, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    // Leaving the picker also clears its selection, so no cell looks active while another control
    // has the focus.
    EXPECT_EQ(picker->selectedCell(), Cell::none);

    QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(picker->hasFocus());
    EXPECT_EQ(picker->selectedCell(), Cell::units);
    QTest::keyClick(picker, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(picker->selectedCell(), Cell::amount);
    QTest::keyClick(picker, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus());
}

TEST(IntervalPicker, drawsItsBorderInLightAndDark) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        IntervalPicker picker;
        QPalette palette = picker.palette();
        // The window colour of the palette is the one thing that differs between the two runs, so
        // the picker has to tell dark from light by it.
        palette.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(236, 236, 236));
        picker.setPalette(palette);
        // No layout sizes this picker, so it takes its own preferred size before it is drawn.
        picker.resize(picker.sizeHint());
        // grab() renders the widget into a pixmap without the window being shown.
        const QImage image = picker.grab().toImage();
        const auto colors = IntervalPicker::borderColors(dark);
        // Inside the border, left of the amount's digits.
        EXPECT_EQ(image.pixelColor(4, image.height() / 2).rgb(), colors.fill.rgb());
    }
}

}  // namespace
}  // namespace lumivex
