/*
 * Turns the editor's draft into a text that shows whether it was changed, and converts its volume
 * and colour fields into usable values. The signature takes the volume from wholeYouTubeVolume,
 * which builds on usableYouTubeVolume, so two volumes that round to the same number count as
 * unchanged. foregroundColor reads and setForegroundColor writes the same text field, and only the
 * latter changes the draft.
 */
#include "themes/ThemeDraft.h"

#include <QLocale>

#include <cmath>

namespace lumivex {

namespace {

// The shortest text that reads back as the number; a whole number keeps one decimal place.
QString decimal(double value) {
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // 60 comes out as "60" and becomes "60.0", while 18.5 and exponent forms stay as they are.
    // Infinity and NaN get no suffix.
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

int hexValue(QChar c) {
    if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
    return -1;
}

}  // namespace

QString ThemeDraft::meaningfulSignature() const {
    QStringList trimmedTexts;
    // Each text is trimmed on its own, so spaces added around one do not count as a change.
    for (const QString& text : texts) trimmedTexts.append(text.trimmed());
    const QStringList items{
        themeName.trimmed(),
        comments.trimmed(),
        authorName.trimmed(),
        authorEmail.trimmed(),
        authorURL.trimmed(),
        creditsName.trimmed(),
        creditsURL.trimmed(),
        rootDocument.trimmed(),
        remoteURL.trimmed(),
        rawValue(order),
        decimal(cycleInterval),
        rawValue(scaleMode),
        decimal(scalePercent),
        imageNames.join(QLatin1Char(',')),
        rawValue(imageTransition),
        decimal(textVerticalOffset),
        trimmedTexts.join(QLatin1Char('\n')),
        fontName.trimmed(),
        foregroundColorHex.trimmed(),
        youTubeInput.trimmed(),
        youTubeList.trimmed(),
        youTubeTitle.trimmed(),
        youTubeFixedOffset.trimmed(),
        youTubeRandomStart ? QStringLiteral("random") : QStringLiteral("fixed"),
        QString::number(wholeYouTubeVolume()),
    };
    return items.join(QLatin1Char('|'));
}

double ThemeDraft::usableYouTubeVolume() const {
    const double rounded = std::round(youTubeVolume);
    // 2^63 itself is out of range; every double below it converts exactly.
    constexpr double limit = 9223372036854775808.0;
    // The rounded value is tested but the unrounded one returned: 40.4 stays 40.4 here and becomes
    // 40 in wholeYouTubeVolume.
    return std::isfinite(rounded) && rounded < limit && rounded >= -limit ? youTubeVolume : 0.0;
}

qint64 ThemeDraft::wholeYouTubeVolume() const { return static_cast<qint64>(std::round(usableYouTubeVolume())); }

std::optional<QColor> ThemeDraft::foregroundColor() const {
    QString text = foregroundColorHex.trimmed();
    if (text.startsWith(QLatin1Char('#'))) text.remove(0, 1);
    if (text.size() != 6) return std::nullopt;
    // A sign is accepted, as a signed base-16 reading does; a negative number gives the bits of
    // its two's-complement form.
    qint64 number = 0;
    int start = 0;
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative || text.startsWith(QLatin1Char('+'))) start = 1;
    if (start == text.size()) return std::nullopt;
    for (int i = start; i < text.size(); ++i) {
        const int digit = hexValue(text.at(i));
        if (digit < 0) return std::nullopt;
        // At most six digits get here, so the number stays within 0xFFFFFF and cannot overflow.
        number = number * 16 + digit;
    }
    // For example "-00001" is -1, whose low 24 bits are all set, which gives white. "#FF8000"
    // gives 255, 128 and 0.
    const auto bits = static_cast<quint64>(negative ? -number : number);
    return QColor::fromRgbF(static_cast<float>(((bits >> 16) & 0xFF) / 255.0),
                            static_cast<float>(((bits >> 8) & 0xFF) / 255.0),
                            static_cast<float>((bits & 0xFF) / 255.0), 1.0f);
}

void ThemeDraft::setForegroundColor(const QColor& color) {
    if (!color.isValid()) {
        foregroundColorHex = QStringLiteral("#FFFFFF");
        return;
    }
    const QColor rgb = color.toRgb();
    // Rounds to the nearest step: 0.5 gives 127.5, then 128, written as "80". The width of 2 below
    // pads 5 to "05", which keeps the six digits foregroundColor asks for.
    const auto component = [](double value) { return static_cast<int>(std::round(value * 255.0)); };
    foregroundColorHex = QStringLiteral("#%1%2%3")
                             .arg(component(rgb.redF()), 2, 16, QLatin1Char('0'))
                             .arg(component(rgb.greenF()), 2, 16, QLatin1Char('0'))
                             .arg(component(rgb.blueF()), 2, 16, QLatin1Char('0'))
                             .toUpper();
}

}  // namespace lumivex
