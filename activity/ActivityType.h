#pragma once

#include <QString>

#include <optional>

namespace lumivex {

// The kinds of activity entries; the raw value is the JSON "type".
enum class ActivityType { scheduler, idle, break_, app, minorApp };

namespace ActivityTypes {
QString rawValue(ActivityType type);
// Exact, case-sensitive match; anything else is none.
std::optional<ActivityType> fromRawValue(const QString& text);
// Order of the kinds inside a group: scheduler, break, app, minorApp, idle.
int sortRank(ActivityType type);
}  // namespace ActivityTypes

// What a scheduler entry records; the raw value is the JSON "kind".
enum class SchedulerActivityKind { launch, quit, enabled, disabled, sleep, screenOff, screensaver };

namespace SchedulerActivityKinds {
QString rawValue(SchedulerActivityKind kind);
std::optional<SchedulerActivityKind> fromRawValue(const QString& text);
// "Started Lumivex", "Quit Lumivex", ...
QString name(SchedulerActivityKind kind);
}  // namespace SchedulerActivityKinds

}  // namespace lumivex
