/*
 * Keeps the last number set by the owner apart from the text being typed. When editing ends,
 * commit() reports a changed number through valueEdited, but value_ changes only in setValue(), so
 * the owner must answer with setValue() for the number to stay.
 */
#include "settings-ui/controls/LocaleNumberField.h"

#include <cmath>

namespace lumivex {

LocaleNumberField::LocaleNumberField(int decimals, QWidget* parent) : QLineEdit(parent), decimals_(decimals) {
    setAlignment(Qt::AlignCenter);
    connect(this, &QLineEdit::editingFinished, this, &LocaleNumberField::commit);
}

QString LocaleNumberField::format(double value, int decimals, const QLocale& locale) {
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    if (decimals == 0) return plain.toString(qint64(std::llround(value)));
    // Trailing zeros dropped: 12.5 reads "12.5", 3 reads "3".
    return plain.toString(value, 'g', 15);
}

std::optional<double> LocaleNumberField::parse(const QString& text, int decimals, const QLocale& locale) {
    const QString trimmed = text.trimmed();
    bool ok = false;
    if (decimals == 0) {
        const qint64 number = locale.toLongLong(trimmed, &ok);
        if (ok) return double(number);
        return std::nullopt;
    }
    const double number = locale.toDouble(trimmed, &ok);
    if (ok) return number;
    return std::nullopt;
}

void LocaleNumberField::setValue(double value) {
    value_ = value;
    // A refresh while the user is typing updates value_ only and leaves the unfinished text alone.
    if (!hasFocus() || !isModified()) setText(format(value, decimals_));
}

void LocaleNumberField::commit() {
    if (!isModified()) return;
    // Cleared before the signal, so that a setValue() made in answer to it can replace the text
    // although the field still has the focus.
    setModified(false);
    const auto number = parse(text(), decimals_);
    if (!number) {
        setText(format(value_, decimals_));
        return;
    }
    emit valueEdited(*number);
    // The owner may have clamped or refused it: show what it holds now.
    setText(format(value_, decimals_));
}

}  // namespace lumivex
