/*
 * Builds a sidebar row from a loosely typed dictionary, taking each value only when its variant
 * holds an expected type, and compares rows field by field.
 */
#include "settings-ui/sidebar/SidebarContentRow.h"

#include "model/break/BreakBridge.h"

namespace lumivex {

namespace {

// No conversion is made: a number under the key gives an empty string, not its digits.
QString string(const QVariantMap& d, const char* key) {
    const QVariant v = d.value(QLatin1String(key));
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

bool flag(const QVariantMap& d, const char* key) {
    const QVariant v = d.value(QLatin1String(key));
    return v.typeId() == QMetaType::Bool ? v.toBool() : false;
}

}  // namespace

SidebarContentRow SidebarContentRow::fromDictionary(const QVariantMap& d) {
    SidebarContentRow row;
    row.id = string(d, "identifier");
    row.title = string(d, "title");
    row.group = string(d, "group");
    row.isHeading = flag(d, "heading");
    row.isBreak = flag(d, "break");
    const QVariant icon = d.value(QStringLiteral("icon"));
    if (icon.typeId() == QMetaType::QIcon) row.icon = icon.value<QIcon>();
    row.iconHelp = string(d, "iconHelp");
    row.shortcut = string(d, "shortcut");
    row.next = string(d, "next");
    // An invalid value is the null marker: no manual break.
    const QVariant manual = d.value(QStringLiteral("manualBreak"));
    // canConvert alone would also accept types that can merely be converted, so the exact type is
    // checked as well.
    if (manual.canConvert<std::shared_ptr<BreakBridge>>() && manual.metaType() == QMetaType::fromType<std::shared_ptr<BreakBridge>>())
        row.manualBreak = manual.value<std::shared_ptr<BreakBridge>>();
    row.last = string(d, "last");
    row.status = string(d, "status");
    const QVariant badge = d.value(QStringLiteral("badge"));
    // Both integer widths are accepted, since a QVariant made from an int and one made from a
    // qint64 report different types. Other numeric types leave the badge at 0.
    if (badge.typeId() == QMetaType::Int || badge.typeId() == QMetaType::LongLong) row.badge = badge.toLongLong();
    return row;
}

bool SidebarContentRow::operator==(const SidebarContentRow& o) const {
    // QIcon has no equality operator, so cache keys stand in for it, with -1 for a row without an
    // icon. Two icons loaded separately from the same image can therefore count as different.
    // manualBreak is compared by pointer, so a change inside the same break object does not make
    // the rows differ.
    const auto iconKey = [](const std::optional<QIcon>& icon) { return icon ? icon->cacheKey() : -1; };
    return id == o.id && title == o.title && group == o.group && isHeading == o.isHeading && isBreak == o.isBreak &&
           iconKey(icon) == iconKey(o.icon) && iconHelp == o.iconHelp && shortcut == o.shortcut && next == o.next &&
           manualBreak == o.manualBreak && last == o.last && status == o.status && badge == o.badge;
}

}  // namespace lumivex
