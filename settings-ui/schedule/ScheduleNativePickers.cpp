#include "settings-ui/schedule/ScheduleNativePickers.h"

#include "activity/CalendarManager.h"
#include "activity/widgets/CalendarPopup.h"
#include "model/break/BreakBridge.h"
#include "platform/SystemTimeZone.h"
#include "settings-ui/schedule/SchedulePageModel.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QStandardItemModel>

namespace lumivex {

void setSchedulePopUpItems(QComboBox* popUp, const std::vector<SchedulePopUpItem>& items) {
    const QSignalBlocker blocker(popUp);
    if (popUp->count() != int(items.size())) {
        popUp->clear();
        for (const auto& item : items) popUp->addItem(item.title, item.value);
    }
    auto* model = qobject_cast<QStandardItemModel*>(popUp->model());
    for (int i = 0; i < int(items.size()); ++i) {
        popUp->setItemText(i, items[std::size_t(i)].title);
        popUp->setItemData(i, items[std::size_t(i)].value);
        if (model) model->item(i)->setEnabled(items[std::size_t(i)].enabled);
    }
}

void selectSchedulePopUpValue(QComboBox* popUp, int value) {
    const QSignalBlocker blocker(popUp);
    popUp->setCurrentIndex(popUp->findData(value));
}

IntervalPickerField* makeScheduleIntervalField(IntervalBinding binding, std::vector<Interval::Units> units,
                                               qint64 minimum, qint64 maximum, QWidget* parent) {
    IntervalPickerFieldOptions options;
    options.includedUnits = std::move(units);
    options.minimumAmount = minimum;
    options.maximumAmount = maximum;
    return new IntervalPickerField(std::move(binding), std::move(options), parent);
}

ScheduleNextDuePicker::ScheduleNextDuePicker(Binding<Date> date, QWidget* parent)
    : QDateTimeEdit(parent), date_(std::move(date)) {
    setCalendarPopup(false);
    // Date, hours, minutes and seconds.
    QString format = QLocale().dateTimeFormat(QLocale::ShortFormat);
    if (!format.contains(QStringLiteral("ss"))) format.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
    setDisplayFormat(format);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The fields hold the system zone's wall clock as if it were UTC: in local time the edit would
    // convert through the C library, which looks at the zone file, on every value shown or compared.
    setTimeSpec(Qt::UTC);
    // Each section typed would otherwise be a new due date, each one rescheduling the break and
    // written to its state: the date is taken once typed out.
    setKeyboardTracking(false);
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] { take(); });
}

void ScheduleNextDuePicker::take() {
    typing_ = false;
    movedOnByTyping_ = false;
    // What the field shows, whatever way it is left.
    interpretText();
    const QDateTime value = dateTime();
    const Date date = Date::fromQDateTime(QDateTime(value.date(), value.time(), SystemTimeZone::current()));
    if (date == date_.get()) return;
    date_.set(date);
}

void ScheduleNextDuePicker::stepBy(int steps) {
    QDateTimeEdit::stepBy(steps);
    take();
}

void ScheduleNextDuePicker::keyPressEvent(QKeyEvent* event) {
    // A modifier pressed on the way to a character (Shift for ":") is no key of its own.
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        QDateTimeEdit::keyPressEvent(event);
        return;
    default:
        break;
    }
    const QString text = event->text();
    const bool plain = !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    const bool printable = plain && text.size() == 1 && text.at(0).isPrint();
    const bool separator = printable && !text.at(0).isLetterOrNumber();
    if (separator && movedOnByTyping_) {
        // The field moved on by itself as the section filled: this separator only says so.
        movedOnByTyping_ = false;
        event->accept();
        return;
    }
    // After Select All the whole date is replaced from its first section on; the edit itself would
    // take the first key as the whole text and refuse the next.
    if (printable && !separator && lineEdit()->hasSelectedText() && lineEdit()->selectedText() == lineEdit()->text())
        setSelectedSection(sectionAt(0));
    const int section = currentSectionIndex();
    const QString before = lineEdit()->text();
    QDateTimeEdit::keyPressEvent(event);
    movedOnByTyping_ = printable && !separator && currentSectionIndex() != section;
    if (lineEdit()->text() != before) typing_ = true;
}

void ScheduleNextDuePicker::showValue() {
    // A date being typed is the user's until it is taken.
    if (typing_) return;
    const QDateTime wall = date_.get().toQDateTime().toTimeZone(SystemTimeZone::current());
    const QDateTime value(wall.date(), wall.time(), QTimeZone::utc());
    if (value == dateTime()) return;
    const QSignalBlocker blocker(this);
    setDateTime(value);
    ++valuesShown_;
}

ScheduleCalendarPicker::ScheduleCalendarPicker(SchedulePageModel* model, QWidget* parent)
    : QComboBox(parent), model_(model), revision_(model->calendarRevision()) {
    setFixedWidth(180);
    setToolTip(QStringLiteral("Select the calendar with events to schedule breaks."));
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        const QVariant identifier = itemData(index);
        // Only calendar items carry an identifier text.
        if (identifier.typeId() == QMetaType::QString) model_->chooseCalendar(identifier.toString());
        else performFilesItem(index);
    });
    setCalendarFilesItemsByOwner(this);
    loadMenu();
}

void ScheduleCalendarPicker::showRevision(int revision) {
    // A page made before its break was shown built an empty menu; a page shown again after a
    // restart has no new revision to wait for.
    if (revision == revision_ && builtFor_ == model_->breakItem().get()) return;
    revision_ = revision;
    loadMenu();
}

void ScheduleCalendarPicker::performFilesItem(int index) {
    const QString title = itemText(index);
    QPointer<ScheduleCalendarPicker> self = this;
    // Never inside the pop-up's own signal: the file dialog's event loop may rebuild the page,
    // and the pop-up with it, under the choice still being delivered.
    model_->queue()->async([self, title] {
        if (!self || !self->model_->calendar()) return;
        int found = -1;
        for (int i = 0; i < self->count() && found < 0; ++i)
            if (self->itemText(i) == title && self->itemData(i).typeId() == QMetaType::QVariantMap) found = i;
        if (found >= 0) performCalendarFilesItem(self->model_->calendar(), self, found, self->window());
    });
}

void ScheduleCalendarPicker::loadMenu() {
    ++menuBuilds_;
    const QSignalBlocker blocker(this);
    clear();
    const auto& item = model_->breakItem();
    builtFor_ = item.get();
    if (!item) return;
    if (!model_->calendar()) return;
    // Lets the manager store back a calendar it found by its titles.
    model_->calendar()->calendarForBreak(*item->document());
    // The user's calendars by account; they arrive on the main queue, after this call.
    preparePopup(model_->calendar(), this, item->document()->schedule()->calendarIdentifier());
}

}  // namespace lumivex
