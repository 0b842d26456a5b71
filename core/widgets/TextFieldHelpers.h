#pragma once
// Text fields are QLineEdits (input) and QLabels (prompts and wrapped text).

#include <QAbstractSlider>
#include <QLabel>
#include <QLineEdit>
#include <QString>

namespace lumivex {

bool zarvo_containsSomething(const QLineEdit* field);
bool zarvo_containsSomething(const QLabel* field);
// An empty or null text changes nothing; otherwise the text, ending in ":", becomes the field's.
void zarvo_setPromptLabel(QLineEdit* field, const QString& label);
void zarvo_setPromptLabel(QLabel* field, const QString& label);
// A null text shows as "".
void zarvo_setFieldValue(QLineEdit* field, const QString& value);
void zarvo_setFieldValue(QLabel* field, const QString& value);

// The field's whole-number value, read as the older panes read it: leading white space, a sign and
// the digits that follow; 0 when there are none.
qint64 fieldIntegerValue(const QLineEdit* field);

// Keeps the field and the slider in step. A slider whose maximum is above 1000 counts seconds while
// the field shows minutes. With `usingFieldValue` a typed value within the slider's range moves the
// slider; otherwise (or when the typed value is out of range) the field gets the slider's value.
// Answers the value the slider stands at, in the slider's unit.
qint64 zarvo_syncronizeWithIntegerSlider(QLineEdit* field, QAbstractSlider* slider, bool usingFieldValue);

// Grows the label's window downwards so that the word-wrapped text fits the label at its width,
// keeping the label's top edge and moving the views around it by their places. False (and no
// change) when the text fits already.
bool zarvo_resizeWindowVerticallyToFit(QLabel* field);

}  // namespace lumivex
