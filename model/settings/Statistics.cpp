/*
 * Converts the statistics page's choice between its enum, stored text, title and integer code, and
 * moves it in and out of JSON and old preferences. One table, indexed by the enum's own value,
 * serves every conversion. Reading goes through the setters with the current values as fallbacks,
 * so the defaults in the class declaration decide what a missing key means.
 */
#include "model/settings/Statistics.h"

#include "core/Version2Import.h"
#include "model/settings/CaseNames.h"
#include "model/settings/Version2Integer.h"

#include <QJsonObject>

#include <array>

namespace lumivex {
namespace {

struct ShowText {
    const char* raw;
    const char* title;
};

// Row order must match the order of Show, since the enum value is the index: Show::done is 2 and
// finds "done".
constexpr std::array<ShowText, 4> showTexts{{
    {"postpone", "Postpone"},
    {"skip", "Skip"},
    {"done", "Done"},
    {"duration", "Duration"},
}};

}  // namespace

QString Settings::Statistics::rawValue(Show show) {
    return QString::fromLatin1(showTexts[static_cast<std::size_t>(show)].raw);
}

std::optional<Settings::Statistics::Show> Settings::Statistics::showFromRawValue(const QString& text) {
    for (std::size_t i = 0; i < showTexts.size(); ++i)
        if (text == QLatin1String(showTexts[i].raw)) return static_cast<Show>(i);
    return std::nullopt;
}

QString Settings::Statistics::title(Show show) {
    return QString::fromLatin1(showTexts[static_cast<std::size_t>(show)].title);
}

std::optional<Settings::Statistics::Show> Settings::Statistics::showForCode(qint64 code) {
    // Codes start at 1 and rows at 0: code 4 gives duration, while 0 and 5 give none.
    if (code < 1 || code > static_cast<qint64>(showTexts.size())) return std::nullopt;
    return static_cast<Show>(code - 1);
}

Settings::Statistics::Statistics(const JsonReader& reader) {
    setShow(caseReadOr(reader, QStringLiteral("show"), &showFromRawValue, show_));
    setBreakIdentifier(reader.optionalStringOr(QStringLiteral("breakIdentifier"), breakIdentifier_));
}

void Settings::Statistics::encode(QJsonObject& object) const {
    object.insert(QStringLiteral("show"), rawValue(show_));
    if (breakIdentifier_) object.insert(QStringLiteral("breakIdentifier"), *breakIdentifier_);
}

QString Settings::Statistics::description() const {
    return QStringLiteral("Statistics: ") + title(show_) + QLatin1Char(' ') + breakIdentifier_.value_or(QString());
}

void Settings::Statistics::importVersion2(const QJsonValue& value) {
    if (!value.isObject()) return;
    const QJsonObject dictionary = value.toObject();
    if (const auto code = readVersion2Integer(dictionary, QStringLiteral("show")))
        if (const auto found = showForCode(*code)) setShow(*found);
    // Written straight into the field, past the setter, so the notification has to be sent by
    // hand; it goes out even when the identifier stayed the same.
    Version2Import::readOptionalString(breakIdentifier_, QStringLiteral("breakIdentifier"), dictionary);
    notifyChanged(QStringLiteral("breakIdentifier"));
}

}  // namespace lumivex
