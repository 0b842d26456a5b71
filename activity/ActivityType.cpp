/*
 * Converts the two activity enums to and from their stored text, and supplies the sort rank and
 * display name that go with them. Both directions use one constant table per enum: an enum value
 * indexes its table directly, while text is searched for row by row.
 */
#include "activity/ActivityType.h"

#include <array>
#include <utility>

namespace lumivex {

namespace {

struct TypeInfo {
    ActivityType type;
    const char* raw;
    int rank;
};
// Rows must stay in the order the enum declares its values, because info() uses the value as the
// index. The rank is separate from that position: idle sits at index 1 but has rank 4, so it sorts
// last.
constexpr std::array<TypeInfo, 5> types = {{{ActivityType::scheduler, "scheduler", 0},
                                            {ActivityType::idle, "idle", 4},
                                            {ActivityType::break_, "break", 1},
                                            {ActivityType::app, "app", 2},
                                            {ActivityType::minorApp, "minorApp", 3}}};

struct KindInfo {
    SchedulerActivityKind kind;
    const char* raw;
    const char* name;
};
// The same order rule holds here. Changing a raw text makes fromRawValue return none for text
// stored under the old one; the name takes no part in that lookup.
constexpr std::array<KindInfo, 7> kinds = {{{SchedulerActivityKind::launch, "launch", "Started Lumivex"},
                                            {SchedulerActivityKind::quit, "quit", "Quit Lumivex"},
                                            {SchedulerActivityKind::enabled, "enabled", "Tracking enabled"},
                                            {SchedulerActivityKind::disabled, "disabled", "Tracking disabled"},
                                            {SchedulerActivityKind::sleep, "sleep", "Mac sleeping"},
                                            {SchedulerActivityKind::screenOff, "screenOff", "Display sleeping"},
                                            {SchedulerActivityKind::screensaver, "screensaver", "Screensaver active"}}};

// The index is not range-checked, so a new enum value needs its row here too.
const TypeInfo& info(ActivityType type) { return types[static_cast<std::size_t>(type)]; }
const KindInfo& info(SchedulerActivityKind kind) { return kinds[static_cast<std::size_t>(kind)]; }

}  // namespace

QString ActivityTypes::rawValue(ActivityType type) { return QString::fromLatin1(info(type).raw); }

std::optional<ActivityType> ActivityTypes::fromRawValue(const QString& text) {
    for (const TypeInfo& t : types)
        if (text == QLatin1String(t.raw)) return t.type;
    return std::nullopt;
}

int ActivityTypes::sortRank(ActivityType type) { return info(type).rank; }

QString SchedulerActivityKinds::rawValue(SchedulerActivityKind kind) { return QString::fromLatin1(info(kind).raw); }

std::optional<SchedulerActivityKind> SchedulerActivityKinds::fromRawValue(const QString& text) {
    for (const KindInfo& k : kinds)
        if (text == QLatin1String(k.raw)) return k.kind;
    return std::nullopt;
}

QString SchedulerActivityKinds::name(SchedulerActivityKind kind) { return QString::fromLatin1(info(kind).name); }

}  // namespace lumivex
