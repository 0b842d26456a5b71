#pragma once

#include "core/JsonReader.h"
#include "platform/Date.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace lumivex {

// What a theme shows. Never decoded: made from the text of `kind`, which may hold anything.
enum class ThemeKind { local, website, youtube, image, text };
enum class ThemeScaleMode { fit, fill, percent };
enum class ThemeItemOrder { ordered, random };
enum class ThemeImageTransition { show, crossfade, slide, zoom };

// Raw values and their cases, strict both ways: a text that is not exactly a raw value is no case.
QString rawValue(ThemeKind kind);
QString rawValue(ThemeScaleMode mode);
QString rawValue(ThemeItemOrder order);
QString rawValue(ThemeImageTransition transition);
std::optional<ThemeKind> themeKindFromRawValue(const QString& text);
std::optional<ThemeScaleMode> themeScaleModeFromRawValue(const QString& text);
std::optional<ThemeItemOrder> themeItemOrderFromRawValue(const QString& text);
std::optional<ThemeImageTransition> themeImageTransitionFromRawValue(const QString& text);

struct ThemePerson {
    QString name;
    QString email;
    QString url;

    bool operator==(const ThemePerson&) const = default;
};

struct ThemeScale {
    ThemeScaleMode mode = ThemeScaleMode::fit;
    double value = 60;

    bool operator==(const ThemeScale&) const = default;
};

// The metadata of one theme: a package's "Info.json" and a catalog entry's "info". Every key is
// optional when read (absent or null gives the default below); all 22 are written every time.
struct ThemeInfo {
    ThemePerson author;
    QString comments;
    QString created;
    ThemePerson credits;
    // Seconds between items; the page's timer counts milliseconds in 32 bits, so no more than this.
    static constexpr double maximumCycleInterval = 2147483;
    double cycleInterval = 0;
    bool editable = false;
    QString fontName;
    QString foregroundColor = QStringLiteral("#FFFFFF");
    QString identifier;
    QStringList imageNames;
    ThemeImageTransition imageTransition = ThemeImageTransition::crossfade;
    QString kind;
    QString modified;
    QString name;
    ThemeItemOrder order = ThemeItemOrder::ordered;
    QString rootDocument;
    ThemeScale scale;
    double textVerticalOffset = -18;
    QStringList texts;
    QString type = QStringLiteral("html5");
    QString url;
    qint64 version = 0;

    bool operator==(const ThemeInfo&) const = default;

    // Throws DecodingError for a value of the wrong type, a fraction where a whole number belongs
    // or an enumeration text that is not exactly one of its raw values.
    static ThemeInfo decode(const JsonReader& reader);
    // Parses and decodes a whole "Info.json". Throws DecodingError.
    static ThemeInfo decode(const QByteArray& json);
    QJsonObject encode() const;

    std::optional<ThemeKind> themeKind() const { return themeKindFromRawValue(kind); }

    // The date's calendar day in UTC, as "yyyy-MM-dd".
    static QString timestampString(Date date);
};

}  // namespace lumivex
