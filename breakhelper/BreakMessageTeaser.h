#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QUrl>

#include <optional>

namespace lumivex {

// The short form of an in-app message that comes with a break request, shown as a card in the
// control panel. Reported back by its id when the card is clicked or dismissed.
struct BreakMessageTeaser {
    QString id;
    QString category;
    QString symbolName;
    std::optional<QUrl> imageURL;
    std::optional<QString> iconColor;
    QString title;
    QString subtitle;

    // "id", "category", "symbolName", "title" and "subtitle" are required texts; "imageURL" and
    // "iconColor" may be absent or null. Other keys are ignored. None when the bytes do not hold
    // such an object.
    static std::optional<BreakMessageTeaser> decode(const QByteArray& json);

    // The icon colour written "#RRGGBB" (sRGB, opaque); none when absent or malformed, so the icon
    // takes the label colour of the current appearance.
    std::optional<QColor> parsedIconColor() const;
    static std::optional<QColor> parseColor(const QString& text);

    bool operator==(const BreakMessageTeaser&) const = default;
};

}  // namespace lumivex
