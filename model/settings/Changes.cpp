/*
 * Reads and writes the settings for logging changes and for the kinds of change shown, one boolean
 * per key, and sums them up as text. Reader and writer must use the same keys, or a saved flag
 * comes back as its fallback.
 */
#include "model/settings/Changes.h"

namespace lumivex {

Settings::Changes::Changes(const JsonReader& reader) {
    setLogChanges(reader.booleanOr(QStringLiteral("logChanges"), logChanges_));
    setShowSchedule(reader.booleanOr(QStringLiteral("showSchedule"), showSchedule_));
    setShowBreaks(reader.booleanOr(QStringLiteral("showBreaks"), showBreaks_));
    setShowOther(reader.booleanOr(QStringLiteral("showOther"), showOther_));
}

void Settings::Changes::encode(QJsonObject& object) const {
    object.insert(QStringLiteral("logChanges"), logChanges_);
    object.insert(QStringLiteral("showSchedule"), showSchedule_);
    object.insert(QStringLiteral("showBreaks"), showBreaks_);
    object.insert(QStringLiteral("showOther"), showOther_);
}

QString Settings::Changes::description() const {
    QString text = QStringLiteral("Changes: logging changes: ") +
                   (logChanges_ ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral("; showing: ");
    // Names just the kinds switched on: schedule and other give "showing: schedule other", and
    // with none on the text ends after "showing: ".
    if (showSchedule_) text += QStringLiteral("schedule ");
    if (showBreaks_) text += QStringLiteral("breaks ");
    if (showOther_) text += QStringLiteral("other");
    return text;
}

}  // namespace lumivex
