/*
 * Formats numbers with std::to_chars and reads them with std::from_chars or digit by digit, so the
 * process locale has no say in the result. Both readers first cut the text down to a short ASCII
 * prefix. fillFormat builds on the other functions: it scans a format once from left to right,
 * takes the next argument for each conversion it knows and converts that argument when its type
 * does not match.
 */
#include "core/NumberText.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace lumivex {

namespace {

// Gives an empty string if the text does not fit the buffer. The longest case is a sign, 309
// digits, a point and 1000 decimals, 1311 characters in all, so the cap in formatFixed and the
// buffer size belong together.
QString toChars(double value, std::chars_format format, int precision) {
    // Large enough for any double with the longest precision we allow.
    char buffer[1400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    if (result.ec != std::errc()) return {};
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// The ASCII text after leading white space, up to the first character no number can hold.
std::string numberPrefix(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    std::string ascii;
    // Letters are kept, since an exponent needs them; the number readers stop at what they cannot
    // use. The length cap bounds the work on long text.
    for (; i < text.size() && text[i].unicode() < 128 && ascii.size() < 512; ++i) ascii += char(text[i].unicode());
    return ascii;
}

}  // namespace

QString formatFixed(double value, int precision) {
    return toChars(value, std::chars_format::fixed, precision < 0 ? 6 : std::min(precision, 1000));
}

QString formatGeneral(double value) { return toChars(value, std::chars_format::general, 6); }

qint64 leadingIntegerValue(const QString& text) {
    const std::string ascii = numberPrefix(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) negative = ascii[i++] == '-';
    qint64 value = 0;
    for (; i < ascii.size() && ascii[i] >= '0' && ascii[i] <= '9'; ++i) {
        const int digit = ascii[i] - '0';
        // The test runs before the multiplication, so the value never overflows. At
        // 922337203685477580 a digit 7 still fits and gives the maximum, while a digit 8
        // saturates.
        if (!negative && value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::numeric_limits<qint64>::max();
        if (negative && value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::numeric_limits<qint64>::min();
        // Negative numbers are built downwards, because the smallest qint64 has no positive
        // counterpart to negate.
        value = negative ? value * 10 - digit : value * 10 + digit;
    }
    return value;
}

float leadingFloatValue(const QString& text) {
    std::string ascii = numberPrefix(text);
    // from_chars takes no "+" sign of its own.
    if (!ascii.empty() && ascii[0] == '+' && !(ascii.size() > 1 && (ascii[1] == '-' || ascii[1] == '+')))
        ascii.erase(0, 1);
    double value = 0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // Text without a number gives 0, and so does a number outside the range of double.
    if (result.ec != std::errc()) return 0;
    return static_cast<float>(value);
}

QString fillFormat(const QString& format, const std::vector<FormatArgument>& arguments) {
    QString out;
    auto next = arguments.begin();
    const qsizetype size = format.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = format[i];
        if (c != u'%') {
            out += c;
            continue;
        }
        qsizetype j = i + 1;
        if (j < size && format[j] == u'%') {
            out += u'%';
            i = j;
            continue;
        }
        int precision = -1;
        if (j < size && format[j] == u'.') {
            ++j;
            // A point without digits means precision 0. For "%.1f" the precision becomes 1, and
            // 2.25 prints as "2.2".
            precision = 0;
            while (j < size && format[j].isDigit() && precision < 100) precision = precision * 10 + format[j++].digitValue();
        }
        while (j < size && (format[j] == u'l' || format[j] == u'q')) ++j;
        // With the format cut short or the arguments used up, the conversion is copied as it
        // stands.
        if (j >= size || next == arguments.end()) {
            out += format.mid(i, j < size ? j - i + 1 : size - i);
            i = j;
            continue;
        }
        const FormatArgument& argument = *next;
        const auto asInteger = [&] {
            if (const auto* v = std::get_if<qint64>(&argument)) return *v;
            // The bound keeps the cast inside the range of qint64; larger values, infinities and
            // NaN become 0.
            if (const auto* d = std::get_if<double>(&argument))
                return std::isfinite(*d) && std::abs(*d) < 9.2e18 ? qint64(*d) : qint64(0);
            return leadingIntegerValue(std::get<QString>(argument));
        };
        const auto asDouble = [&] {
            if (const auto* v = std::get_if<double>(&argument)) return *v;
            if (const auto* n = std::get_if<qint64>(&argument)) return double(*n);
            return double(leadingFloatValue(std::get<QString>(argument)));
        };
        switch (format[j].unicode()) {
        case u'd':
        case u'i':
            out += QString::number(asInteger());
            break;
        case u'f':
            out += formatFixed(asDouble(), precision);
            break;
        case u'g':
            out += formatGeneral(asDouble());
            break;
        case u'@':
            if (const auto* s = std::get_if<QString>(&argument)) out += *s;
            else if (const auto* n = std::get_if<qint64>(&argument)) out += QString::number(*n);
            else out += QString::number(std::get<double>(argument), 'g', QLocale::FloatingPointShortest);
            break;
        default:
            out += format.mid(i, j - i + 1);
            // The continue skips the step to the next argument, so an unknown conversion uses
            // none: "%x %d" with 7 gives "%x 7".
            i = j;
            continue;
        }
        ++next;
        i = j;
    }
    return out;
}

}  // namespace lumivex
