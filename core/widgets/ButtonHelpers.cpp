#include "core/widgets/ButtonHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QPalette>
#include <QVariant>

namespace lumivex {

namespace {

const char* const textColorProperty = "lumivex.textColor";
const char* const colorWellProperty = "lumivexColorWell";

// The title is drawn in ButtonText by push buttons and in WindowText by check boxes and radios.
constexpr QPalette::ColorRole titleRoles[] = {QPalette::ButtonText, QPalette::WindowText};
constexpr QPalette::ColorGroup colorGroups[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};

bool isOn(const QAbstractButton* button) {
    if (auto* box = qobject_cast<const QCheckBox*>(button)) return box->checkState() != Qt::Unchecked;
    return button->isChecked();
}

QList<QAbstractButton*> radiosOf(const QAbstractButton* button) {
    QList<QAbstractButton*> radios;
    const QWidget* parent = button ? button->parentWidget() : nullptr;
    if (!parent) return radios;
    const QByteArray action = controlAction(button);
    for (QObject* child : parent->children()) {
        auto* sibling = qobject_cast<QAbstractButton*>(child);
        if (sibling && controlAction(sibling) == action) radios.append(sibling);
    }
    return radios;
}

}  // namespace

std::optional<QColor> zarvo_textColor(const QAbstractButton* button) {
    if (button->text().isEmpty()) return QApplication::palette(button).color(QPalette::ButtonText);
    const QVariant color = button->property(textColorProperty);
    if (!color.isValid()) return std::nullopt;
    return color.value<QColor>();
}

void zarvo_setTextColor(QAbstractButton* button, const std::optional<QColor>& color) {
    QPalette palette = button->palette();
    const QPalette inherited =
        button->parentWidget() ? button->parentWidget()->palette() : QApplication::palette(button);
    for (QPalette::ColorGroup group : colorGroups) {
        for (QPalette::ColorRole role : titleRoles) {
            palette.setColor(group, role, color ? *color : inherited.color(group, role));
        }
    }
    button->setPalette(palette);
    button->setProperty(textColorProperty, color ? QVariant(*color) : QVariant());
}

void zarvo_setColorWellColor(QAbstractButton* well, const QColor& color) {
    // A rule with no selector would reach every widget that takes its style from the button: the
    // tool tip (drawn on the button's colour, hard to read) and a colour dialog parented to it.
    // The property picks out this button alone.
    well->setProperty(colorWellProperty, true);
    // A face drawn by the rule draws no focus of its own: the border shows where the keyboard is.
    well->setStyleSheet(color.isValid() ? QStringLiteral("*[%1=\"true\"] { background-color: %2; border: 1px solid palette(mid); }"
                                                         "*[%1=\"true\"]:focus { border: 2px solid palette(highlight); }")
                                              .arg(QLatin1String(colorWellProperty), color.name(QColor::HexArgb))
                                        : QString());
}

void zarvo_displayMenu(QAbstractButton* button, QMenu* menu) {
    zarvo_displayMenu(button, menu, 4.0);
}

void zarvo_displayMenu(QAbstractButton* button, QMenu* menu, double withOffset) {
    zarvo_displayMenu(button, menu, 0.0, withOffset);
}

void zarvo_displayMenu(QAbstractButton* button, QMenu* menu, double withHorizontalOffset, double verticalOffset) {
    const QPoint local(qRound(withHorizontalOffset), button->height() + qRound(verticalOffset));
    menu->popup(button->mapToGlobal(local));
}

void zarvo_enumerateRadiosUsingBlock(const QAbstractButton* button, const RadioBlock& block) {
    bool stop = false;
    for (QAbstractButton* radio : radiosOf(button)) {
        block(radio, stop);
        if (stop) return;
    }
}

QAbstractButton* zarvo_radioPassingTest(const QAbstractButton* button, const RadioTest& test) {
    QAbstractButton* found = nullptr;
    zarvo_enumerateRadiosUsingBlock(button, [&](QAbstractButton* radio, bool& stop) {
        if (test(radio, stop)) {
            found = radio;
            stop = true;
        }
    });
    return found;
}

void zarvo_selectRadioWithTag(const QAbstractButton* button, qint64 tag) {
    const QList<QAbstractButton*> radios = radiosOf(button);
    // Exclusive radios refuse to be turned off one by one; the group is set as a whole instead.
    QList<QAbstractButton*> exclusive;
    for (QAbstractButton* radio : radios) {
        if (radio->autoExclusive()) {
            exclusive.append(radio);
            radio->setAutoExclusive(false);
        }
    }
    for (QAbstractButton* radio : radios) {
        const bool on = controlTag(radio) == tag;
        if (on && !radio->isCheckable()) radio->setCheckable(true);
        if (radio->isCheckable()) radio->setChecked(on);
    }
    for (QAbstractButton* radio : exclusive) radio->setAutoExclusive(true);
}

qint64 zarvo_selectedRadioTag(const QAbstractButton* button) {
    for (QAbstractButton* radio : radiosOf(button)) {
        if (isOn(radio)) return controlTag(radio);
    }
    return 0;
}

void zarvo_setRadiosEnabled(const QAbstractButton* button, bool enabled) {
    for (QAbstractButton* radio : radiosOf(button)) radio->setEnabled(enabled);
}

bool zarvo_radiosEnabled(const QAbstractButton* button) {
    return !button->testAttribute(Qt::WA_ForceDisabled);
}

}  // namespace lumivex
