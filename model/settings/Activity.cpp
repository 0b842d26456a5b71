/*
 * Moves the activity settings between memory and their stored forms: JSON values, the version-2
 * preferences and a line of text. The scale goes through a table indexed by the enum, so its
 * stored name, its label and its version-2 integer all lead to one row. JSON values pass through
 * the setters, while version-2 flags are written into the fields and announced afterwards.
 */
#include "model/settings/Activity.h"

#include "core/Version2Import.h"
#include "model/settings/CaseNames.h"
#include "model/settings/Version2Integer.h"

#include <QJsonObject>

#include <array>

namespace lumivex {
namespace {

struct ScaleText {
    const char* raw;
    const char* description;
};

// Row i belongs to enum value i, because the lookups cast between the two, so both lists must keep
// the same order. The first text is what gets stored: after renaming one, settings saved under the
// old name read as the default scale.
constexpr std::array<ScaleText, Settings::Activity::scaleCount> scaleTexts{{
    {"oneDay", "1 day"},
    {"twelveHours", "12 hours"},
    {"sixHours", "6 hours"},
    {"twoHours", "2 hours"},
    {"oneHour", "1 hour"},
    {"thirtyMinutes", "30 minutes"},
    {"fifteenMinutes", "15 minutes"},
    {"tenMinutes", "10 minutes"},
    {"fiveMinutes", "5 minutes"},
    {"oneMinute", "1 minute"},
    {"entries", "all"},
}};

}  // namespace

QString Settings::Activity::rawValue(Scale scale) {
    return QString::fromLatin1(scaleTexts[static_cast<std::size_t>(scale)].raw);
}

std::optional<Settings::Activity::Scale> Settings::Activity::scaleFromRawValue(const QString& text) {
    for (std::size_t i = 0; i < scaleTexts.size(); ++i)
        if (text == QLatin1String(scaleTexts[i].raw)) return static_cast<Scale>(i);
    return std::nullopt;
}

// The range is tested before the cast: 5 gives thirtyMinutes, while -1 and 11 give none.
std::optional<Settings::Activity::Scale> Settings::Activity::scaleAtIndex(qint64 index) {
    if (index < 0 || index >= scaleCount) return std::nullopt;
    return static_cast<Scale>(index);
}

QString Settings::Activity::scaleDescription(Scale scale) {
    return QString::fromLatin1(scaleTexts[static_cast<std::size_t>(scale)].description);
}

Settings::Activity::Activity(const JsonReader& reader) {
    setTrackBreaks(reader.booleanOr(QStringLiteral("trackBreaks"), trackBreaks_));
    setTrackApps(reader.booleanOr(QStringLiteral("trackApps"), trackApps_));
    setScale(caseReadOr(reader, QStringLiteral("scale"), &scaleFromRawValue, scale_));
}

void Settings::Activity::encode(QJsonObject& object) const {
    object.insert(QStringLiteral("trackBreaks"), trackBreaks_);
    object.insert(QStringLiteral("trackApps"), trackApps_);
    object.insert(QStringLiteral("scale"), rawValue(scale_));
}

QString Settings::Activity::description() const {
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("Activity: ") + flag(trackBreaks_) + QLatin1Char(' ') + flag(trackApps_) + QLatin1Char(' ') +
           rawValue(scale_);
}

void Settings::Activity::importVersion2(const QJsonValue& value) {
    if (!value.isObject()) return;
    const QJsonObject dictionary = value.toObject();
    // This writes to the field without its setter, so the notification is sent by hand, even when
    // the value stays the same.
    Version2Import::readBool(trackBreaks_, QStringLiteral("trackBreaks"), dictionary);
    notifyChanged(QStringLiteral("trackBreaks"));
    Version2Import::readBool(trackApps_, QStringLiteral("trackApps"), dictionary);
    notifyChanged(QStringLiteral("trackApps"));
    if (const auto index = readVersion2Integer(dictionary, QStringLiteral("scale")))
        if (const auto found = scaleAtIndex(*index)) setScale(*found);
}

}  // namespace lumivex
