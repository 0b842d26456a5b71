#pragma once
// Plain-text helpers shared by the whole program: numbers and time spans as words, composing texts
// from optional pieces, filters, substrings by count and by marker, a two-way mapping written as text,
// version strings, Base64 and identifiers.
//
// Conventions: counts and indexes are UTF-16 code units, as QString counts them. A null QString stands
// for a missing text (an absent word, "no result"); an empty but non-null QString is a given, empty
// text. Functions named for a mutable receiver take it by reference and change it in place.
// Numbers are read from text as NumberText.h reads them (leadingIntegerValue, leadingFloatValue).

#include "core/NumberText.h"

#include <QJsonObject>
#include <QString>
#include <QStringConverter>
#include <QStringList>
#include <QVariant>

#include <compare>
#include <functional>

namespace lumivex {

// ---- Numbers and words -------------------------------------------------------------------------

QString zarvo_stringWithIntegerValue(qint64 value);
QString zarvo_stringWithBoolValue(bool value);
// The value with a fixed number of decimals ("%.2f" for 2 places).
QString zarvo_stringWithFloatValue(double value, qint64 places);
// Six decimals with trailing zeros and then a bare "." removed: 1.5 -> "1.5", 2.0 -> "2".
QString zarvo_stringWithTruncatedFloatValue(double value);
// Only the word: the zero word for 0 (when given), the singular for 1 or -1 (when given), else the
// plural (which may be null).
QString zarvo_stringWithIntegerValue(qint64 value, const QString& zero, const QString& singular,
                                     const QString& plural);
// The same with exact comparisons against 0.0 and +-1.0.
QString zarvo_stringWithFloatValue(double value, const QString& zero, const QString& singular,
                                   const QString& plural);
QString zarvo_stringWithIntegerValue(qint64 value, qsizetype minimumLength, const QString& paddedWith,
                                     bool padLeft);
// At least ten zero-filled digits ("%0.10ld"), then the last `digits` characters of that text.
QString zarvo_stringWithLeadingZeroesForIntegerValue(qint64 value, qint64 digits);
// "Zero KB", "%ld bytes", then KB, MB and GB with one decimal (1024-based).
QString zarvo_stringAsBytesWithInteger(qint64 bytes);
// Characters of the value in decimal, a minus sign included.
qsizetype zarvo_lengthOfInteger(qint64 value);
qint64 zarvo_signedLength(const QString& receiver);

// ---- Time spans ---------------------------------------------------------------------------------
// A month counts as 31 days and a year as 12 such months (372 days). Negative spans end in seconds.

// The largest unit with an amount of at least 1, one decimal: 5400 -> "1.5 hours".
QString zarvo_stringWithTimeInterval(double seconds, const QString& suffix = {});
// The same unit, rounded to a whole number (halves to even): 90 -> "2 minutes"; 59.5 -> "60 seconds".
QString zarvo_stringWithRoundedTimeInterval(double seconds, const QString& suffix = {});
// Minutes and seconds with their words, "2 minutes 5 seconds". A null word leaves its part out; the
// result is null only when neither part can be made.
QString zarvo_stringWithSeconds(qint64 seconds, const QString& minuteSingular, const QString& minutesPlural,
                                const QString& secondSingular, const QString& secondsPlural);

// ---- Composing texts ----------------------------------------------------------------------------

// `other` when it is not null, else the receiver.
QString zarvo_or(const QString& receiver, const QString& other);
// Whether the text contains the term, case and accents ignored (type-to-select, filters); an empty
// term is contained nowhere.
bool zarvo_localizedStandardContains(const QString& text, const QString& term);
// Null when both the keyword and the alternative are null; else zarvo_appendPrefix on a new text.
QString zarvo_stringWithPrefix(const QString& prefix, const QString& keyword, const QString& suffix,
                               const QString& alternative);
// Appends `string` when it is non-empty, else `alternative` when that is non-empty.
void zarvo_appendString(QString& receiver, const QString& string, const QString& alternative);
// With a non-empty keyword: separator (only after existing text), prefix, keyword, suffix, each when
// non-empty. With an empty keyword: only the alternative.
void zarvo_appendSeparator(QString& receiver, const QString& separator, const QString& prefix,
                           const QString& keyword, const QString& suffix, const QString& alternative);
void zarvo_appendPrefix(QString& receiver, const QString& prefix, const QString& keyword,
                        const QString& suffix, const QString& alternative);
// Appends the keyword, preceded by `separator` when the receiver already holds text.
void zarvo_appendPrefix(QString& receiver, const QString& separator, const QString& keyword);

// The part at `index` of the receiver split at " | ", or "" past the last part.
QString zarvo_indexedBy(const QString& receiver, qsizetype index);

// ---- Tests and comparisons ----------------------------------------------------------------------

bool zarvo_containsSomething(const QString& receiver);
// Compared case-insensitively with every " " removed from both sides.
std::weak_ordering zarvo_caseAndSpaceInsensitiveCompare(const QString& receiver, const QString& other);
// Whether the receiver's lower-case letters contain the other's (an empty needle is never contained).
bool zarvo_containsStringLetters(const QString& receiver, const QString& other);
bool zarvo_isLetterEquivalentToString(const QString& receiver, const QString& other);
// Runs of characters up to white space, after skipping white space and punctuation.
qint64 zarvo_wordCount(const QString& receiver);

// ---- Filters and transformations ----------------------------------------------------------------

using CharacterSet = std::function<bool(QChar)>;

QString zarvo_digitsOnly(const QString& receiver);
QString zarvo_lowercasedLettersOnly(const QString& receiver);
QString zarvo_lowercasedLettersOrDigitsOnly(const QString& receiver);
QString zarvo_stringByRemovingCharactersInSet(const QString& receiver, const CharacterSet& set);
void zarvo_deleteCharactersInSet(QString& receiver, const CharacterSet& set);
// Canonically decomposed, combining marks removed; the result stays decomposed.
QString zarvo_stringByRemovingDiacriticalMarks(const QString& receiver);
// Drops every double quote; spaces inside quotes become "&SP&".
QString zarvo_stringByRemovingQuotesAndSpaces(const QString& receiver);
QString zarvo_stringByRemovingPrefix(const QString& receiver, const QString& prefix);
QString zarvo_stringByRemovingSuffix(const QString& receiver, const QString& suffix);
// Only the space character " " counts; tabs and line ends stay.
QString zarvo_stringByDeletingLeadingSpaces(const QString& receiver, bool leadingSpaces, bool trailingSpaces);
void zarvo_deleteLeadingSpaces(QString& receiver, bool leadingSpaces, bool trailingSpaces);
// Adds the whole pad (" " when null) once per missing character, in front or behind.
QString zarvo_stringWithMinimumLength(const QString& receiver, qsizetype minimumLength,
                                      const QString& paddedWith, bool padLeft);
// Word-wraps each line of the receiver into pieces of at most `length` characters; a longer word
// stands alone, unbroken. Pieces keep the white space that follows their words.
QStringList zarvo_componentsSeparatedByLength(const QString& receiver, qsizetype length);
// Characters in reverse order; a surrogate pair stays one character.
QString zarvo_reverse(const QString& receiver);
// Every literal occurrence replaced; an empty target replaces nothing.
void zarvo_replaceAllOccurrencesOf(QString& receiver, const QString& target, const QString& replacement);
void zarvo_caseInsensitiveReplaceAllOccurrencesOf(QString& receiver, const QString& target,
                                                  const QString& replacement);

// ---- Substrings ---------------------------------------------------------------------------------

// n >= 0: the first n characters. n < 0: all but the last -n.
QString zarvo_left(const QString& receiver, qint64 n);
// n >= 0: the last n characters. n < 0: all but the first -n.
QString zarvo_right(const QString& receiver, qint64 n);
QString zarvo_from(const QString& receiver, quint64 start, quint64 length);
// Both ends inclusive; "" when `to` is before `start`.
QString zarvo_fromTo(const QString& receiver, quint64 start, quint64 to);
// The text after the first occurrence of the marker, or the whole receiver.
QString zarvo_substringFromString(const QString& receiver, const QString& marker);
// The text before the first occurrence of the marker, or the whole receiver.
QString zarvo_substringToString(const QString& receiver, const QString& marker);

struct TextRange {
    static constexpr qsizetype notFound = -1;
    qsizetype location = notFound;
    qsizetype length = 0;
    bool found() const { return location != notFound; }
    bool operator==(const TextRange&) const = default;
};

// From the first `from` to the first `to` after it: inclusive covers both markers, exclusive only
// the text between them.
TextRange zarvo_rangeFromString(const QString& receiver, const QString& from, const QString& to,
                                bool inclusive = false);
// The text between the markers, or `defaultString` when they are not found in that order.
QString zarvo_substringFromString(const QString& receiver, const QString& from, const QString& to,
                                  const QString& defaultString);

// ---- Mapping written as text ("0=none;1=short;2=long") ------------------------------------------

// The other side of the last entry that has the value's text on either side; else the default's
// text (null for a null default).
QString zarvo_mappedFromValue(const QString& receiver, const QVariant& value, const QVariant& withDefault);
qint64 zarvo_integerMappedFromString(const QString& receiver, const QString& string, qint64 withDefault);
QString zarvo_stringMappedFromInteger(const QString& receiver, qint64 value, const QString& withDefault);

// ---- Versions -----------------------------------------------------------------------------------

// "3.0.1b2" -> Version, General "3.0.1", IsGeneral 0, Major "3", Minor "0", Bug "1", Kind "b", Stage "2".
QJsonObject zarvo_dictionaryWithVersionComponents(const QString& receiver);
QString zarvo_versionWithDictionary(const QJsonObject& dictionary);
QString zarvo_versionWithMajor(qint64 major, qint64 minor, qint64 bug, const QString& kind, qint64 stage);

// ---- Encodings and identifiers ------------------------------------------------------------------

// Null when the text cannot be written in that encoding without loss.
QString zarvo_encodeAsBase64UsingEncoding(const QString& receiver, QStringConverter::Encoding encoding);
// Characters outside the Base64 alphabet are ignored; null when the data or the text is invalid.
QString zarvo_decodeFromBase64UsingEncoding(const QString& receiver, QStringConverter::Encoding encoding);
// 32 upper-case hexadecimal characters of a new random UUID.
QString zarvo_uuid();
// A sentence (an error's text) made a clause inside a longer line: the spaces around it and its
// closing full stops dropped, an ellipsis kept. Both programs' logs use this one rule.
QString zarvo_sentenceAsClause(const QString& sentence);

}  // namespace lumivex
