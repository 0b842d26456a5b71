#pragma once

#include <QLineEdit>
#include <QLocale>

#include <optional>

namespace lumivex {

// A number field that shows and reads its value in the user's locale without group separators.
// An edit is handed on when editing ends (Return or leaving the field); text that is no number is
// replaced by the value shown before.
class LocaleNumberField final : public QLineEdit {
    Q_OBJECT
public:
    // decimals 0: whole numbers only.
    explicit LocaleNumberField(int decimals = 0, QWidget* parent = nullptr);

    // Shows the value, unless the user is typing in the field.
    void setValue(double value);
    double value() const { return value_; }

    static QString format(double value, int decimals, const QLocale& locale = QLocale());
    static std::optional<double> parse(const QString& text, int decimals, const QLocale& locale = QLocale());

signals:
    void valueEdited(double value);

private:
    void commit();

    int decimals_;
    double value_ = 0;
};

}  // namespace lumivex
