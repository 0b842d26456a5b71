/*
 * Supplies the non-template half of the list helpers: reading an element's value for a key,
 * ordering two values whose types are known only at run time, and sorting file names by collation.
 * zarvo_sortedArrayUsingKey in the header passes what valueForKey finds to compareForSort inside a
 * stable sort, so elements that compare equal keep their order. No state is kept between calls.
 */
#include "core/ArrayHelpers.h"
#include "core/FinderOrder.h"

#include "platform/Date.h"

#include <QCollator>
#include <QDateTime>
#include <QLocale>

namespace lumivex {

namespace detail {

// A dictionary that lacks the key still answers, with an invalid QVariant; nullopt is kept for
// elements that are not dictionaries, and matching by key skips just those.
std::optional<QVariant> valueForKey(const QVariant& element, const QString& key) {
    if (element.typeId() == QMetaType::QVariantMap) return element.toMap().value(key);
    if (element.typeId() == QMetaType::QVariantHash) return element.toHash().value(key);
    return std::nullopt;
}

namespace {

// Booleans count as numbers, so true sorts level with 1.
bool isNumber(const QVariant& v) {
    return v.typeId() == QMetaType::Bool || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::UInt ||
           v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::ULongLong ||
           v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

std::optional<Date> dateValue(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<Date>()) return v.value<Date>();
    if (v.typeId() == QMetaType::QDateTime) return Date::fromQDateTime(v.toDateTime());
    return std::nullopt;
}

template <class V>
int threeWay(const V& a, const V& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

int compareForSort(const QVariant& a, const QVariant& b) {
    const bool aNil = isNilOrNull(a), bNil = isNilOrNull(b);
    // The flags are negated to put nil first: nil against 5 compares 0 with 1 and gives -1, and
    // two nils give 0.
    if (aNil || bNil) return threeWay(int(!aNil), int(!bNil));
    if (isNumber(a) && isNumber(b)) return threeWay(a.toDouble(), b.toDouble());
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return threeWay(QString::compare(a.toString(), b.toString(), Qt::CaseSensitive), 0);
    // Both kinds of date become a Date first, so a QDateTime can be ordered against a Date.
    const auto dateA = dateValue(a), dateB = dateValue(b);
    if (dateA && dateB) return threeWay(*dateA, *dateB);
    return threeWay(QString::compare(zarvo_description(a), zarvo_description(b), Qt::CaseSensitive), 0);
}

}  // namespace detail

QCollator zarvo_finderCollator() {
    // The C locale has no collation rules at all (plain code-unit order, no numeric mode), so a
    // process running in it sorts by the language-neutral rules instead.
    QLocale locale;
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

QStringList zarvo_sortedArrayUsingFinderOrder(const QStringList& receiver) {
    const QCollator collator = zarvo_finderCollator();
    QStringList result = receiver;
    // Names differing only in letter case compare equal here and stay in the order received.
    std::stable_sort(result.begin(), result.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return result;
}

}  // namespace lumivex
