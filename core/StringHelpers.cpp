/*
 * Turns numbers, byte counts and time spans into text, and composes, filters, pads, cuts, maps and
 * encodes strings. The functions keep no state of their own between calls; those that take a
 * non-const receiver change it in place, and some copying forms simply run them on a copy. The
 * code point filters share one walk over the text, which keeps surrogate pairs whole, and the
 * marker searches share one find. Null and empty are told apart in many places: null stands for
 * "not given" or "failed", while empty is a real text.
 */
#include "core/StringHelpers.h"

#include "core/NumberText.h"

#include <QCoreApplication>
#include <QJsonValue>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumivex {

namespace {

// ---- Localized formats --------------------------------------------------------------------------

// Looks up a format in the program's translations; with none installed the key itself is the format.
QString localized(const char* table, const char* key) { return QCoreApplication::translate(table, key); }

// ---- Characters ---------------------------------------------------------------------------------

// Calls `f(codePoint, offset, units)` for each code point; a lone surrogate is passed as itself.
template <class F>
void forEachCodePoint(const QString& s, F&& f) {
    // Offsets and units count UTF-16 units, not characters: "A" followed by an emoji outside the
    // basic plane gives offsets 0 and 1 with units 1 and 2.
    const qsizetype size = s.size();
    for (qsizetype i = 0; i < size;) {
        const QChar c = s[i];
        if (c.isHighSurrogate() && i + 1 < size && s[i + 1].isLowSurrogate()) {
            f(QChar::surrogateToUcs4(c, s[i + 1]), i, qsizetype(2));
            i += 2;
        } else {
            f(char32_t(c.unicode()), i, qsizetype(1));
            i += 1;
        }
    }
}

// Copies the original units of each kept code point, so both halves of a surrogate pair stay or go
// together.
template <class Keep>
QString filterCodePoints(const QString& s, Keep&& keep) {
    QString out;
    out.reserve(s.size());
    forEachCodePoint(s, [&](char32_t cp, qsizetype offset, qsizetype units) {
        if (keep(cp)) out.append(s.constData() + offset, units);
    });
    return out;
}

// Marks count as well, so that an accent stored as a separate code point stays with its letter.
bool isAlphanumeric(char32_t cp) { return QChar::isLetterOrNumber(cp) || QChar::isMark(cp); }

// An empty needle occurs nowhere: markers and targets that are empty never match.
qsizetype find(const QString& haystack, const QString& needle, qsizetype from = 0,
               Qt::CaseSensitivity cs = Qt::CaseSensitive) {
    // Without this test indexOf would report an empty needle as found at `from`.
    if (needle.isEmpty()) return -1;
    return haystack.indexOf(needle, from, cs);
}

// ---- Time spans ---------------------------------------------------------------------------------

struct SpanUnit {
    // The span measured in the chosen unit, with its fraction: 1.5 for 90 seconds.
    double amount;
    QString singular;
    QString plural;
};

SpanUnit spanUnit(double seconds) {
    const double minutes = seconds / 60;
    const double hours = minutes / 60;
    const double days = hours / 24;
    const double months = days / 31;
    const double years = months / 12;
    const double weeks = days / 7;
    if (years >= 1) return {years, QStringLiteral("year"), QStringLiteral("years")};
    if (months >= 1) return {months, QStringLiteral("month"), QStringLiteral("months")};
    if (weeks >= 1) return {weeks, QStringLiteral("week"), QStringLiteral("weeks")};
    if (days >= 1) return {days, QStringLiteral("day"), QStringLiteral("days")};
    if (hours >= 1) return {hours, QStringLiteral("hour"), QStringLiteral("hours")};
    if (minutes >= 1) return {minutes, QStringLiteral("minute"), QStringLiteral("minutes")};
    return {seconds, QStringLiteral("second"), QStringLiteral("seconds")};
}

QString withSuffix(QString text, const QString& suffix) {
    if (!suffix.isEmpty()) text += u' ' + suffix;
    return text;
}

// ---- Mapping ------------------------------------------------------------------------------------

// The text a value stands for in a mapping: its own text, a number's decimal text, null for nothing.
QString describe(const QVariant& value) {
    // The null result lets zarvo_mappedFromValue tell a missing value from an empty text.
    if (!value.isValid() || value.isNull()) return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        // The shortest form that reads back as the same number: 2.0 becomes "2" and so matches a
        // key written as an integer.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return QString::number(value.toULongLong());
    default:
        return value.toString();
    }
}

// Accepts strings as well as numbers, because zarvo_dictionaryWithVersionComponents stores the
// version parts as text. A missing key, null, an array or an object counts as 0.
qint64 integerOf(const QJsonValue& value) {
    if (value.isString()) return leadingIntegerValue(value.toString());
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Converting NaN or an out-of-range double to an integer is undefined in C++, so these
        // cases are settled before the cast. The limit is 2^63, one more than the largest qint64.
        // Whatever passes is cut toward zero: 2.9 becomes 2.
        if (std::isnan(d)) return 0;
        if (d >= 9.2233720368547758e18) return std::numeric_limits<qint64>::max();
        if (d <= -9.2233720368547758e18) return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    if (value.isBool()) return value.toBool() ? 1 : 0;
    return 0;
}

}  // namespace

// ---- Numbers and words --------------------------------------------------------------------------

QString zarvo_stringWithIntegerValue(qint64 value) { return QString::number(value); }

QString zarvo_stringWithBoolValue(bool value) { return zarvo_stringWithIntegerValue(value ? 1 : 0); }

// The count of places is capped before it is narrowed to int, so a huge count cannot wrap round to
// another value.
QString zarvo_stringWithFloatValue(double value, qint64 places) {
    // A negative count of places means the default precision, as printf treats it.
    return formatFixed(value, places < 0 ? -1 : int(std::min<qint64>(places, 1000)));
}

QString zarvo_stringWithTruncatedFloatValue(double value) {
    // Starts from six places and strips what carries no information: 2.5 goes from "2.500000" to
    // "2.5". The point stops the loop, so the zeros of 100 survive.
    QString text = formatFixed(value, 6);
    while (text.endsWith(u'0')) text.chop(1);
    // Has to follow the loop: 3 is "3." only once its zeros are gone.
    if (text.endsWith(u'.')) text.chop(1);
    return text;
}

// Picks a word only; the number is not part of the result. A null word counts as not given and
// falls through to the plural, whereas an empty one is returned as it is. -1 takes the singular
// like 1.
QString zarvo_stringWithIntegerValue(qint64 value, const QString& zero, const QString& singular,
                                     const QString& plural) {
    if (value == 0 && !zero.isNull()) return zero;
    if ((value == 1 || value == -1) && !singular.isNull()) return singular;
    return plural;
}

// Compares exactly, so 1.5 and even 1.01 take the plural.
QString zarvo_stringWithFloatValue(double value, const QString& zero, const QString& singular,
                                   const QString& plural) {
    if (value == 0.0 && !zero.isNull()) return zero;
    if ((value == 1.0 || value == -1.0) && !singular.isNull()) return singular;
    return plural;
}

// Formats first, then pads: 7 with length 3, "0" and padLeft gives "007".
QString zarvo_stringWithIntegerValue(qint64 value, qsizetype minimumLength, const QString& paddedWith,
                                     bool padLeft) {
    return zarvo_stringWithMinimumLength(zarvo_stringWithIntegerValue(value), minimumLength, paddedWith, padLeft);
}

// Writes at least ten digits and keeps the last `digits` of them: 42 with 4 goes through
// "0000000042" to "0042". Asking for more than ten adds no further zeroes.
QString zarvo_stringWithLeadingZeroesForIntegerValue(qint64 value, qint64 digits) {
    return zarvo_right(QString::asprintf("%.10lld", static_cast<long long>(value)), digits);
}

// Steps are powers of 1024, and each limit belongs to the larger unit: 1023 stays in bytes, 1024
// is "1.0 KB" and 1536 is "1.5 KB". Negative counts meet the second test and are written as bytes.
// The format texts double as translation keys, so changing one here loses its translation.
QString zarvo_stringAsBytesWithInteger(qint64 bytes) {
    if (bytes == 0) return localized("ZarvoOpen", "Zero KB");
    if (bytes < 1024) return fillFormat(localized("ZarvoOpen", "%ld bytes"), {bytes});
    if (bytes < 1048576) return fillFormat(localized("ZarvoOpen", "%.1f KB"), {double(bytes) / 1024});
    if (bytes < 1073741824) return fillFormat(localized("ZarvoOpen", "%.1f MB"), {double(bytes) / 1048576});
    return fillFormat(localized("ZarvoOpen", "%.1f GB"), {double(bytes) / 1073741824});
}

// A minus sign counts too: -12 has length 3.
qsizetype zarvo_lengthOfInteger(qint64 value) { return QString::number(value).size(); }

qint64 zarvo_signedLength(const QString& receiver) { return qint64(receiver.size()); }

// ---- Time spans ---------------------------------------------------------------------------------

QString zarvo_stringWithTimeInterval(double seconds, const QString& suffix) {
    // The word follows the exact amount, not the one decimal shown: 3600 seconds give "1.0 hour",
    // 5400 give "1.5 hours".
    const SpanUnit unit = spanUnit(seconds);
    const QString word = zarvo_stringWithFloatValue(unit.amount, QString(), unit.singular, unit.plural);
    return withSuffix(formatFixed(unit.amount, 1) + u' ' + word, suffix);
}

QString zarvo_stringWithRoundedTimeInterval(double seconds, const QString& suffix) {
    // The unit comes from the unrounded amount, so 59.5 seconds stays in seconds and reads "60 seconds".
    const SpanUnit unit = spanUnit(seconds);
    // Narrowing to float first makes an amount within float precision of a half a true tie. 150
    // seconds are 2.5 minutes and round to 2.
    const double rounded = std::nearbyint(static_cast<float>(unit.amount));  // ties to even
    // Here the word follows the rounded number, so that the two agree: 80 seconds are 1.33 minutes
    // and read "1 minute".
    const QString& word = (rounded == 1.0 || rounded == -1.0) ? unit.singular : unit.plural;
    return withSuffix(formatFixed(rounded, 0) + u' ' + word, suffix);
}

// Splits into minutes and seconds only when both minute words are given. With all four words 125
// reads "2 minutes 5 seconds", 120 "2 minutes" and 45 "45 seconds"; without minute words 125 reads
// "125 seconds". Null marks a word as missing.
QString zarvo_stringWithSeconds(qint64 seconds, const QString& minuteSingular, const QString& minutesPlural,
                                const QString& secondSingular, const QString& secondsPlural) {
    const bool minuteWords = !minuteSingular.isNull() && !minutesPlural.isNull();
    qint64 rest = seconds;
    QString minuteText;
    if (minuteWords) {
        // Division cuts toward zero, so minutes and rest never have opposite signs: -125 splits
        // into -2 and -5.
        const qint64 minutes = seconds / 60;
        rest = seconds - minutes * 60;
        minuteText = QString::number(minutes) + u' '
                     + zarvo_stringWithIntegerValue(minutes, QString(), minuteSingular, minutesPlural);
    }
    // Without second words the rest is dropped and 125 leaves "2 minutes". If the minute words are
    // missing too, the result is null.
    if (secondSingular.isNull() || secondsPlural.isNull()) return minuteText;

    const QString secondText = fillFormat(localized("Localizable", "%ld %@"),
                                          {rest, zarvo_stringWithIntegerValue(rest, QString(), secondSingular,
                                                                              secondsPlural)});
    if ((seconds >= 60 || seconds <= -60) && rest != 0 && minuteWords) return minuteText + u' ' + secondText;
    // Below a full minute the minute text would be "0 minutes", so it is left out; 0 itself reads
    // as zero seconds.
    if (seconds >= -59 && seconds <= 59) return secondText;
    // Without minute words the second text already holds all the seconds.
    return minuteWords ? minuteText : secondText;
}

// ---- Composing texts ----------------------------------------------------------------------------

QString zarvo_or(const QString& receiver, const QString& other) { return other.isNull() ? receiver : other; }

QString zarvo_stringWithPrefix(const QString& prefix, const QString& keyword, const QString& suffix,
                               const QString& alternative) {
    // Null comes back only when both texts are null. If one is merely empty, the result is an
    // empty text that is not null, which is why `text` starts from "".
    if (keyword.isNull() && alternative.isNull()) return {};
    QString text = QStringLiteral("");
    zarvo_appendPrefix(text, prefix, keyword, suffix, alternative);
    return text;
}

void zarvo_appendString(QString& receiver, const QString& string, const QString& alternative) {
    if (!string.isEmpty()) receiver += string;
    else if (!alternative.isEmpty()) receiver += alternative;
}

// All the appending forms with a prefix or separator end here. "a" with separator ", ", prefix
// "(", keyword "b" and suffix ")" becomes "a, (b)". An empty keyword brings in the alternative
// alone, without separator, prefix or suffix.
void zarvo_appendSeparator(QString& receiver, const QString& separator, const QString& prefix,
                           const QString& keyword, const QString& suffix, const QString& alternative) {
    if (keyword.isEmpty()) {
        if (!alternative.isEmpty()) receiver += alternative;
        return;
    }
    // The separator is skipped while the receiver is empty, so repeated calls build a list with
    // none in front.
    if (!receiver.isEmpty() && !separator.isEmpty()) receiver += separator;
    if (!prefix.isEmpty()) receiver += prefix;
    receiver += keyword;
    if (!suffix.isEmpty()) receiver += suffix;
}

void zarvo_appendPrefix(QString& receiver, const QString& prefix, const QString& keyword, const QString& suffix,
                        const QString& alternative) {
    zarvo_appendSeparator(receiver, QString(), prefix, keyword, suffix, alternative);
}

// The second text is a separator here, not a prefix as in the longer overload.
void zarvo_appendPrefix(QString& receiver, const QString& separator, const QString& keyword) {
    zarvo_appendSeparator(receiver, separator, QString(), keyword, QString(), QString());
}

// Takes one field of a list such as "a | b | c", where index 1 is "b". The spaces belong to the
// separator, so "a|b" is a single field. An index out of range gives an empty text.
QString zarvo_indexedBy(const QString& receiver, qsizetype index) {
    const QStringList parts = receiver.split(QStringLiteral(" | "));
    if (index < 0 || index >= parts.size()) return QStringLiteral("");
    return parts[index];
}

// ---- Tests and comparisons ----------------------------------------------------------------------

bool zarvo_containsSomething(const QString& receiver) { return receiver.size() > 0; }

// Ignores only the plain space character; tabs and other white space still count. "New York" and
// "newyork" are equivalent though not equal, hence the weak ordering.
std::weak_ordering zarvo_caseAndSpaceInsensitiveCompare(const QString& receiver, const QString& other) {
    QString a = receiver, b = other;
    a.remove(u' ');
    b.remove(u' ');
    const int result = QString::compare(a, b, Qt::CaseInsensitive);
    if (result < 0) return std::weak_ordering::less;
    if (result > 0) return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
}

// If `other` has no cased letters, it reduces to an empty needle and the answer is false, even for
// an empty receiver.
bool zarvo_containsStringLetters(const QString& receiver, const QString& other) {
    return find(zarvo_lowercasedLettersOnly(receiver), zarvo_lowercasedLettersOnly(other)) >= 0;
}

// Two texts without cased letters both reduce to nothing and so count as equivalent: "12" and
// "34", for example.
bool zarvo_isLetterEquivalentToString(const QString& receiver, const QString& other) {
    return zarvo_lowercasedLettersOnly(receiver) == zarvo_lowercasedLettersOnly(other);
}

// Punctuation is skipped only in front of a word; inside one it does not split. "don't stop - now"
// has three words, "a,b" has one, and punctuation standing alone has none.
qint64 zarvo_wordCount(const QString& receiver) {
    qint64 count = 0;
    const qsizetype size = receiver.size();
    qsizetype i = 0;
    for (;;) {
        while (i < size && (receiver[i].isSpace() || receiver[i].isPunct())) ++i;
        if (i >= size) break;
        while (i < size && !receiver[i].isSpace()) ++i;
        ++count;
    }
    return count;
}

// ---- Filters and transformations ----------------------------------------------------------------

QString zarvo_digitsOnly(const QString& receiver) {
    // Takes decimal digits of any script, not just 0 to 9.
    return filterCodePoints(receiver, [](char32_t cp) { return QChar::isDigit(cp); });
}

QString zarvo_lowercasedLettersOnly(const QString& receiver) {
    // Lowercasing comes first, so capitals survive the category test. Letters of scripts without
    // case are not in that category and drop out: "Ab-3" leaves "ab".
    return filterCodePoints(receiver.toLower(),
                            [](char32_t cp) { return QChar::category(cp) == QChar::Letter_Lowercase; });
}

QString zarvo_lowercasedLettersOrDigitsOnly(const QString& receiver) {
    return filterCodePoints(receiver.toLower(), isAlphanumeric);
}

QString zarvo_stringByRemovingCharactersInSet(const QString& receiver, const CharacterSet& set) {
    QString copy = receiver;
    zarvo_deleteCharactersInSet(copy, set);
    return copy;
}

// The set is asked about single UTF-16 units, so a character outside the basic plane reaches it as
// two surrogates.
void zarvo_deleteCharactersInSet(QString& receiver, const CharacterSet& set) {
    // A set that tests false removes nothing and is not called.
    if (!set) return;
    receiver.removeIf([&](QChar c) { return set(c); });
}

QString zarvo_stringByRemovingDiacriticalMarks(const QString& receiver) {
    // Decomposing splits an accented letter into base and mark, and the filter then drops the
    // mark: "é" becomes "e". The result is not composed again, so other characters that decompose,
    // such as Hangul syllables, stay in parts.
    return filterCodePoints(receiver.normalized(QString::NormalizationForm_D),
                            [](char32_t cp) { return !QChar::isMark(cp); });
}

// Drops the double quotes and writes "&SP&" for each space between them; spaces outside stay. `a
// "b c" d` becomes `a b&SP&c d`. A quote that is never closed reaches to the end of the text.
QString zarvo_stringByRemovingQuotesAndSpaces(const QString& receiver) {
    QString out;
    out.reserve(receiver.size());
    bool insideQuotes = false;
    for (const QChar c : receiver) {
        if (c == u'"') insideQuotes = !insideQuotes;
        else if (c == u' ' && insideQuotes) out += QStringLiteral("&SP&");
        else out += c;
    }
    return out;
}

// Takes the prefix off once: "aab" without "a" is "ab".
QString zarvo_stringByRemovingPrefix(const QString& receiver, const QString& prefix) {
    if (prefix.isEmpty() || !receiver.startsWith(prefix)) return receiver;
    return receiver.mid(prefix.size());
}

QString zarvo_stringByRemovingSuffix(const QString& receiver, const QString& suffix) {
    if (suffix.isEmpty() || !receiver.endsWith(suffix)) return receiver;
    return receiver.left(receiver.size() - suffix.size());
}

QString zarvo_stringByDeletingLeadingSpaces(const QString& receiver, bool leadingSpaces, bool trailingSpaces) {
    QString copy = receiver;
    zarvo_deleteLeadingSpaces(copy, leadingSpaces, trailingSpaces);
    return copy;
}

// Strips only the plain space character, so a tab ends the run. The ends are handled one after the
// other, and a text of spaces is already empty when the second loop starts.
void zarvo_deleteLeadingSpaces(QString& receiver, bool leadingSpaces, bool trailingSpaces) {
    if (leadingSpaces) {
        qsizetype n = 0;
        while (n < receiver.size() && receiver[n] == u' ') ++n;
        receiver.remove(0, n);
    }
    if (trailingSpaces) {
        qsizetype end = receiver.size();
        while (end > 0 && receiver[end - 1] == u' ') --end;
        receiver.truncate(end);
    }
}

QString zarvo_stringWithMinimumLength(const QString& receiver, qsizetype minimumLength, const QString& paddedWith,
                                      bool padLeft) {
    if (receiver.size() >= minimumLength) return receiver;
    const QString pad = paddedWith.isNull() ? QStringLiteral(" ") : paddedWith;
    // One copy of the pad goes in for each missing unit, so a pad of one character lands exactly
    // on the minimum, a longer one goes past it and an empty one adds nothing.
    const QString padding = pad.repeated(minimumLength - receiver.size());
    return padLeft ? padding + receiver : receiver + padding;
}

// Breaks each line between words into pieces of at most `length` units; a longer word is kept
// whole. White space stays with the word before it and counts toward the length. "one two three"
// with 8 gives "one two " and "three". Joining the pieces of one line gives the line back.
QStringList zarvo_componentsSeparatedByLength(const QString& receiver, qsizetype length) {
    QStringList pieces;
    for (const QString& line : receiver.split(u'\n')) {
        QString piece;
        const qsizetype size = line.size();
        qsizetype i = 0;
        // Each round takes a word and the white space after it. At the start of an indented line
        // the word is empty and the white space alone moves `i` on, so the loop ends.
        while (i < size) {
            const qsizetype wordStart = i;
            while (i < size && !line[i].isSpace()) ++i;
            const qsizetype runStart = i;
            while (i < size && line[i].isSpace()) ++i;
            const QStringView word = QStringView(line).mid(wordStart, runStart - wordStart);
            const QStringView run = QStringView(line).mid(runStart, i - runStart);
            // Closing an empty piece would only add a blank line in front of a long first word.
            if (piece.size() + word.size() + run.size() > length && !piece.isEmpty()) {
                pieces << piece;
                piece.clear();
            }
            piece += word;
            piece += run;
        }
        // Closes the line's last piece, so pieces never span a line break. An empty line still
        // yields an empty piece: "a", a blank line and "b" give three.
        pieces << (piece.isNull() ? QStringLiteral("") : piece);
    }
    return pieces;
}

QString zarvo_reverse(const QString& receiver) {
    QString out;
    out.reserve(receiver.size());
    const qsizetype size = receiver.size();
    // `i` is one past the next unit to copy, so the loop walks down and stops at 0.
    for (qsizetype i = size; i > 0;) {
        // Keep a surrogate pair in its order, or the text would no longer be valid UTF-16.
        if (i >= 2 && receiver[i - 1].isLowSurrogate() && receiver[i - 2].isHighSurrogate()) {
            out += receiver[i - 2];
            out += receiver[i - 1];
            i -= 2;
        } else {
            out += receiver[--i];
        }
    }
    return out;
}

void zarvo_replaceAllOccurrencesOf(QString& receiver, const QString& target, const QString& replacement) {
    // Qt finds an empty target at every position and would put the replacement between all the
    // characters.
    if (target.isEmpty()) return;
    receiver.replace(target, replacement, Qt::CaseSensitive);
}

void zarvo_caseInsensitiveReplaceAllOccurrencesOf(QString& receiver, const QString& target,
                                                  const QString& replacement) {
    if (target.isEmpty()) return;
    receiver.replace(target, replacement, Qt::CaseInsensitive);
}

// ---- Substrings ---------------------------------------------------------------------------------

QString zarvo_left(const QString& receiver, qint64 n) {
    const qint64 length = receiver.size();
    if (n >= 0) return n >= length ? receiver : receiver.left(qsizetype(n));
    return length + n <= 0 ? QStringLiteral("") : receiver.left(qsizetype(length + n));
}

// Mirrors zarvo_left, so a negative count drops units from the front: "abcdef" gives "ef" for 2
// and "cdef" for -2.
QString zarvo_right(const QString& receiver, qint64 n) {
    const qint64 length = receiver.size();
    if (n >= 0) return length - n < 1 ? receiver : receiver.right(qsizetype(n));
    return length + n < 1 ? QStringLiteral("") : receiver.right(qsizetype(length + n));
}

QString zarvo_from(const QString& receiver, quint64 start, quint64 length) {
    // Compared unsigned and before the narrowing, so a huge start cannot turn negative.
    if (start >= quint64(receiver.size())) return QStringLiteral("");
    const QString rest = receiver.mid(qsizetype(start));
    // Also keeps a length beyond the qint64 range from reaching zarvo_left, where it would turn
    // negative and mean units to drop.
    if (length >= quint64(rest.size())) return rest;
    return zarvo_left(rest, qint64(length));
}

// `to` is the index of the last unit taken, hence the span plus one: 1 to 3 of "abcdef" is "bcd".
QString zarvo_fromTo(const QString& receiver, quint64 start, quint64 to) {
    if (to < start) return QStringLiteral("");
    const quint64 span = to - start;
    // The largest span stays as it is, since adding one would wrap to 0 and give an empty text.
    return zarvo_from(receiver, start, span == std::numeric_limits<quint64>::max() ? span : span + 1);
}

// Cuts at the first marker: "key=a=b" with "=" leaves "a=b". If the marker is missing or empty,
// the whole receiver comes back.
QString zarvo_substringFromString(const QString& receiver, const QString& marker) {
    const qsizetype at = find(receiver, marker);
    return at < 0 ? receiver : receiver.mid(at + marker.size());
}

QString zarvo_substringToString(const QString& receiver, const QString& marker) {
    const qsizetype at = find(receiver, marker);
    return at < 0 ? receiver : receiver.left(at);
}

TextRange zarvo_rangeFromString(const QString& receiver, const QString& from, const QString& to, bool inclusive) {
    const qsizetype start = find(receiver, from);
    if (start < 0) return {};
    const qsizetype afterStart = start + from.size();
    // The search starts behind the opening marker, so the same text can serve as both markers.
    const qsizetype end = find(receiver, to, afterStart);
    if (end < 0) return {};
    // For "a[b]c" with "[" and "]", start is 1, afterStart 2 and end 3: inclusive gives location 1
    // and length 3, "[b]"; otherwise location 2 and length 1, "b".
    if (inclusive) return {start, end + to.size() - start};
    return {afterStart, end - afterStart};
}

QString zarvo_substringFromString(const QString& receiver, const QString& from, const QString& to,
                                  const QString& defaultString) {
    const TextRange range = zarvo_rangeFromString(receiver, from, to, false);
    if (!range.found()) return defaultString;
    return receiver.mid(range.location, range.length);
}

// ---- Mapping written as text --------------------------------------------------------------------

QString zarvo_mappedFromValue(const QString& receiver, const QVariant& value, const QVariant& withDefault) {
    // Entries such as "0=off;1=on" are read in both directions: 1 gives "on" and "off" gives "0".
    // Comparison is by exact text, so spaces around the signs matter.
    const QString key = describe(value);
    QString result;
    bool matched = false;
    if (!key.isNull()) {
        // The loop does not stop at a match, so the last matching entry wins: in "1=2;2=3" the
        // value 2 first yields "1", then "3". Within an entry the left side is tried first, and an
        // entry without "=" maps to itself.
        for (const QString& entry : receiver.split(u';')) {
            const QStringList sides = entry.split(u'=');
            if (sides.first() == key) {
                result = sides.last();
                matched = true;
            } else if (sides.last() == key) {
                result = sides.first();
                matched = true;
            }
        }
    }
    // The flag, not the text, decides: "1=" maps 1 to an empty text, which must not be taken for a
    // missing entry.
    return matched ? result : describe(withDefault);
}

qint64 zarvo_integerMappedFromString(const QString& receiver, const QString& string, qint64 withDefault) {
    // The default makes the trip through text as well: it is written in decimal and read back like
    // a mapped value.
    return leadingIntegerValue(zarvo_mappedFromValue(receiver, QVariant(string), QVariant(withDefault)));
}

QString zarvo_stringMappedFromInteger(const QString& receiver, qint64 value, const QString& withDefault) {
    return zarvo_mappedFromValue(receiver, QVariant(value), QVariant(withDefault));
}

// ---- Versions -----------------------------------------------------------------------------------

QJsonObject zarvo_dictionaryWithVersionComponents(const QString& receiver) {
    qsizetype letterAt = -1, letterUnits = 0;
    // The walk visits the whole text, and the test on letterAt keeps the first letter only.
    forEachCodePoint(receiver, [&](char32_t cp, qsizetype offset, qsizetype units) {
        if (letterAt < 0 && QChar::isLetter(cp)) {
            letterAt = offset;
            letterUnits = units;
        }
    });
    const QString general = letterAt < 0 ? receiver : receiver.left(letterAt);

    // "1.2.3b4" gives General "1.2.3", Major "1", Minor "2", Bug "3", Kind "b" and Stage "4". The
    // parts stay text, while IsGeneral is the number 1 or 0.
    QJsonObject dictionary;
    dictionary[QStringLiteral("Version")] = receiver;
    dictionary[QStringLiteral("General")] = general;
    dictionary[QStringLiteral("IsGeneral")] = letterAt < 0 ? 1 : 0;
    const QStringList parts = general.split(u'.');
    const char* const names[] = {"Major", "Minor", "Bug"};
    // Parts that are not there get no key, so "2.0" has no Bug; a fourth part remains only in
    // General.
    for (qsizetype i = 0; i < 3 && i < parts.size(); ++i) dictionary[QLatin1String(names[i])] = parts[i];
    if (letterAt >= 0) {
        dictionary[QStringLiteral("Kind")] = receiver.mid(letterAt, letterUnits);
        dictionary[QStringLiteral("Stage")] = receiver.mid(letterAt + letterUnits);
    }
    return dictionary;
}

QString zarvo_versionWithDictionary(const QJsonObject& dictionary) {
    const QJsonValue version = dictionary.value(QStringLiteral("Version"));
    // A stored full text wins over the parts, so a changed part has no effect until "Version" is
    // removed or emptied.
    if (version.isString() && !version.toString().isEmpty()) return version.toString();
    const QJsonValue kind = dictionary.value(QStringLiteral("Kind"));
    // Missing numbers become 0, so an empty dictionary gives "0.0".
    return zarvo_versionWithMajor(integerOf(dictionary.value(QStringLiteral("Major"))),
                                  integerOf(dictionary.value(QStringLiteral("Minor"))),
                                  integerOf(dictionary.value(QStringLiteral("Bug"))),
                                  kind.isString() ? kind.toString() : QString(),
                                  integerOf(dictionary.value(QStringLiteral("Stage"))));
}

// Major and minor are written in every case, bug only if it is not 0, and stage only along with a
// kind: 1, 2, 0, "b", 4 gives "1.2b4".
QString zarvo_versionWithMajor(qint64 major, qint64 minor, qint64 bug, const QString& kind, qint64 stage) {
    QString text = QString::number(major) + u'.' + QString::number(minor);
    if (bug != 0) text += u'.' + QString::number(bug);
    if (!kind.isEmpty()) text += kind + QString::number(stage);
    return text;
}

// ---- Encodings and identifiers ------------------------------------------------------------------

QString zarvo_encodeAsBase64UsingEncoding(const QString& receiver, QStringConverter::Encoding encoding) {
    QStringEncoder encoder(encoding, QStringConverter::Flag::Stateless);
    // encode() converts when its result is assigned, so the bytes have to be stored before
    // hasError() can tell anything.
    const QByteArray bytes = encoder.encode(receiver);
    // Some encoders put "?" in place of what they cannot write without saying so: reading the
    // bytes back is the one check that holds for every encoding.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    // Null reports that the encoding cannot hold the text. "é" passes in Latin-1 as "6Q==" and in
    // UTF-8 as "w6k=".
    if (encoder.hasError() || QString(decoder.decode(bytes)) != receiver) return {};
    return QString::fromLatin1(bytes.toBase64());
}

QString zarvo_decodeFromBase64UsingEncoding(const QString& receiver, QStringConverter::Encoding encoding) {
    QByteArray alphabetOnly;
    alphabetOnly.reserve(receiver.size());
    // Line breaks, spaces and other foreign characters are dropped first, because the strict
    // decoding below would stop at them.
    for (const QChar c : receiver) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'+'
            || u == u'/' || u == u'=')
            alphabetOnly += char(u);
    }
    // One character past a whole group holds only six bits, no byte: the text is not Base64, though
    // Qt would decode it to nothing.
    if ((alphabetOnly.size() - alphabetOnly.count('=')) % 4 == 1) return {};
    const auto decoded = QByteArray::fromBase64Encoding(alphabetOnly, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return {};
    // Stateless makes an incomplete sequence at the end an error, so bytes that break off inside a
    // character give null and not a shortened text.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(*decoded);
    if (decoder.hasError()) return {};
    // Null is kept for failure; valid input that holds nothing comes back as an empty text.
    return text.isNull() ? QStringLiteral("") : text;
}

namespace {
QString withoutDiacritics(const QString& text) {
    // The compatibility form also unfolds characters such as the "fi" ligature into plain letters,
    // so they can be found by typing those letters.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString result;
    result.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing) result.append(c);
    return result;
}
}  // namespace

bool zarvo_localizedStandardContains(const QString& text, const QString& term) {
    // Qt's contains() is true for an empty term, so that case is answered here.
    if (term.isEmpty()) return false;
    // Both sides are reduced in the same way, so "Café" contains "CAFE" and "cafe" contains "é".
    return withoutDiacritics(text).contains(withoutDiacritics(term), Qt::CaseInsensitive);
}

// Id128 leaves out braces and hyphens, so the result is 32 hexadecimal digits in upper case.
QString zarvo_uuid() { return QUuid::createUuid().toString(QUuid::Id128).toUpper(); }

// Prepares a sentence for use inside another one: "Not found. " becomes "Not found". Trimming
// comes first, or the space would hide the full stop. A closing "..." is kept, while ".." is
// removed entirely.
QString zarvo_sentenceAsClause(const QString& sentence) {
    QString text = sentence.trimmed();
    while (text.endsWith(QLatin1Char('.')) && !text.endsWith(QLatin1String("..."))) text.chop(1);
    return text;
}

}  // namespace lumivex
