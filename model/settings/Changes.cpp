#include "model/settings/Changes.h"

namespace lumivex {

Settings::Changes::Changes(const JsonReader& reader) {
    setLogChanges(reader.boolean(QStringLiteral("logChanges")));
    setShowSchedule(reader.boolean(QStringLiteral("showSchedule")));
    setShowBreaks(reader.boolean(QStringLiteral("showBreaks")));
    setShowOther(reader.boolean(QStringLiteral("showOther")));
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
    if (showSchedule_) text += QStringLiteral("schedule ");
    if (showBreaks_) text += QStringLiteral("breaks ");
    if (showOther_) text += QStringLiteral("other");
    return text;
}

}  // namespace lumivex
