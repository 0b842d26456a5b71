/*
 * Converts the statistics group's shown count to and from its integer code, and forwards the
 * chosen break and the title text.
 */
#include "model/settings/SettingsStatistics.h"

#include "model/settings/Statistics.h"

namespace lumivex {

using Statistics = Settings::Statistics;

qint64 SettingsStatistics::show() const { return Statistics::code(document()->statistics()->show()); }

void SettingsStatistics::setShow(qint64 code) {
    // Code 9 names no count, so postpone replaces whatever was shown before.
    document()->statistics()->setShow(Statistics::showForCode(code).value_or(Statistics::Show::postpone));
}

std::optional<QString> SettingsStatistics::breakIdentifier() const {
    return document()->statistics()->breakIdentifier();
}

void SettingsStatistics::setBreakIdentifier(const std::optional<QString>& identifier) {
    document()->statistics()->setBreakIdentifier(identifier);
}

// Built from the stored enumeration value, so it follows setShow, including its fallback.
QString SettingsStatistics::showTitle() const { return Statistics::title(document()->statistics()->show()); }

}  // namespace lumivex
