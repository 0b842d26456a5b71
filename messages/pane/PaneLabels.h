#pragma once

#include <QLabel>
#include <QPalette>
#include <QString>

namespace lumivex {

// A label that shows its text as typed: catalog texts that look like HTML stay characters.
inline QLabel* messagePlainLabel(const QString& text, QWidget* parent, bool wrap = true) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(wrap);
    return label;
}

// The dimmer colour of secondary lines.
inline void makeMessageSecondary(QLabel* label) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    label->setPalette(palette);
}

}  // namespace lumivex
