/*
 * Reads, writes, describes and imports the advanced settings. The idle detector has two
 * numberings, its place in the enum and a separate code used by version 2, and one table joins
 * them with the stored name and the label. The setter for the idle time does not limit it, so both
 * ways in, from JSON and from version 2, clamp it to 15-600 seconds themselves.
 */
#include "model/settings/Advanced.h"

#include "core/Version2Import.h"
#include "model/settings/CaseNames.h"
#include "model/settings/Version2Integer.h"

#include <QJsonObject>

#include <algorithm>
#include <array>

namespace lumivex {
namespace {

struct DetectorText {
    const char* raw;
    const char* description;
    qint64 code;
};

// Rows follow the enum order, since a detector is cast to its row index. The code is a column of
// its own because it differs from that index: pendingSetup is row 0 with code 3, and off is row 1
// with code 0.
constexpr std::array<DetectorText, 4> detectorTexts{{
    {"pendingSetup", "preparing", 3},
    {"off", "off", 0},
    {"eventSource", "event source", 1},
    {"eventMonitor", "event monitor", 2},
}};

}  // namespace

QString Settings::Advanced::rawValue(IdleDetector detector) {
    return QString::fromLatin1(detectorTexts[static_cast<std::size_t>(detector)].raw);
}

std::optional<Settings::Advanced::IdleDetector> Settings::Advanced::idleDetectorFromRawValue(const QString& text) {
    for (std::size_t i = 0; i < detectorTexts.size(); ++i)
        if (text == QLatin1String(detectorTexts[i].raw)) return static_cast<IdleDetector>(i);
    return std::nullopt;
}

QString Settings::Advanced::idleDetectorDescription(IdleDetector detector) {
    return QString::fromLatin1(detectorTexts[static_cast<std::size_t>(detector)].description);
}

qint64 Settings::Advanced::code(IdleDetector detector) { return detectorTexts[static_cast<std::size_t>(detector)].code; }

// Searches the code column rather than casting: code 1 is found in row 2 and gives eventSource,
// where a cast would give off. An unknown code such as 7 falls through to pendingSetup.
Settings::Advanced::IdleDetector Settings::Advanced::idleDetectorForCode(qint64 code) {
    for (std::size_t i = 0; i < detectorTexts.size(); ++i)
        if (detectorTexts[i].code == code) return static_cast<IdleDetector>(i);
    return IdleDetector::pendingSetup;
}

// The fields already hold their defaults when this body runs, so passing a field as the fallback
// makes a missing value keep its default.
Settings::Advanced::Advanced(const JsonReader& reader) {
    setIdleDetector(caseReadOr(reader, QStringLiteral("idleDetector"), &idleDetectorFromRawValue, idleDetector_));
    // Value by value, so an idle time that cannot be read costs neither the detector nor the flags:
    // a text is the default, a number the nearest whole one within the range.
    setIdleSeconds(std::clamp(reader.integerOr(QStringLiteral("idleSeconds"), idleSeconds_), leastIdleSeconds,
                              mostIdleSeconds));
    setHidePause(reader.booleanOr(QStringLiteral("hidePause"), hidePause_));
    setHideMakeDue(reader.booleanOr(QStringLiteral("hideMakeDue"), hideMakeDue_));
    setHideReset(reader.booleanOr(QStringLiteral("hideReset"), hideReset_));
    setHideDisable(reader.booleanOr(QStringLiteral("hideDisable"), hideDisable_));
    setHideDelete(reader.booleanOr(QStringLiteral("hideDelete"), hideDelete_));
    setHideQuit(reader.booleanOr(QStringLiteral("hideQuit"), hideQuit_));
    setAlertOfAnotherApp(reader.booleanOr(QStringLiteral("alertOfAnotherApp"), alertOfAnotherApp_));
    setDisableTermination(reader.booleanOr(QStringLiteral("disableTermination"), disableTermination_));
    setAnimateStatusToSettings(reader.booleanOr(QStringLiteral("animateStatusToSettings"), animateStatusToSettings_));
    setResetPositionStatusToSettings(
        reader.booleanOr(QStringLiteral("resetPositionStatusToSettings"), resetPositionStatusToSettings_));
    // A missing consent is no consent.
    setShareAnalytics(reader.booleanOr(QStringLiteral("shareAnalytics"), false));
}

void Settings::Advanced::encode(QJsonObject& object) const {
    object.insert(QStringLiteral("idleDetector"), rawValue(idleDetector_));
    // Written as it stands, without clamping; a value outside the range is brought into it on the
    // next read.
    object.insert(QStringLiteral("idleSeconds"), idleSeconds_);
    object.insert(QStringLiteral("hidePause"), hidePause_);
    object.insert(QStringLiteral("hideMakeDue"), hideMakeDue_);
    object.insert(QStringLiteral("hideReset"), hideReset_);
    object.insert(QStringLiteral("hideDisable"), hideDisable_);
    object.insert(QStringLiteral("hideDelete"), hideDelete_);
    object.insert(QStringLiteral("hideQuit"), hideQuit_);
    object.insert(QStringLiteral("alertOfAnotherApp"), alertOfAnotherApp_);
    object.insert(QStringLiteral("disableTermination"), disableTermination_);
    object.insert(QStringLiteral("animateStatusToSettings"), animateStatusToSettings_);
    object.insert(QStringLiteral("resetPositionStatusToSettings"), resetPositionStatusToSettings_);
    object.insert(QStringLiteral("shareAnalytics"), shareAnalytics_);
}

QString Settings::Advanced::description() const {
    QString text = QStringLiteral("Advanced: ") + idleDetectorDescription(idleDetector_) + QStringLiteral(", ") +
                   QString::number(idleSeconds_);
    // The flags are printed without names, so their order here is the only key to the text. With
    // the defaults it reads: preparing, 60, then six times false for the hide flags, then true,
    // false, true, true, false.
    for (bool flag : {hidePause_, hideMakeDue_, hideReset_, hideDisable_, hideDelete_, hideQuit_, alertOfAnotherApp_,
                      disableTermination_, animateStatusToSettings_, resetPositionStatusToSettings_, shareAnalytics_})
        text += flag ? QStringLiteral(", true") : QStringLiteral(", false");
    return text;
}

void Settings::Advanced::importVersion2(const QJsonValue& value) {
    if (!value.isObject()) return;
    const QJsonObject dictionary = value.toObject();
    // The range is checked first because idleDetectorForCode turns an unknown code into
    // pendingSetup. Without the check a stored 9 would replace the current detector; with it, the
    // detector stays as it was.
    if (const auto detector = readVersion2Integer(dictionary, QStringLiteral("idleDetector")))
        if (*detector >= 0 && *detector <= 3) setIdleDetector(idleDetectorForCode(*detector));
    // The value goes straight into the field and may be out of range until the next line clamps
    // it, so the notification has to come last: an old value of 5 is announced as 15, and 9000 as
    // 600.
    Version2Import::readInt(idleSeconds_, QStringLiteral("idleSeconds"), dictionary);
    idleSeconds_ = std::clamp(idleSeconds_, leastIdleSeconds, mostIdleSeconds);
    notifyChanged(QStringLiteral("idleSeconds"));
    // Pairs each field with the name that serves both as its version-2 key and as its
    // notification. The other hide flags and shareAnalytics are not in the list, so an import
    // leaves them as they are.
    const std::array<std::pair<bool*, const char*>, 5> flags{{
        {&hidePause_, "hidePause"},
        {&alertOfAnotherApp_, "alertOfAnotherApp"},
        {&disableTermination_, "disableTermination"},
        {&animateStatusToSettings_, "animateStatusToSettings"},
        {&resetPositionStatusToSettings_, "resetPositionStatusToSettings"},
    }};
    // A notification goes out for every listed flag, whether or not the dictionary held it.
    for (const auto& [field, key] : flags) {
        Version2Import::readBool(*field, QLatin1String(key), dictionary);
        notifyChanged(QLatin1String(key));
    }
}

}  // namespace lumivex
