/*
 * Draws and edits one shared interval as an amount cell, a units cell and a stepper. Keys, clicks
 * and menu choices act on the cell in `selected_`; they write the interval in place and end in
 * reportChange(), which repaints and emits intervalDidChange. In the units cell, values are
 * positions in `mapping_`, the list of offered units, not units numbers. That list must be rebuilt
 * whenever the offered units or the interval object change, so that the interval stays on an
 * offered unit. Stepping and typing keep to the amount limits, while amounts set from outside are
 * stored as given.
 */
#include "settings-ui/interval/IntervalPicker.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace lumivex {

namespace {

// Keep these ascending: the menu code finds the place for a non-preset amount by binary search.
constexpr qint64 pickerAmountPresets[] = {0, 1, 2, 3, 4, 5, 10, 15, 20, 25, 30, 40, 50, 60, 90, 120};

// Menu, stepping and typing order: forever before never.
constexpr qint64 pickerUnitsOrder[] = {IntervalBridge::second, IntervalBridge::minute,  IntervalBridge::hour,
                                       IntervalBridge::day,    IntervalBridge::week,    IntervalBridge::month,
                                       IntervalBridge::quarter, IntervalBridge::year,   IntervalBridge::forever,
                                       IntervalBridge::never};

// An amount of 2 is used so that the name comes out in the plural, whatever amount the picker
// holds.
QString pickerPluralName(qint64 units) { return Interval(2, IntervalBridge::unitsFromBridge(units)).fullUnitsName(); }

// Wraps a stepped value back into the range; one step past an end lands at the other end.
qint64 wrapIntoRange(qint64 value, qint64 minimum, qint64 maximum) {
    // For 1 to 999 the span is 999. Stepping up to 1000 gives offset 0 and lands on 1; stepping
    // down to 0 gives offset -1, corrected to 998, and lands on 999.
    const qint64 span = maximum - minimum + 1;
    // An inverted range has nothing to wrap among, and a span of 0 would make the remainder below
    // divide by zero.
    if (span <= 0)
        return minimum;
    qint64 offset = (value - minimum) % span;
    // In C++ the remainder takes the sign of the left operand, so values under the minimum need
    // one more span.
    if (offset < 0)
        offset += span;
    return minimum + offset;
}

constexpr int pickerStepperWidth = 13;

}  // namespace

IntervalPicker::BorderColors IntervalPicker::borderColors(bool dark) {
    const auto white = [](double level) { return QColor::fromRgbF(float(level), float(level), float(level)); };
    if (dark)
        return {white(0.12), white(0.11), white(0.26)};
    return {white(1.0), white(0.93), white(0.70)};
}

// Starts with an interval of its own, and setInterval() refuses null, so `interval_` can be used
// everywhere without a check.
IntervalPicker::IntervalPicker(QWidget* parent)
    : QWidget(parent), interval_(IntervalBridge::intervalWithAmount(1, IntervalBridge::minute)) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    rebuildMapping();
}

// Null leaves the current interval in place. The object passed in may be changed at once: if its
// units are not offered, rebuildMapping() moves it to the first offered unit.
void IntervalPicker::setInterval(std::shared_ptr<IntervalBridge> interval) {
    if (!interval)
        return;
    interval_ = std::move(interval);
    rebuildMapping();
    reportChange();
}

void IntervalPicker::setAmount(double amount) {
    interval_->setAmount(qint64(std::trunc(amount)));
    reportChange();
}

void IntervalPicker::setUnits(qint64 units) {
    interval_->setUnits(units);
    // Units that are not offered do not last: this replaces them with the first offered unit
    // before the change is reported.
    rebuildMapping();
    reportChange();
}

// Affects later steps, typing and menus only. The amount already held is not clamped and no change
// is reported.
void IntervalPicker::setMinimumAmount(double minimum) {
    minimumAmount_ = minimum;
    updateGeometry();
    update();
}

void IntervalPicker::setMaximumAmount(double maximum) {
    maximumAmount_ = maximum;
    // The amount cell is as wide as the digits of the maximum, so a new maximum can change the
    // size hint.
    updateGeometry();
    update();
}

bool IntervalPicker::includesUnits(qint64 units) const {
    return units >= 0 && units < Interval::unitsCount && included_[std::size_t(units)];
}

void IntervalPicker::setIncludesUnits(qint64 units, bool included) {
    if (units < 0 || units >= Interval::unitsCount)
        return;
    // Excluding the unit in use moves the interval to the first offered one. Excluding the last
    // unit left empties the mapping, and the interval then keeps its units.
    included_[std::size_t(units)] = included;
    rebuildMapping();
    reportChange();
}

void IntervalPicker::setupForShortTerm() {
    // Counts on the units numbers running without a gap from second to year. An interval in days
    // becomes one in seconds here, the first unit still offered.
    for (qint64 u = IntervalBridge::second; u <= IntervalBridge::year; ++u)
        included_[std::size_t(u)] = u <= IntervalBridge::hour;
    rebuildMapping();
    reportChange();
}

void IntervalPicker::setupForLongTerm() {
    // Leaves day, week, month and year, so an interval in hours becomes one in days.
    for (qint64 u = IntervalBridge::second; u <= IntervalBridge::year; ++u)
        included_[std::size_t(u)] = u >= IntervalBridge::day && u != IntervalBridge::quarter;
    rebuildMapping();
    reportChange();
}

void IntervalPicker::setupForAllUnits() {
    for (qint64 u = IntervalBridge::second; u <= IntervalBridge::year; ++u)
        included_[std::size_t(u)] = u != IntervalBridge::quarter;
    rebuildMapping();
    reportChange();
}

// Refills `mapping_` in pickerUnitsOrder order, whatever the numeric order of the units. It may
// change the interval but emits nothing, so callers other than the constructor follow it with
// reportChange().
void IntervalPicker::rebuildMapping() {
    mapping_.clear();
    for (const qint64 units : pickerUnitsOrder) {
        if (included_[std::size_t(units)])
            mapping_.push_back(units);
    }
    // Units that are no longer offered become the first offered unit.
    const qint64 units = unitsForMappingIndex(mappingIndexForUnits(interval_->units()));
    if (units != interval_->units())
        interval_->setUnits(units);
    update();
}

// Emits on each call, even when the new value equals the old one, so a listener cannot take the
// signal as proof of a difference.
void IntervalPicker::reportChange() {
    updateGeometry();
    update();
    emit intervalDidChange(interval_);
}

// Units that are not offered give 0, the same answer as the first offered unit. rebuildMapping()
// relies on this for its fallback.
qint64 IntervalPicker::mappingIndexForUnits(qint64 units) const {
    const auto found = std::find(mapping_.begin(), mapping_.end(), units);
    return found == mapping_.end() ? 0 : qint64(found - mapping_.begin());
}

qint64 IntervalPicker::unitsForMappingIndex(qint64 index) const {
    // With nothing offered, the current units are handed back, so writing the result changes
    // nothing.
    if (mapping_.empty())
        return interval_->units();
    if (index < 0 || index >= qint64(mapping_.size()))
        index = 0;
    return mapping_[std::size_t(index)];
}

bool IntervalPicker::isForeverOrNever() const {
    return interval_->units() == IntervalBridge::forever || interval_->units() == IntervalBridge::never;
}

IntervalPicker::Cell IntervalPicker::leftmostCell() const { return isForeverOrNever() ? Cell::units : Cell::amount; }

qint64 IntervalPicker::currentMinimum() const {
    return selected_ == Cell::units ? 0 : qint64(std::trunc(minimumAmount_));
}

qint64 IntervalPicker::currentMaximum() const {
    // An empty mapping gives -1 here, which is below the minimum of 0.
    return selected_ == Cell::units ? qint64(mapping_.size()) - 1 : qint64(std::trunc(maximumAmount_));
}

// With no cell selected this reads the units position, while the limits above are those of the
// amount. Select a cell before combining them, as step() does.
qint64 IntervalPicker::currentValue() const {
    return selected_ == Cell::amount ? interval_->amount() : mappingIndexForUnits(interval_->units());
}

// Stores the value without clamping an amount; callers pass one already in range. A units position
// outside the mapping falls back to the first unit.
void IntervalPicker::setCurrentValue(qint64 value) {
    if (selected_ == Cell::amount)
        interval_->setAmount(value);
    else
        interval_->setUnits(unitsForMappingIndex(value));
    reportChange();
}

void IntervalPicker::step(qint64 delta) {
    if (selected_ == Cell::none)
        editCell(Cell::none);
    // The limits and the value depend on the selected cell, so they are read only after one is
    // chosen. With limits 1 to 999 and a stored 2000, a step up gives 1 and a step down gives 999.
    const qint64 minimum = currentMinimum();
    const qint64 maximum = currentMaximum();
    const qint64 value = currentValue();
    qint64 next;
    if (value < minimum || value > maximum)
        // A value stored outside the range comes back in at the end the step heads from.
        next = delta > 0 ? minimum : maximum;
    else
        next = wrapIntoRange(value + delta, minimum, maximum);
    // The next digit typed starts a new number instead of extending the stepped one.
    shouldAppendEdit_ = false;
    setCurrentValue(next);
}

void IntervalPicker::chooseMinimum() {
    shouldAppendEdit_ = false;
    if (selected_ == Cell::units)
        setCurrentValue(0);
    else
        setCurrentValue(currentMinimum());
}

void IntervalPicker::chooseMaximum() {
    shouldAppendEdit_ = false;
    setCurrentValue(currentMaximum());
}

void IntervalPicker::editCell(Cell cell) {
    if (cell == Cell::none)
        cell = previouslySelected_ != Cell::none ? previouslySelected_ : leftmostCell();
    // Checked after the remembered cell is filled in, because the amount may have been edited
    // before the units became forever or never.
    if (cell == Cell::amount && isForeverOrNever())
        cell = Cell::units;
    selected_ = cell;
    // Outlives endEditing(), so a later editCell(Cell::none) returns to the same cell.
    previouslySelected_ = cell;
    shouldAppendEdit_ = false;
    update();
}

void IntervalPicker::endEditing() {
    // Makes editingFinished go out once per edit: when Return is followed by loss of focus, the
    // second call finds no cell selected and stops here.
    if (selected_ == Cell::none)
        return;
    selected_ = Cell::none;
    update();
    emit editingFinished();
}

void IntervalPicker::leave(bool forwards) {
    QWidget* before = QApplication::focusWidget();
    // Editing ends before the focus moves, so the focusOutEvent that follows has nothing left to
    // end.
    endEditing();
    focusNextPrevChild(forwards);
    // Nothing else took the focus: edit from the near end again.
    if (QApplication::focusWidget() == before && before == this)
        editCell(forwards ? leftmostCell() : Cell::units);
}

// `mayLeave` is true for Tab and false for the arrow keys, which go round within the picker. With
// forever or never the leftmost cell is the units cell, so Right stays there.
void IntervalPicker::nextCell(bool mayLeave) {
    if (selected_ == Cell::amount) {
        editCell(Cell::units);
    } else if (mayLeave) {
        leave(true);
    } else {
        editCell(leftmostCell());
    }
}

void IntervalPicker::previousCell(bool mayLeave) {
    // Forever and never have no amount cell to go back to, so Shift+Tab leaves the picker
    // directly.
    if (selected_ == Cell::units && !isForeverOrNever()) {
        editCell(Cell::amount);
    } else if (mayLeave) {
        leave(false);
    } else {
        editCell(Cell::units);
    }
}

bool IntervalPicker::event(QEvent* event) {
    // Tab and Shift+Tab move between the cells before they move focus out.
    if (event->type() == QEvent::KeyPress) {
        // Handled here and not in keyPressEvent() because QWidget::event() turns Tab into a focus
        // change first.
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift+Tab can arrive as Backtab or as Tab with Shift held.
        if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && key->modifiers() & Qt::ShiftModifier)) {
            if (selected_ == Cell::none)
                editCell(Cell::none);
            previousCell(true);
            return true;
        }
        if (key->key() == Qt::Key_Tab) {
            if (selected_ == Cell::none)
                editCell(Cell::none);
            nextCell(true);
            return true;
        }
    }
    return QWidget::event(event);
}

void IntervalPicker::keyPressEvent(QKeyEvent* event) {
    if (!isEnabled())
        return QWidget::keyPressEvent(event);
    const int key = event->key();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // The base class ignores Escape, so it travels on to the parent, where a dialog can use it to
    // close.
    if (key == Qt::Key_Escape)
        return QWidget::keyPressEvent(event);
    // The key is consumed even when no cell is being edited, so it does not reach the parent.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        endEditing();
        return;
    }
    // After Return the picker can still have the focus with no cell selected. The next key selects
    // one again and acts on it at once.
    if (selected_ == Cell::none)
        editCell(Cell::none);
    switch (key) {
    case Qt::Key_Right:
        nextCell(false);
        return;
    case Qt::Key_Left:
        previousCell(false);
        return;
    case Qt::Key_Up:
        step(shift ? 5 : 1);
        return;
    case Qt::Key_Down:
        step(shift ? -5 : -1);
        return;
    case Qt::Key_PageUp:
        step(5);
        return;
    case Qt::Key_PageDown:
        step(-5);
        return;
    case Qt::Key_Home:
        chooseMinimum();
        return;
    case Qt::Key_End:
        chooseMaximum();
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // Empty text means "remove the last digit". Units cannot be shortened, so there the key
        // does nothing.
        if (selected_ == Cell::amount)
            changeAmountWithText(QString());
        return;
    default:
        break;
    }
    // Control characters, such as those some Ctrl combinations produce, are not printable and are
    // dropped.
    if (!event->text().isEmpty() && event->text().front().isPrint()) {
        typeText(event->text());
        return;
    }
    // Any other command is swallowed while a cell is edited.
}

void IntervalPicker::typeText(const QString& text) {
    if (text == QStringLiteral(" ")) {
        showMenu();
        return;
    }
    // The character also runs on to the text methods below, where the amount cell refuses it
    // because it is not a digit.
    if (text == QStringLiteral("-") || text == QStringLiteral("_"))
        step(-1);
    else if (text == QStringLiteral("+") || text == QStringLiteral("="))
        step(1);
    if (selected_ == Cell::units)
        changeUnitsWithText(text);
    else
        changeAmountWithText(text);
}

void IntervalPicker::changeAmountWithText(const QString& replacement) {
    // Strips digits from both ends; anything left over means the text is not a pure number and is
    // refused. "12" leaves nothing and passes, "1a2" leaves "a". Empty text passes too and stands
    // for a deletion.
    QString trimmed = replacement;
    while (!trimmed.isEmpty() && trimmed.front().isDigit())
        trimmed.remove(0, 1);
    while (!trimmed.isEmpty() && trimmed.back().isDigit())
        trimmed.chop(1);
    if (!trimmed.isEmpty())
        return;
    const QString current = QString::number(interval_->amount());
    const qint64 minimum = currentMinimum();
    const qint64 maximum = currentMaximum();
    const QString maximumText = QString::number(maximum);
    QString text;
    if (replacement.isEmpty()) {
        // A single digit stays on show, but the next one typed replaces it. Deleting from 45
        // leaves 4, and typing 2 then makes 42.
        if (current.size() < 2) {
            text = current;
            shouldAppendEdit_ = false;
        } else {
            text = current.chopped(1);
            shouldAppendEdit_ = true;
        }
    } else if (minimum > 1 && current.size() >= 2 && current.size() == maximumText.size()) {
        // The field is full: shift the digits left, keeping a leading digit that stays in range.
        const QString candidate = current.mid(1) + replacement;
        // With limits 10 to 60, typing 3 over 45 gives 53. Over 50 it gives "03", which is under
        // 10, so the minimum's first digit is put in front and the result is 13.
        if (candidate.toLongLong() < minimum)
            text = QString::number(minimum).left(1) + candidate.mid(1);
        else
            text = candidate;
        shouldAppendEdit_ = true;
    } else {
        // With a maximum of 999, typing 1, 2, 3 into a freshly selected cell builds 1, 12, 123. A
        // further 4 finds no room and starts again at 4.
        text = shouldAppendEdit_ && current.size() < maximumText.size() ? current + replacement : replacement;
        shouldAppendEdit_ = true;
    }
    bool ok = false;
    qint64 value = text.toLongLong(&ok);
    // Digits too long for 64 bits fail to convert and leave the amount as it was.
    if (!ok)
        return;
    // Applied on each keystroke: with a maximum of 120, typing 0 after 95 makes 950 and stores
    // 120. If the limits are inverted, the maximum wins.
    value = std::min(std::max(value, minimum), maximum);
    interval_->setAmount(value);
    reportChange();
}

void IntervalPicker::changeUnitsWithText(const QString& replacement) {
    if (replacement.isEmpty())
        return;
    const QString shown = interval_->fullUnitsName();
    // Tries the typed text alone, then behind ever longer beginnings of the shown name. With
    // "minutes" shown and months offered, "o" matches nothing by itself but "mo" finds months.
    // Within one length the first match in offered order wins, and no match leaves the units
    // alone.
    for (int n = 0; n < std::max<int>(1, int(shown.size())); ++n) {
        const QString candidate = shown.left(n) + replacement;
        for (const qint64 units : mapping_) {
            if (pickerPluralName(units).startsWith(candidate, Qt::CaseInsensitive)) {
                interval_->setUnits(units);
                reportChange();
                return;
            }
        }
    }
}

// The tags have the same meaning as setCurrentValue()'s argument for the selected cell: a mapping
// position for units, otherwise the amount itself.
std::vector<IntervalPicker::MenuItem> IntervalPicker::menuItemsForSelectedCell() const {
    std::vector<MenuItem> items;
    if (selected_ == Cell::units) {
        const qint64 current = interval_->units();
        for (std::size_t i = 0; i < mapping_.size(); ++i) {
            const qint64 units = mapping_[i];
            // Sets days and longer units, forever, and never apart from what comes before. The
            // first entry gets no line, as when the list starts at days.
            const bool separated = units == IntervalBridge::day || units == IntervalBridge::forever ||
                                   units == IntervalBridge::never;
            items.push_back({pickerPluralName(units), qint64(i), units == current, separated && !items.empty()});
        }
        return items;
    }
    const qint64 minimum = qint64(std::trunc(minimumAmount_));
    const qint64 maximum = qint64(std::trunc(maximumAmount_));
    const qint64 current = interval_->amount();
    std::vector<qint64> amounts(std::begin(pickerAmountPresets), std::end(pickerAmountPresets));
    // A current amount that is no preset gets its own entry in order: 7 goes between 5 and 10. The
    // limits below still apply, so an amount outside them is not listed and no entry is checked.
    if (std::find(amounts.begin(), amounts.end(), current) == amounts.end())
        amounts.insert(std::upper_bound(amounts.begin(), amounts.end(), current), current);
    for (const qint64 amount : amounts) {
        if (amount < minimum || amount > maximum)
            continue;
        items.push_back({QString::number(amount), amount, amount == current, false});
    }
    return items;
}

QMenu* IntervalPicker::makeMenu() {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const MenuItem& item : menuItemsForSelectedCell()) {
        if (item.separatorBefore)
            menu->addSeparator();
        QAction* action = menu->addAction(item.title);
        action->setCheckable(true);
        action->setChecked(item.checked);
        // The cell and tag are copied because the item list is gone by the time an entry is
        // chosen. If editing ended while the menu was open, the cell is selected again first, so
        // that the tag is not taken for the other kind of value.
        connect(action, &QAction::triggered, this, [this, cell = selected_, tag = item.tag] {
            if (selected_ == Cell::none)
                editCell(cell);
            setCurrentValue(tag);
        });
    }
    return menu;
}

void IntervalPicker::showMenu() {
    const Frames f = frames();
    const QRect cell = selected_ == Cell::amount ? f.amount : f.units;
    // popup() returns at once; the choice arrives later through the action's triggered signal.
    makeMenu()->popup(mapToGlobal(cell.bottomLeft()));
}

// Shared by painting and mouse handling, so clicks land on the cells as drawn.
IntervalPicker::Frames IntervalPicker::frames() const {
    const QFontMetrics metrics(font());
    const int amountWidth = metrics.horizontalAdvance(QString::number(qint64(std::trunc(maximumAmount_)))) + 6;
    const int cellHeight = metrics.height() + 2;
    Frames f;
    f.stepper = QRect(width() - pickerStepperWidth, 0, pickerStepperWidth, height());
    f.amount = QRect(2, (height() - cellHeight) / 2, amountWidth, cellHeight);
    // QRect::right() is the last pixel inside. At a width of 100 the stepper starts at 87, the
    // units cell ends at 84 and the border at 85.
    f.units = QRect(f.amount.right() + 1, f.amount.y(), f.stepper.x() - f.amount.right() - 3, cellHeight);
    f.border = QRect(0, 0, width() - pickerStepperWidth - 1, height());
    return f;
}

QSize IntervalPicker::sizeHint() const {
    const QFontMetrics metrics(font());
    // Must match the amount width in frames(), otherwise the units cell gets more or less room
    // than planned here. The size policy is fixed, so layouts use this hint as the actual size.
    const int amountWidth = metrics.horizontalAdvance(QString::number(qint64(std::trunc(maximumAmount_)))) + 6;
    const int unitsWidth = metrics.horizontalAdvance(QStringLiteral("seconds")) + 8;
    return {amountWidth + unitsWidth + pickerStepperWidth + 6, metrics.height() + 7};
}

// Lightness runs from 0 to 255, so a window colour in the lower half counts as dark.
bool IntervalPicker::isDark() const { return palette().color(QPalette::Window).lightness() < 128; }

void IntervalPicker::mousePressEvent(QMouseEvent* event) {
    if (!isEnabled() || event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    const Frames f = frames();
    const int x = event->position().toPoint().x();
    Cell clicked = Cell::none;
    // With forever or never the amount's area counts as part of the units cell, so a click there
    // still selects something.
    if (x <= f.amount.right() && !isForeverOrNever())
        clicked = Cell::amount;
    else if (x < f.stepper.x())
        clicked = Cell::units;
    if (clicked != Cell::none) {
        // A click into the cell being edited opens its menu.
        if (clicked == selected_) {
            showMenu();
            return;
        }
        editCell(clicked);
        return;
    }
    // Reached only for the stepper. It keeps the cell last edited, and the half that was clicked
    // gives the direction.
    editCell(Cell::none);
    step(event->position().y() < f.stepper.center().y() ? 1 : -1);
}

void IntervalPicker::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The focus is coming back from a menu, so the cell that was being edited stays selected.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    // Tab enters at the near end and Shift+Tab at the far end, so moving through the cells goes on
    // in the same direction.
    if (event->reason() == Qt::TabFocusReason)
        editCell(leftmostCell());
    else if (event->reason() == Qt::BacktabFocusReason)
        editCell(Cell::units);
    else
        editCell(Cell::none);
}

void IntervalPicker::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // Opening the menu takes the focus for a while; ending the edit then would clear the cell the
    // menu is for.
    if (event->reason() != Qt::PopupFocusReason)
        endEditing();
}

void IntervalPicker::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A disabled picker takes no more input, so an open edit is finished, with its signal, at this
    // point.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        endEditing();
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        update();
}

void IntervalPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Frames f = frames();
    const BorderColors colors = borderColors(isDark());
    painter.fillRect(f.border, colors.fill);
    painter.setPen(QPen(colors.inner, 0.5));
    painter.drawRect(QRectF(f.border).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setPen(QPen(colors.outer, 0.5));
    painter.drawRect(QRectF(f.border).adjusted(0, 0, -0.5, -0.5));

    const auto drawCell = [&](const QRect& rect, const QString& text, Cell cell, Qt::Alignment align) {
        // editCell() can select a cell while the picker has no focus, so the highlight needs both
        // conditions.
        const bool selected = selected_ == cell && hasFocus();
        if (selected)
            painter.fillRect(rect, palette().color(QPalette::Highlight));
        const QColor textColor = isDark() ? QColor(Qt::white) : QColor(Qt::black);
        painter.setPen(selected ? palette().color(QPalette::HighlightedText)
                                : (isEnabled() ? textColor : palette().color(QPalette::Disabled, QPalette::Text)));
        painter.drawText(rect.adjusted(1, 0, -1, 0), int(align | Qt::AlignVCenter), text);
    };
    if (!isForeverOrNever())
        drawCell(f.amount, QString::number(interval_->amount()), Cell::amount, Qt::AlignRight);
    drawCell(f.units, interval_->fullUnitsName(), Cell::units, Qt::AlignLeft);

    // The stepper: two arrows, up above down.
    painter.setRenderHint(QPainter::Antialiasing);
    // The arrows are filled shapes without an outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QPointF c = QRectF(f.stepper).center();
    // Both arrows are 6 pixels wide and 4 high and start 2 pixels from the centre, the same line
    // at which a click changes from up to down.
    painter.drawPolygon(QPolygonF({QPointF(c.x() - 3, c.y() - 2), QPointF(c.x() + 3, c.y() - 2), QPointF(c.x(), c.y() - 6)}));
    painter.drawPolygon(QPolygonF({QPointF(c.x() - 3, c.y() + 2), QPointF(c.x() + 3, c.y() + 2), QPointF(c.x(), c.y() + 6)}));
}

}  // namespace lumivex
