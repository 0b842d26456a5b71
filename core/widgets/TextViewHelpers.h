#pragma once
// Text views are QTextEdits; their text as attributed strings is that of AttributedString.h.
// Plain text is the text as stored, with "\n" between paragraphs; no-break spaces and line
// separators stay as they are.

#include "core/StringHelpers.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTextDocumentFragment>
#include <QTextEdit>

#include <optional>

namespace lumivex {

qsizetype zarvo_length(const QTextEdit* view);
TextRange zarvo_allRange(const QTextEdit* view);
QString zarvo_stringValue(const QTextEdit* view);
QTextDocumentFragment zarvo_attributedStringValue(const QTextEdit* view);
// RTF (attachments left out) and RTFD (images embedded) of the whole text, as AttributedString.h.
QByteArray zarvo_RTFValue(const QTextEdit* view);
QByteArray zarvo_RTFDValue(const QTextEdit* view);
// "" when nothing is selected.
QString zarvo_selectedStringValue(const QTextEdit* view);
// The whole text when nothing is selected.
QString zarvo_selectedOrAllStringValue(const QTextEdit* view);
QTextDocumentFragment zarvo_selectedAttributedStringValue(const QTextEdit* view);
QTextDocumentFragment zarvo_selectedOrAllAttributedStringValue(const QTextEdit* view);
// A null text changes nothing.
void zarvo_setStringValue(QTextEdit* view, const QString& string);
// Nil changes nothing.
void zarvo_setAttributedStringValue(QTextEdit* view, const std::optional<QTextDocumentFragment>& string);
// Data that is not RTF changes nothing.
void zarvo_setRTFValue(QTextEdit* view, const QByteArray& data);
void zarvo_setRTFDValue(QTextEdit* view, const QByteArray& data);
// The first non-empty of the RTFD data, the RTF data and the attributed string is set through its
// setter (unreadable data then changes nothing); when all three are empty, the string, or "" for a
// null one.
void zarvo_setRTFDValue(QTextEdit* view, const QByteArray& data, const QByteArray& orRTF,
                        const std::optional<QTextDocumentFragment>& orAttributedString, const QString& orString);
// Appends plain text, without the attributes of the text before it.
void zarvo_appendStringValue(QTextEdit* view, const QString& string);
void zarvo_appendAttributedStringValue(QTextEdit* view, const QTextDocumentFragment& string);
// New typing gets exactly the view's font, text colour and base colour. Qt keeps typing attributes
// with an empty cursor only, so with a selection nothing changes (the selected text keeps its own).
void zarvo_setTypingAttributesToMatchView(QTextEdit* view);
// Collapses a selection to its start.
void deselectAll(QTextEdit* view, QObject* sender = nullptr);

}  // namespace lumivex
