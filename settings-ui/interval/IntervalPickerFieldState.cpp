/*
 * Keeps the value being edited apart from the bound one and decides when the first becomes the
 * second. Typing, menus and the stepper all end in edit(), which holds the new value in pending_
 * while a cell has focus and otherwise takes it at once; commit() alone writes to the binding,
 * then reads it back for display. The selected part and the active flag drive the highlight and
 * are separate from the recorded keyboard focus, which a queued task brings into line with the
 * selection. Call syncFromInterval() or refresh() once before the first use, since the amount text
 * starts empty.
 */
#include "settings-ui/interval/IntervalPickerFieldState.h"

#include "platform/MainQueue.h"

#include <QLocale>

#include <algorithm>

namespace lumivex {

namespace {

// With a range of 0 to 999, -1 gives 0 and 1200 gives 999. The maximum is applied last, so it wins
// if the range is reversed, a case std::clamp does not allow.
qint64 clampedFieldAmount(qint64 amount, const IntervalPickerFieldOptions& options) {
    return std::min(std::max(options.minimumAmount, amount), options.maximumAmount);
}

}  // namespace

const std::vector<qint64>& IntervalPickerFieldOptions::standardAmountChoices() {
    static const std::vector<qint64> choices{0, 1, 2, 3, 4, 5, 10, 15, 20, 25, 30, 40, 50, 60, 90, 120};
    return choices;
}

IntervalPickerFieldState::IntervalPickerFieldState(IntervalBinding interval, IntervalPickerFieldOptions options,
                                                   std::shared_ptr<MainQueue> queue)
    : binding_(std::move(interval)), options_(std::move(options)), queue_(std::move(queue)) {}

// Queued tasks hold their own reference to this flag, so they can still read it after the state is
// destroyed.
IntervalPickerFieldState::~IntervalPickerFieldState() { *alive_ = false; }

// The binding must supply an interval, as it is used without a null test. A waiting amount may lie
// below the minimum, since only commit() raises it.
Interval IntervalPickerFieldState::shownInterval() const {
    if (pending_) return Interval(pending_->amount(), pending_->units());
    const auto bound = interval();
    return Interval(bound->amount(), bound->units());
}

QString IntervalPickerFieldState::unitsTitle() const { return shownInterval().fullUnitsName(); }

// The amount 2 serves only to get the plural form of the name.
QString IntervalPickerFieldState::pluralUnitsName(Interval::Units units) { return Interval(2, units).fullUnitsName(); }

std::vector<qint64> IntervalPickerFieldState::menuAmountChoices() const {
    std::vector<qint64> choices = options_.amountChoices;
    // The shown amount joins the choices, so it can be checked in the menu: 7 appears between 5
    // and 10. Sorting comes before std::unique, which drops only neighbouring duplicates. A shown
    // amount out of range is removed again below, and then no item is checked.
    choices.push_back(shownInterval().amount());
    std::sort(choices.begin(), choices.end());
    choices.erase(std::unique(choices.begin(), choices.end()), choices.end());
    std::erase_if(choices, [this](qint64 value) {
        return value < options_.minimumAmount || value > options_.maximumAmount;
    });
    return choices;
}

std::vector<IntervalPickerFieldState::MenuItem> IntervalPickerFieldState::amountMenu() const {
    const qint64 current = shownInterval().amount();
    std::vector<MenuItem> items;
    for (const qint64 amount : menuAmountChoices()) {
        MenuItem item;
        item.title = QString::number(amount);
        item.amount = amount;
        item.checked = amount == current;
        items.push_back(item);
    }
    return items;
}

std::vector<IntervalPickerFieldState::MenuItem> IntervalPickerFieldState::unitsMenu() const {
    const Interval::Units current = shownInterval().units();
    std::vector<MenuItem> items;
    for (const Interval::Units units : options_.includedUnits) {
        MenuItem item;
        item.title = pluralUnitsName(units);
        item.units = units;
        item.checked = units == current;
        item.separatorBefore = units == Interval::Units::day && !items.empty();
        items.push_back(item);
    }
    return items;
}

// Leaves pending_ alone, so callers must have cleared it first. Otherwise the amount cell would
// show the bound value while shownInterval() still gave the waiting one.
void IntervalPickerFieldState::syncFromInterval() {
    const auto bound = interval();
    amountText_ = QString::number(bound->amount());
    seenAmount_ = bound->amount();
    // Showing a value never writes one: a unit the menu lacks is shown by its name until the user
    // picks another.
    notifyChanged();
}

// Before the first sync seenAmount_ is empty and differs from any amount, so the first call syncs.
// A change of units alone needs only the notification, because the units title is worked out from
// the binding each time it is asked for.
void IntervalPickerFieldState::refresh() {
    // What the user is typing stays on show until it is taken.
    if (!pending_ && interval()->amount() != seenAmount_)
        syncFromInterval();
    else
        notifyChanged();
}

// After the amount is selected the next digit starts a new number: with 45 shown, typing 7 gives
// 7, not 457. The listener is told of focus here and may be told again by the queued refocus, so
// it must accept a repeated true.
void IntervalPickerFieldState::selectPart(Part part) {
    if (part == Part::amount)
        shouldReplaceAmountText_ = true;
    isActive_ = true;
    selectedPart_ = part;
    focusChangeCallback(true);
    refocusSelectedPart();
    notifyChanged();
}

// The text is passed separately because it can differ from the amount: an emptied cell shows
// nothing while the waiting amount is the minimum.
void IntervalPickerFieldState::edit(qint64 amount, Interval::Units units, const QString& text) {
    pending_.emplace(amount, units);
    amountText_ = text;
    // Not typed into (a stepper click, a menu choice with no cell focused): taken at once.
    if (!focusedPart_)
        commit();
}

void IntervalPickerFieldState::commit() {
    if (!pending_)
        return;
    const Interval taken(clampedFieldAmount(pending_->amount(), options_), pending_->units());
    // Cleared before the write, so that a refresh() set off by the write reads the binding instead
    // of keeping the typed text.
    pending_.reset();
    binding_.set(std::make_shared<Interval>(taken.amount(), taken.units()));
    // Shows what the binding holds now, which its owner may have brought into line.
    syncFromInterval();
}

void IntervalPickerFieldState::undoTyping() {
    if (!pending_)
        return;
    pending_.reset();
    // The next digit then starts a new number instead of extending the restored one.
    shouldReplaceAmountText_ = true;
    syncFromInterval();
}

void IntervalPickerFieldState::deleteSelection() {
    if (selectedPart_ != Part::amount || !isActive_)
        return;
    if (!shouldReplaceAmountText_)
        return deleteLastDigit();
    edit(options_.minimumAmount, shownInterval().units(), QString());
    refocusSelectedPart();
    notifyChanged();
}

void IntervalPickerFieldState::setAmount(qint64 amount) {
    const qint64 value = clampedFieldAmount(amount, options_);
    // Read before edit(), which may commit and so run the binding owner's code. An inactive field
    // is not refocused, so using its stepper does not pull the keyboard focus in.
    const bool wasActive = isActive_;
    edit(value, shownInterval().units(), QString::number(value));
    if (wasActive)
        refocusSelectedPart();
    notifyChanged();
}

void IntervalPickerFieldState::setUnits(Interval::Units units) {
    // The amount text goes through unchanged, so an emptied amount cell stays empty when the units
    // change.
    edit(shownInterval().amount(), units, amountText_);
    if (isActive_)
        refocusSelectedPart();
    notifyChanged();
}

// Steps from the shown value, a waiting edit included, and wraps at the end of the range: with 0
// to 999, 999 + 1 = 1000 becomes 0. A digit typed after a step starts a new number.
void IntervalPickerFieldState::increment() {
    shouldReplaceAmountText_ = true;
    if (selectedPart_ == Part::units) {
        stepUnits(+1);
        return;
    }
    qint64 value = shownInterval().amount() + 1;
    if (value > options_.maximumAmount)
        value = options_.minimumAmount;
    else if (value < options_.minimumAmount)
        value = options_.maximumAmount;
    setAmount(value);
}

// Wraps the other way: 0 - 1 = -1 is below the minimum and becomes 999.
void IntervalPickerFieldState::decrement() {
    shouldReplaceAmountText_ = true;
    if (selectedPart_ == Part::units) {
        stepUnits(-1);
        return;
    }
    qint64 value = shownInterval().amount() - 1;
    if (value > options_.maximumAmount)
        value = options_.minimumAmount;
    else if (value < options_.minimumAmount)
        value = options_.maximumAmount;
    setAmount(value);
}

void IntervalPickerFieldState::stepUnits(int delta) {
    const auto& units = options_.includedUnits;
    if (units.empty()) {
        setUnits(shownInterval().units());
        return;
    }
    const auto found = std::find(units.begin(), units.end(), shownInterval().units());
    // A bound unit that is not offered has no neighbours, so a step in either direction goes to
    // the first unit offered.
    if (found == units.end()) {
        setUnits(units.front());
        return;
    }
    // The list is a ring for single steps: of three units, +1 from index 2 gives 0 and -1 from
    // index 0 gives 2. Larger steps that start inside the list stop at its ends.
    const auto count = qint64(units.size());
    const auto index = qint64(found - units.begin());
    qint64 next;
    if (index == count - 1 && delta > 0)
        next = 0;
    else if (index == 0 && delta < 0)
        next = count - 1;
    else
        next = std::clamp<qint64>(index + delta, 0, count - 1);
    setUnits(units[std::size_t(next)]);
}

void IntervalPickerFieldState::appendDigit(QChar digit) {
    // A lone 0 is replaced rather than extended, so 0 then 5 shows 5.
    const QString candidate = shouldReplaceAmountText_ || amountText_.isEmpty() || amountText_ == QStringLiteral("0")
                                  ? QString(digit)
                                  : amountText_ + digit;
    bool ok = false;
    qint64 value = candidate.toLongLong(&ok, 10);
    // Some characters that count as numbers, such as ½, do not parse, and neither does a value too
    // large for 64 bits. The text and the replace flag then stay as they were.
    if (!ok)
        return;
    shouldReplaceAmountText_ = false;
    // Past the greatest amount no further digit comes back in range: it shows the greatest at
    // once. A value below the least is only brought up when it is taken: it may be the first
    // digits of one in range.
    value = std::min(value, options_.maximumAmount);
    const bool wasActive = isActive_;
    edit(value, shownInterval().units(), QString::number(value));
    if (wasActive)
        refocusSelectedPart();
    notifyChanged();
}

void IntervalPickerFieldState::deleteLastDigit() {
    // chopped() must not be asked for more characters than there are, so an empty text is cut by
    // 0.
    const QString text = amountText_.chopped(std::min<qsizetype>(1, amountText_.size()));
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    // Emptied, it shows nothing while focused; taken, it holds the least.
    shouldReplaceAmountText_ = !ok;
    const bool wasActive = isActive_;
    // From 45 the first deletion leaves 4, and a following 7 makes 47. The second leaves nothing,
    // and the next digit starts afresh.
    edit(ok ? value : options_.minimumAmount, shownInterval().units(), ok ? QString::number(value) : QString());
    if (wasActive)
        refocusSelectedPart();
    notifyChanged();
}

bool IntervalPickerFieldState::selectUnitsByLetter(QChar letter) {
    const QLocale locale;
    const QString prefix = locale.toLower(QString(letter));
    const qint64 amount = shownInterval().amount();
    std::vector<Interval::Units> matches;
    for (const Interval::Units units : options_.includedUnits) {
        // Names are compared in the form they take for the shown amount, in lower case on both
        // sides, so capitals match too.
        if (locale.toLower(Interval(amount, units).fullUnitsName()).startsWith(prefix))
            matches.push_back(units);
    }
    if (matches.empty())
        return false;
    const auto current = std::find(matches.begin(), matches.end(), shownInterval().units());
    // Repeated presses walk through the units sharing a first letter: with two matches, the first,
    // the second, then the first again. A current unit that does not match leads to the first
    // match.
    const bool cycle = current != matches.end() && current + 1 != matches.end();
    setUnits(cycle ? *(current + 1) : matches.front());
    return true;
}

// Unlike selectPart(), this leaves the replace flag alone: type 4, go to the units and back with
// the arrows, then type 5, and the amount is 45. It does not notify either; handleKeyPress() does
// that as it answers.
void IntervalPickerFieldState::moveBetweenParts(Part part) {
    isActive_ = true;
    selectedPart_ = part;
    focusChangeCallback(true);
    refocusSelectedPart();
}

IntervalPickerFieldState::KeyAnswer IntervalPickerFieldState::handleKeyPress(const Key& key) {
    isActive_ = true;
    const auto answer = [this](KeyAnswer value) {
        notifyChanged();
        return value;
    };
    // Deletion is recognised by control character as well as by key code, and tested first so that
    // these characters never reach the text handling below.
    const bool deleting = key.text.contains(QChar(0x7F)) || key.text.contains(QChar(0x08)) ||
                          key.key == Qt::Key_Delete || key.key == Qt::Key_Backspace;
    if (deleting) {
        if (selectedPart_ != Part::amount)
            return answer(KeyAnswer::ignored);
        deleteLastDigit();
        return answer(KeyAnswer::handled);
    }
    switch (key.key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Done with the field: the value is taken, and the key goes on to the window.
        commit();
        return answer(KeyAnswer::ignored);
    case Qt::Key_Up:
        increment();
        return answer(KeyAnswer::handled);
    case Qt::Key_Down:
        decrement();
        return answer(KeyAnswer::handled);
    case Qt::Key_Left:
    case Qt::Key_Right:
        moveBetweenParts(selectedPart_ == Part::amount ? Part::units : Part::amount);
        return answer(KeyAnswer::handled);
    default:
        break;
    }
    // Shift+Tab may arrive as Backtab or as Tab with Shift held, and both mean backwards.
    const bool backtab = key.key == Qt::Key_Backtab || (key.key == Qt::Key_Tab && key.modifiers & Qt::ShiftModifier);
    if (backtab || key.key == Qt::Key_Tab) {
        // The part from which this key still has a cell to go to: Tab moves on from the amount and
        // Shift+Tab back from the units. From the other part the key is left to Qt, which moves
        // the focus out, and the highlight goes at once.
        const Part inner = backtab ? Part::units : Part::amount;
        if (selectedPart_ == inner) {
            moveBetweenParts(backtab ? Part::amount : Part::units);
            return answer(KeyAnswer::handled);
        }
        isActive_ = false;
        return answer(KeyAnswer::ignored);
    }
    if (key.text.isEmpty())
        return answer(KeyAnswer::ignored);
    const QChar first = key.text.front();
    if (selectedPart_ == Part::amount && first.isNumber()) {
        appendDigit(first);
        return answer(KeyAnswer::handled);
    }
    if (selectedPart_ == Part::units)
        return answer(selectUnitsByLetter(first) ? KeyAnswer::handled : KeyAnswer::ignored);
    return answer(KeyAnswer::ignored);
}

void IntervalPickerFieldState::handleFocusChange(std::optional<Part> focused) {
    focusedPart_ = focused;
    // Committed before the listener is told, so the binding already holds the value when it hears
    // that focus is gone.
    if (!focused)
        commit();
    focusChangeCallback(focused.has_value());
    if (!focused && queue_) {
        // Focus passing between the cells, or to a cell's menu and back, keeps the highlight.
        queue_->asyncAfter(deactivationDelay, [this, alive = alive_] {
            // Focus that came back within the delay is recorded by now, and the highlight then
            // stays.
            if (!*alive || focusedPart_)
                return;
            isActive_ = false;
            notifyChanged();
        });
    }
}

// If a focus loss has already taken the edit, commit() does nothing here, so the value is not
// written twice.
void IntervalPickerFieldState::disappear() {
    commit();
    focusChangeCallback(false);
}

void IntervalPickerFieldState::refocusSelectedPart() {
    if (!queue_)
        return;
    // Runs after the current update, so a write's own refresh does not take the focus back again.
    queue_->async([this, alive = alive_] {
        if (!*alive)
            return;
        // The selection is read when the task runs, so several queued tasks settle on the latest
        // part. Focus is recorded before the widget moves it, so the cell's focus-in finds nothing
        // new to report.
        if (focusedPart_ != selectedPart_)
            handleFocusChange(selectedPart_);
        if (moveFocus)
            moveFocus(selectedPart_);
        notifyChanged();
    });
}

void IntervalPickerFieldState::focusChangeCallback(bool focused) {
    if (options_.onFocusChange)
        options_.onFocusChange(focused);
}

void IntervalPickerFieldState::notifyChanged() {
    if (changed)
        changed();
}

}  // namespace lumivex
