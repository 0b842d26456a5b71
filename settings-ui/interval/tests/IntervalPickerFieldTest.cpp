// The interval field's editing rules as key sequences, its menus and focus handling, and the
// widget shell around them.
#include "settings-ui/interval/IntervalPickerField.h"

#include "platform/testing/ManualQueue.h"

#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using Units = Interval::Units;
using Part = IntervalPickerFieldState::Part;
using Key = IntervalPickerFieldState::Key;
using Answer = IntervalPickerFieldState::KeyAnswer;

// Stops at hours and is the fixture's default list, which makes a bound interval in days a value
// the field shows without offering it.
const std::vector<Units> shortUnits{Units::second, Units::minute, Units::hour};
const std::vector<Units> frequencyUnits{Units::second, Units::minute, Units::hour, Units::day,
                                        Units::week,   Units::month,  Units::year};

// A typed character carries key code 0 and its text, while a pressed key carries a code and an
// empty text, so a test key has one of the two forms.
Key typed(QChar c) { return {0, QString(c)}; }
Key pressed(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { return {key, QString(), modifiers}; }

// A bound interval that remembers every object assigned to it.
struct BoundInterval {
    // The lambdas returned by binding() capture this object's address, so it has to stay in place
    // and outlive whatever holds the binding.
    explicit BoundInterval(std::shared_ptr<Interval> start) : value(std::move(start)) {}
    IntervalBinding binding() {
        return {[this] { return value; },
                [this](std::shared_ptr<Interval> next) {
                    // The copy into the list comes before the move: in the other order next would
                    // already be empty and a null pointer would be recorded.
                    assigned.push_back(next);
                    value = std::move(next);
                }};
    }
    std::shared_ptr<Interval> value;
    std::vector<std::shared_ptr<Interval>> assigned;
};

struct FieldFixture {
    // Builds a state that is ready for keys. The focus callback and the binding both point into
    // this fixture, so it must not be copied or moved; tests that share fixtures pass pointers.
    FieldFixture(qint64 amount, Units units, qint64 minimum, qint64 maximum, std::vector<Units> offered = shortUnits)
        : bound(std::make_shared<Interval>(amount, units)) {
        IntervalPickerFieldOptions options;
        options.includedUnits = std::move(offered);
        options.minimumAmount = minimum;
        options.maximumAmount = maximum;
        options.onFocusChange = [this](bool focused) { focusReports.push_back(focused); };
        // All default member initialisers have run before this body, so queue exists here although
        // it is declared after bound. Being declared last, state is also destroyed first, while
        // the binding and focusReports it refers to still exist.
        state = std::make_unique<IntervalPickerFieldState>(bound.binding(), options, queue);
        state->syncFromInterval();
    }
    BoundInterval bound;
    std::shared_ptr<testkit::ManualQueue> queue = std::make_shared<testkit::ManualQueue>();
    std::vector<bool> focusReports;
    std::unique_ptr<IntervalPickerFieldState> state;
};

// One row of the table: a starting value, a range, a selected part and the keys. The loop indexes
// shown with the key's index, so both lists need the same length.
struct KeyCase {
    const char* name;
    qint64 amount;
    Units units;
    qint64 minimum, maximum;
    Part part;
    std::vector<Key> keys;
    // What the amount cell and the bound interval show after each key.
    std::vector<QString> shown;
    // Compared once, after the last key, unlike the amount, which is compared after every key.
    Units unitsAfter;
};

// In the first case 4 replaces the starting 3, 5 appends to 45, 457 is clamped to 99, and 991 is
// clamped to 99 again. In the zero case with minimum 1, the 0 becomes 1, and the 1 then counts as
// replaceable.
TEST(IntervalPickerField, keySequencesEditTheSelectedPart) {
    const std::vector<KeyCase> cases{
        {"digits append, then clamp at the maximum", 3, Units::minute, 1, 99, Part::amount,
         {typed('4'), typed('5'), typed('7'), typed('1')}, {"4", "45", "99", "99"}, Units::minute},
        {"digits up to the maximum's length", 3, Units::minute, 0, 999, Part::amount,
         {typed('5'), typed('2'), typed('7')}, {"5", "52", "527"}, Units::minute},
        {"a zero below the minimum shows the minimum and is then replaced", 3, Units::minute, 1, 99, Part::amount,
         {typed('0'), typed('5')}, {"1", "15"}, Units::minute},
        {"a zero in range is replaced by the next digit", 3, Units::minute, 0, 999, Part::amount,
         {typed('0'), typed('5')}, {"0", "5"}, Units::minute},
        {"delete drops the last digit, then gives the minimum that the next digit replaces", 45, Units::minute, 1,
         99, Part::amount, {pressed(Qt::Key_Backspace), pressed(Qt::Key_Delete), typed('8')}, {"4", "1", "8"},
         Units::minute},
        {"up wraps from the maximum to the minimum", 99, Units::minute, 1, 99, Part::amount,
         {pressed(Qt::Key_Up), pressed(Qt::Key_Down), pressed(Qt::Key_Down)}, {"1", "99", "98"}, Units::minute},
        {"up at 999 gives 0", 999, Units::second, 0, 999, Part::amount, {pressed(Qt::Key_Up)}, {"0"}, Units::second},
        {"an amount above the range comes back at the minimum either way", 150, Units::minute, 1, 99, Part::amount,
         {pressed(Qt::Key_Down)}, {"1"}, Units::minute},
        {"an amount below the range comes back at the maximum going down", 0, Units::minute, 1, 99, Part::amount,
         {pressed(Qt::Key_Down)}, {"99"}, Units::minute},
        {"units step and cycle at both ends", 5, Units::hour, 0, 999, Part::units,
         {pressed(Qt::Key_Up), pressed(Qt::Key_Down), pressed(Qt::Key_Down)}, {"5", "5", "5"}, Units::minute},
        {"digits typed on the units change nothing", 5, Units::minute, 0, 999, Part::units, {typed('7')}, {"5"},
         Units::minute},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps a half-typed number or a selection from reaching the
        // next one.
        FieldFixture f(c.amount, c.units, c.minimum, c.maximum);
        // Selecting the part starts a new entry: the first digit typed afterwards replaces the
        // starting amount, so 3 followed by 4 shows 4 and not 34.
        f.state->selectPart(c.part);
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            f.state->handleKeyPress(c.keys[i]);
            EXPECT_EQ(f.state->amountText(), c.shown[i]) << "after key " << i;
            // Reads through bound.value after each key, because an edit puts a new object there
            // and a pointer saved earlier would show the old amount.
            EXPECT_EQ(QString::number(f.bound.value->amount()), c.shown[i]) << "after key " << i;
        }
        // For the units case: up from hours wraps to seconds, down wraps back to hours, and the
        // second down ends on minutes.
        EXPECT_EQ(f.bound.value->units(), c.unitsAfter);
        EXPECT_TRUE(f.state->isActive());
    }
}

// The search goes on from the current unit and ignores case: m from hours gives minutes, M then
// gives months, and the next m comes round to minutes. A letter without a matching unit is
// answered as ignored and leaves the value alone.
TEST(IntervalPickerField, unitsByLetterCycleThroughTheUnitsWithThatInitial) {
    FieldFixture f(2, Units::hour, 1, 999, frequencyUnits);
    f.state->selectPart(Part::units);
    const std::vector<std::pair<QChar, Units>> steps{
        {'m', Units::minute}, {'M', Units::month}, {'m', Units::minute}, {'w', Units::week}, {'s', Units::second}};
    for (const auto& [letter, expected] : steps) {
        EXPECT_EQ(f.state->handleKeyPress(typed(letter)), Answer::handled);
        EXPECT_EQ(f.bound.value->units(), expected) << letter.toLatin1();
    }
    EXPECT_EQ(f.state->handleKeyPress(typed('x')), Answer::ignored);
    EXPECT_EQ(f.bound.value->units(), Units::second);
    EXPECT_EQ(f.bound.value->amount(), 2);
}

TEST(IntervalPickerField, tabAndArrowsMoveBetweenTheCellsAndTabLeavesFromTheOuterOne) {
    // The expected result of a single key. An ignored answer together with active false means that
    // the key leaves the field, and the selected part then stays as it was.
    struct Move {
        Key key;
        Answer answer;
        Part selected;
        bool active;
    };
    const Key tab = pressed(Qt::Key_Tab);
    // Qt reports Shift+Tab as its own key, Key_Backtab, with the Shift modifier still set.
    const Key backtab = pressed(Qt::Key_Backtab, Qt::ShiftModifier);
    const std::vector<std::pair<const char*, std::vector<Move>>> cases{
        {"tab forwards and out", {{tab, Answer::handled, Part::units, true}, {tab, Answer::ignored, Part::units, false}}},
        {"shift-tab backwards and out",
         {{tab, Answer::handled, Part::units, true},
          {backtab, Answer::handled, Part::amount, true},
          {backtab, Answer::ignored, Part::amount, false}}},
        {"arrows toggle and stay inside",
         {{pressed(Qt::Key_Right), Answer::handled, Part::units, true},
          {pressed(Qt::Key_Right), Answer::handled, Part::amount, true},
          {pressed(Qt::Key_Left), Answer::handled, Part::units, true}}},
    };
    for (const auto& [name, moves] : cases) {
        SCOPED_TRACE(name);
        FieldFixture f(5, Units::minute, 0, 999);
        f.state->selectPart(Part::amount);
        // The moves of a case share one fixture, so each starts from the selection the previous
        // one left.
        for (const Move& move : moves) {
            EXPECT_EQ(f.state->handleKeyPress(move.key), move.answer);
            EXPECT_EQ(f.state->selectedPart(), move.selected);
            EXPECT_EQ(f.state->isActive(), move.active);
        }
        // Each move inside the field tells the embedding it holds focus, and focus follows it.
        EXPECT_TRUE(f.focusReports.front());
        // Focus is moved by work placed on the queue, so the queue has to run before focusedPart()
        // can be compared with the selection.
        f.queue->runPending();
        EXPECT_EQ(f.state->focusedPart(), f.state->selectedPart());
    }
}

TEST(IntervalPickerField, menusOfferTheAmountsInRangeAndTheUnitsWithASeparatorBeforeDays) {
    // Writes a menu as one line, with a bar in front of an item that follows a separator and a
    // star behind the checked one.
    const auto titles = [](const std::vector<IntervalPickerFieldState::MenuItem>& items) {
        QStringList list;
        for (const auto& item : items)
            list << (item.separatorBefore ? "|" : "") + item.title + (item.checked ? "*" : "");
        return list.join(' ');
    };
    // The current 7 is not a preset and is sorted in between 5 and 10; the range 1 to 99 drops 0
    // and 120, which the wide field below does list.
    FieldFixture narrow(7, Units::minute, 1, 99);
    EXPECT_EQ(titles(narrow.state->amountMenu()), "1 2 3 4 5 7* 10 15 20 25 30 40 50 60 90");
    EXPECT_EQ(titles(narrow.state->unitsMenu()), "seconds minutes* hours");
    FieldFixture wide(7, Units::day, 0, 999, frequencyUnits);
    EXPECT_EQ(titles(wide.state->amountMenu()), "0 1 2 3 4 5 7* 10 15 20 25 30 40 50 60 90 120");
    EXPECT_EQ(titles(wide.state->unitsMenu()), "seconds minutes hours |days* weeks months years");
    // With days first in the list there is nothing to divide them from, so no separator appears.
    FieldFixture dayFirst(7, Units::day, 0, 999, {Units::day, Units::week});
    EXPECT_EQ(titles(dayFirst.state->unitsMenu()), "days* weeks");
}

TEST(IntervalPickerField, everyEditAssignsANewIntervalAndShowingAssignsNothing) {
    // Days, which the field does not offer, and an amount past its range are shown as they are:
    // only the user's edit writes.
    FieldFixture f(3, Units::day, 0, 999);
    // Quarters are missing from the offered units here, and 5000 is above the maximum of 999, so
    // neither half of this value could be chosen in the field.
    FieldFixture far(5000, Units::quarter, 1, 999, frequencyUnits);
    for (FieldFixture* shown : {&f, &far}) {
        shown->state->refresh();
        shown->state->selectPart(Part::units);
        shown->state->handleFocusChange(std::nullopt);
        shown->state->disappear();
        EXPECT_TRUE(shown->bound.assigned.empty());
    }
    EXPECT_EQ(f.bound.value->units(), Units::day);
    EXPECT_EQ(f.state->unitsTitle(), "days");
    EXPECT_EQ(far.state->amountText(), "5000");

    // Holding the old object keeps it alive, so its address cannot be reused and the pointer
    // comparison below really shows a replacement.
    const auto before = f.bound.value;
    // Choosing the value already shown still counts as an edit and assigns once.
    f.state->setAmount(3);  // the current value, as a menu choice of it
    ASSERT_EQ(f.bound.assigned.size(), 1u);
    EXPECT_NE(f.bound.value, before);
    EXPECT_EQ(before->amount(), 3);
    f.state->setUnits(Units::second);
    // An amount of 1 turns the unit's title into the singular.
    f.state->setAmount(1);
    EXPECT_EQ(f.state->unitsTitle(), "second");
    f.state->setAmount(5000);
    EXPECT_EQ(f.bound.value->amount(), 999);
    EXPECT_EQ(f.state->amountText(), "999");
}

TEST(IntervalPickerField, aChangeOfTheBoundAmountElsewhereShowsOnRefresh) {
    FieldFixture f(3, Units::minute, 0, 999);
    // Writes past the binding's setter, so the state hears nothing of it and keeps showing 3 until
    // refresh() reads the value again.
    f.bound.value = std::make_shared<Interval>(42, Units::minute);
    EXPECT_EQ(f.state->amountText(), "3");
    f.state->refresh();
    EXPECT_EQ(f.state->amountText(), "42");
}

// The first gap of 0.1 seconds ends when focus arrives on the units, and the 0.5 seconds after it
// no longer clear the highlight. The second gap is left open: still active at 0.119, inactive at
// 0.121.
TEST(IntervalPickerField, theHighlightOutlastsAFocusGapShorterThanAnEighthOfASecond) {
    FieldFixture f(3, Units::minute, 0, 999);
    f.state->selectPart(Part::amount);
    // Lets the queued focus move land first, so that the losses below start from a field that has
    // focus.
    f.queue->runPending();
    ASSERT_EQ(f.state->focusedPart(), Part::amount);

    f.state->handleFocusChange(std::nullopt);
    f.queue->advance(0.1);
    f.state->handleFocusChange(Part::units);
    f.queue->advance(0.5);
    EXPECT_TRUE(f.state->isActive());

    f.state->handleFocusChange(std::nullopt);
    f.queue->advance(0.119);
    EXPECT_TRUE(f.state->isActive());
    f.queue->advance(0.002);
    EXPECT_FALSE(f.state->isActive());
    EXPECT_EQ(f.focusReports.back(), false);
}

TEST(IntervalPickerField, theWidgetForwardsKeysAndClicksAndNamesItsParts) {
    // The widget gets a manual queue in place of real timing, so deferred work runs when a test
    // asks for it.
    auto queue = std::make_shared<testkit::ManualQueue>();
    BoundInterval bound(std::make_shared<Interval>(10, Units::minute));
    IntervalPickerFieldOptions options;
    options.includedUnits = shortUnits;
    IntervalPickerField field(bound.binding(), options, nullptr, queue);
    EXPECT_EQ(field.size(), QSize(125, 22));
    EXPECT_EQ(field.amountCell()->accessibleName(), "Duration Amount");
    EXPECT_EQ(field.unitsCell()->accessibleName(), "Duration Units");
    EXPECT_EQ(field.increaseButton()->accessibleName(), "Increase Duration");
    EXPECT_EQ(field.decreaseButton()->accessibleName(), "Decrease Duration");
    // A button that takes no focus leaves it in the cell when clicked, so the part being stepped
    // stays selected.
    EXPECT_EQ(field.increaseButton()->focusPolicy(), Qt::NoFocus);

    QTest::mouseClick(field.amountCell(), Qt::LeftButton);
    EXPECT_TRUE(field.state().isSelected(Part::amount));
    // The click started a new entry, so the 2 replaces the 10 and the 5 appends to make 25.
    QTest::keyClicks(field.amountCell(), "25");
    EXPECT_EQ(bound.value->amount(), 25);
    QTest::keyClick(field.amountCell(), Qt::Key_Right);
    // The stepper steps the selected part: the units now.
    field.increaseButton()->click();
    EXPECT_EQ(bound.value->units(), Units::hour);
    EXPECT_EQ(bound.value->amount(), 25);

    // The menu is handed to the caller, and this test deletes it at the end.
    QMenu* menu = field.makeMenu(Part::units);
    const auto actions = menu->actions();
    // A separator would be an action as well; seconds, minutes and hours have none between them,
    // so index 2 is hours, the unit the stepper just reached.
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[2]->isChecked());
    actions[0]->trigger();
    EXPECT_EQ(bound.value->units(), Units::second);
    delete menu;
}

}  // namespace
}  // namespace lumivex
