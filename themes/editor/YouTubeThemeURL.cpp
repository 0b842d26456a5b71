/*
 * Turns what users type, links and time texts, into ids and seconds, and converts between a
 * theme's settings and the query of the hosted player page. youTubeThemeURL writes that query from
 * a draft and its validation result; parseHostedYouTubeURL reads the video, list, title, volume
 * and start back through queryValues. Typed links and hosted addresses share parseStartSeconds for
 * their start time. The functions keep no state between calls.
 */
#include "themes/editor/YouTubeThemeURL.h"

#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <limits>
#include <string_view>

namespace lumivex::YouTubeThemeURL {
namespace {

// An optional sign and ASCII digits only, within 64 bits.
std::optional<qint64> decimalInteger(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    qsizetype start = 0;
    if (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-')) start = 1;
    // A sign alone, such as "-", has no digits to convert.
    if (start == text.size()) return std::nullopt;
    for (qsizetype i = start; i < text.size(); ++i)
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9')) return std::nullopt;
    bool ok = false;
    // The characters are known to be digits by now, so a failure here means overflow:
    // 9223372036854775808 is one past the largest qint64.
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding that fails on a broken escape or bytes that are not UTF-8.
std::optional<QString> percentDecoded(const QString& text) {
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out.append(in[i]);
            continue;
        }
        // Both digits must be there: "50%" ends at its escape, so i + 2 lies past the end and the
        // decoding fails.
        if (i + 2 >= in.size()) return std::nullopt;
        const int high = hexDigit(in[i + 1]);
        const int low = hexDigit(in[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%2F" gives 2 * 16 + 15 = 47, the slash.
        out.append(static_cast<char>(high * 16 + low));
        // Moves to the second digit; the loop's own step then leaves the escape.
        i += 2;
    }
    const QString decoded = QString::fromUtf8(out);
    // Invalid bytes decode to U+FFFD, which encodes back differently: the one byte of "%FF"
    // returns as three, so the comparison reveals it.
    if (decoded.toUtf8() != out) return std::nullopt;
    return decoded;
}

// Plus signs become spaces before the escapes are decoded, so an encoded "%2B" stays a plus. A
// part with a broken escape comes back untouched, its plus signs included: "a+b%" stays "a+b%".
QString decodedPart(const QString& part) {
    QString spaced = part;
    spaced.replace(QLatin1Char('+'), QLatin1Char(' '));
    if (auto decoded = percentDecoded(spaced)) return *decoded;
    return part;
}

}  // namespace

QString baseURL(const MakerSite& site) { return site.url(playerPath, false).toString(QUrl::FullyEncoded); }

// A plain number is taken as seconds. Otherwise digits gather in a buffer until h, m or s
// multiplies them, and digits left at the end count as seconds: "1m30" gives 60 + 30 = 90. Other
// characters, such as spaces, are passed over.
std::optional<qint64> parseStartSeconds(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    if (auto whole = decimalInteger(*text)) return std::max<qint64>(*whole, 0);
    QString buffer;
    qint64 total = 0;
    const auto add = [&total](qint64 value, qint64 factor) {
        qint64 product = 0;
        // An overflow in either step fails the whole text rather than wrapping round to a wrong
        // time.
        if (__builtin_mul_overflow(value, factor, &product)) return false;
        return !__builtin_add_overflow(total, product, &total);
    };
    for (const QChar c : *text) {
        if (c.isNumber()) {
            buffer.append(c);
            continue;
        }
        qint64 factor = 0;
        if (c == QLatin1Char('h')) factor = 3600;
        else if (c == QLatin1Char('m')) factor = 60;
        else if (c == QLatin1Char('s')) factor = 1;
        else continue;
        // An empty buffer fails here, so "h" and "1hm" give nothing.
        const auto value = decimalInteger(buffer);
        // A sign never reaches the buffer, so only digits count here.
        if (!value || !add(*value, factor)) return std::nullopt;
        buffer.clear();
    }
    // The buffer is empty after a closing unit, as in "2m", and then adds nothing.
    if (const auto value = decimalInteger(buffer)) {
        if (!add(*value, 1)) return std::nullopt;
    }
    return total;
}

std::optional<ParsedLink> parseYouTubeInput(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // Without any of these marks the text is taken whole as a video id; its characters are not
    // checked.
    if (!t.contains(QStringLiteral("://")) && !t.contains(QLatin1Char('/')) && !t.contains(QLatin1Char('?')))
        return ParsedLink{t, {}, std::nullopt};
    const QUrl url(t, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QList<QPair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    const QStringList parts = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    const auto firstValue = [&items](const QStringList& names) -> std::optional<QString> {
        for (const auto& item : items)
            if (names.contains(item.first)) return item.second;
        return std::nullopt;
    };
    ParsedLink link;
    link.listID = firstValue({QStringLiteral("list")}).value_or(QString());
    if (host == shortLinkHost) {
        // value() gives an empty string when the path has no such part, and the check below then
        // decides whether a list id is enough.
        link.videoID = parts.value(0);
    } else if (!parts.isEmpty() && (parts[0] == QLatin1String("embed") || parts[0] == QLatin1String("shorts"))) {
        link.videoID = parts.value(1);
    } else {
        link.videoID = firstValue({QStringLiteral("v")}).value_or(QString());
    }
    if (link.videoID.isEmpty() && link.listID.isEmpty()) return std::nullopt;
    // Whichever of the two names comes first in the link counts. A start that cannot be parsed
    // leaves startSeconds unset but keeps the link.
    if (const auto start = firstValue({QStringLiteral("t"), QStringLiteral("start")}); start && !start->isEmpty())
        link.startSeconds = parseStartSeconds(*start);
    return link;
}

QMap<QString, QString> queryValues(const QString& text) {
    QMap<QString, QString> values;
    const qsizetype question = text.indexOf(QLatin1Char('?'));
    if (question < 0) return values;
    QString query = text.mid(question + 1);
    // The fragment is cut off first, or it would end up in the last value.
    if (const qsizetype hash = query.indexOf(QLatin1Char('#')); hash >= 0) query.truncate(hash);
    for (const QString& piece : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        const QString key = equals < 0 ? piece : piece.left(equals);
        const QString value = equals < 0 ? QString() : piece.mid(equals + 1);
        values.insert(decodedPart(key), decodedPart(value));
    }
    return values;
}

std::optional<HostedURL> parseHostedYouTubeURL(const QString& text) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    const auto values = queryValues(text);
    HostedURL hosted;
    hosted.videoID = values.value(QStringLiteral("v"));
    hosted.listID = values.value(QStringLiteral("list"));
    if (hosted.videoID.isEmpty() && hosted.listID.isEmpty()) return std::nullopt;
    hosted.title = values.value(QStringLiteral("title"));
    hosted.volume = decimalInteger(values.value(QStringLiteral("vol"))).value_or(0);
    // A missing start means random; one that is present with other text is parsed as a time, which
    // may leave startSeconds unset.
    const QString start = values.value(QStringLiteral("start"), QStringLiteral("random"));
    hosted.randomStart = start == QLatin1String("random");
    if (!hosted.randomStart) hosted.startSeconds = parseStartSeconds(start);
    return hosted;
}

QString youTubeThemeURL(const ThemeDraft& draft, const ThemeValidationResult& result, const MakerSite& site) {
    QUrl url(baseURL(site));
    if (!url.isValid()) return {};
    const qint64 volume = draft.wholeYouTubeVolume();
    // The credits address goes before the author's; when both are blank the query has no "url".
    QString credit = draft.creditsURL.trimmed();
    if (credit.isEmpty()) credit = draft.authorURL.trimmed();
    QList<QPair<QString, QString>> items;
    if (!result.youTubeVideoID.isEmpty()) items.append({QStringLiteral("v"), result.youTubeVideoID});
    if (!result.youTubeListID.isEmpty()) items.append({QStringLiteral("list"), result.youTubeListID});
    // The title is written in either case: the theme's name takes its place when the result has
    // none.
    items.append({QStringLiteral("title"), result.youTubeTitle.isEmpty() ? result.normalizedName : result.youTubeTitle});
    if (!credit.isEmpty()) items.append({QStringLiteral("url"), credit});
    items.append({QStringLiteral("vol"), QString::number(volume)});
    items.append({QStringLiteral("mute"), volume == 0 ? QStringLiteral("1") : QStringLiteral("0")});
    items.append({QStringLiteral("start"), draft.youTubeRandomStart
                                               ? QStringLiteral("random")
                                               : QString::number(result.youTubeStartSeconds.value_or(0))});
    for (const char* name : {"controls", "loop", "cc", "fs"})
        items.append({QString::fromLatin1(name), QString::fromLatin1(std::string_view(name) == "loop" ? "1" : "0")});
    // The values are plain text: every "%", "&", "=" and "+" a user typed is encoded here, so nothing
    // in them passes for an escape, a separator or a space (a query reads a bare "+" as a space).
    QStringList pieces;
    for (const auto& [name, value] : items)
        pieces << QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value));
    // Strict mode refuses a malformed escape instead of repairing it, and the check after it turns
    // that into an empty address.
    url.setQuery(pieces.join(QLatin1Char('&')), QUrl::StrictMode);
    if (!url.isValid()) return {};
    return url.toString(QUrl::FullyEncoded);
}

}  // namespace lumivex::YouTubeThemeURL
