/*
 * Fills prompts and values, keeps a number field in step with a slider, and grows a window to fit
 * wrapped text. The slider code works in the slider's unit and converts only when it reads or
 * writes the field.
 */
#include "core/widgets/TextFieldHelpers.h"

#include "core/NumberText.h"
#include "core/widgets/ViewHelpers.h"
#include "core/widgets/WindowHelpers.h"

#include <QtNumeric>

#include <limits>

namespace lumivex {

namespace {

QString promptText(const QString& label) {
    return label.endsWith(QLatin1Char(':')) ? label : label + QLatin1Char(':');
}

}  // namespace

bool zarvo_containsSomething(const QLineEdit* field) {
    return !field->text().isEmpty();
}

bool zarvo_containsSomething(const QLabel* field) {
    return !field->text().isEmpty();
}

void zarvo_setPromptLabel(QLineEdit* field, const QString& label) {
    if (!label.isEmpty()) field->setText(promptText(label));
}

void zarvo_setPromptLabel(QLabel* field, const QString& label) {
    if (!label.isEmpty()) field->setText(promptText(label));
}

void zarvo_setFieldValue(QLineEdit* field, const QString& value) {
    field->setText(value.isNull() ? QString(QLatin1String("")) : value);
}

void zarvo_setFieldValue(QLabel* field, const QString& value) {
    field->setText(value.isNull() ? QString(QLatin1String("")) : value);
}

qint64 fieldIntegerValue(const QLineEdit* field) {
    return leadingIntegerValue(field->text());
}

qint64 zarvo_syncronizeWithIntegerSlider(QLineEdit* field, QAbstractSlider* slider, bool usingFieldValue) {
    const bool minutes = slider->maximum() > 1000;
    // With a slider maximum of 3600, a typed 5 becomes 300 on the slider, and a slider at 300
    // shows 5 in the field.
    const qint64 factor = minutes ? 60 : 1;
    qint64 value = 0;
    bool inRange = false;
    if (usingFieldValue) {
        // Absurd input saturates instead of overflowing; it is out of range either way.
        if (qMulOverflow(fieldIntegerValue(field), factor, &value))
            value = fieldIntegerValue(field) < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        inRange = value >= slider->minimum() && value <= slider->maximum();
    } else {
        value = slider->value();
    }
    if (usingFieldValue && inRange) {
        // The range check has already bounded the value by the slider's int limits, so the cast
        // loses nothing.
        slider->setValue(int(value));
        return value;
    }
    // An out-of-range entry is dropped: the slider's position replaces it here and then overwrites
    // the typed text.
    if (usingFieldValue) value = slider->value();
    field->setText(QString::number(value / factor));
    return value;
}

bool zarvo_resizeWindowVerticallyToFit(QLabel* field) {
    const int width = field->width();
    int needed = field->heightForWidth(width);
    // heightForWidth gives -1 when the label's height doesn't depend on its width, as without word
    // wrap; the size hint stands in then.
    if (needed < 0) needed = field->sizeHint().height();
    if (needed <= field->height()) return false;
    // The masks are adjusted before the frame changes and put back after it. The early return
    // comes before this step, so it leaves nothing to restore.
    const QList<quint32> masks = zarvo_adjustAutoresizeMasks(field);
    zarvo_setFrameSoView(field->window(), field, QSizeF(width, needed), false);
    zarvo_restoreAutoresizeMasks(field, masks);
    return true;
}

}  // namespace lumivex
