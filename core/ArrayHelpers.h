#pragma once
// Helpers on lists: finding elements by a key or by a function whose answer is equivalent to a
// value (see zarvo_isEquivalentTo), filtered and mapped copies, insert-or-move of groups of
// elements, and queue and stack operations.
//
// Lists are QList<T>. "Nothing" for an element is std::nullopt; "not found" for an index is -1.
// Matching by key works on lists of dictionaries (QVariantList or QList<QVariantMap>) and skips
// elements that are not dictionaries. A "selector" is any function of one element.

#include "core/ObjectHelpers.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <algorithm>
#include <concepts>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace lumivex {

namespace detail {

// The element's value for the key when the element is a dictionary; nothing when it has no keys.
std::optional<QVariant> valueForKey(const QVariant& element, const QString& key);
inline std::optional<QVariant> valueForKey(const QVariantMap& element, const QString& key) {
    return element.value(key);
}

template <class R>
QVariant toVariant(R&& value) {
    if constexpr (std::is_same_v<std::remove_cvref_t<R>, QVariant>) return std::forward<R>(value);
    else return QVariant::fromValue(std::forward<R>(value));
}

template <class T>
bool isEqual(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, QVariant>) return isEqualValue(a, b);
    else if constexpr (std::is_same_v<T, QVariantMap>) return isEqualValue(QVariant(a), QVariant(b));
    else return a == b;
}

// Ordering of two values for sorting by key: nothing first, numbers by value, text and dates
// in their natural order, mixed kinds by their descriptions.
int compareForSort(const QVariant& a, const QVariant& b);

// An index as an unsigned count would see it: a negative index lies beyond every end.
inline bool isBeyondEnd(qsizetype index, qsizetype count) { return index < 0 || index > count; }

}  // namespace detail

template <class T>
bool zarvo_isValidIndex(const QList<T>& receiver, qsizetype index) {
    return index >= 0 && index < receiver.size();
}

// ---- Matching by key ----------------------------------------------------------------------------

template <class T>
qsizetype zarvo_indexOfObjectMatching(const QList<T>& receiver, const QVariant& value, const QString& usingKey) {
    for (qsizetype i = 0; i < receiver.size(); ++i) {
        const auto answer = detail::valueForKey(receiver[i], usingKey);
        if (answer && zarvo_isEquivalentTo(*answer, value)) return i;
    }
    return -1;
}

template <class T>
std::optional<T> zarvo_objectMatching(const QList<T>& receiver, const QVariant& value, const QString& usingKey) {
    const qsizetype index = zarvo_indexOfObjectMatching(receiver, value, usingKey);
    if (index < 0) return std::nullopt;
    return receiver[index];
}

template <class T>
QList<T> zarvo_arrayWithObjectsMatching(const QList<T>& receiver, const QVariant& value, const QString& usingKey) {
    QList<T> result;
    for (const T& element : receiver) {
        const auto answer = detail::valueForKey(element, usingKey);
        if (answer && zarvo_isEquivalentTo(*answer, value)) result.append(element);
    }
    return result;
}

// ---- Matching by selector -----------------------------------------------------------------------

template <class T, class F>
    requires std::invocable<F&, const T&>
std::optional<T> zarvo_objectMatching(const QList<T>& receiver, const QVariant& value, F usingSelector) {
    for (const T& element : receiver)
        if (zarvo_isEquivalentTo(detail::toVariant(usingSelector(element)), value)) return element;
    return std::nullopt;
}

// The first element whose answer is equivalent to the value, else the last one equivalent to the
// default value, else (with orFirst) the first element.
template <class T, class F>
    requires std::invocable<F&, const T&>
std::optional<T> zarvo_objectMatching(const QList<T>& receiver, const QVariant& value, const QVariant& orDefault,
                                      bool orFirst, F usingSelector) {
    if (!orFirst && isNil(value) && isNil(orDefault)) return std::nullopt;
    std::optional<T> defaultElement, firstElement;
    for (const T& element : receiver) {
        const QVariant answer = detail::toVariant(usingSelector(element));
        if (zarvo_isEquivalentTo(answer, value)) return element;
        if (!isNil(orDefault) && zarvo_isEquivalentTo(answer, orDefault)) defaultElement = element;
        if (orFirst && !firstElement) firstElement = element;
    }
    return defaultElement ? defaultElement : firstElement;
}

template <class T, class F>
    requires std::invocable<F&, const T&>
QList<T> zarvo_arrayWithObjectsMatching(const QList<T>& receiver, const QVariant& value, F usingSelector) {
    QList<T> result;
    for (const T& element : receiver)
        if (zarvo_isEquivalentTo(detail::toVariant(usingSelector(element)), value)) result.append(element);
    return result;
}

template <class T, class F>
    requires std::invocable<F&, const T&>
auto zarvo_arrayUsingSelector(const QList<T>& receiver, F selector) {
    QList<std::remove_cvref_t<std::invoke_result_t<F&, const T&>>> result;
    result.reserve(receiver.size());
    for (const T& element : receiver) result.append(selector(element));
    return result;
}

// ---- Copies -------------------------------------------------------------------------------------

template <class T>
QList<T> zarvo_arrayByRemovingObject(const QList<T>& receiver, const T& object) {
    QList<T> result;
    for (const T& element : receiver)
        if (!detail::isEqual(element, object)) result.append(element);
    return result;
}

// An index outside the list removes nothing.
template <class T>
QList<T> zarvo_arrayByRemovingObjectAtIndex(const QList<T>& receiver, qsizetype index) {
    QList<T> result = receiver;
    if (zarvo_isValidIndex(result, index)) result.removeAt(index);
    return result;
}

template <class T>
QList<T> zarvo_arrayByRemovingObjectsInArray(const QList<T>& receiver, const QList<T>& array) {
    QList<T> result;
    for (const T& element : receiver) {
        const bool listed = std::any_of(array.begin(), array.end(),
                                        [&](const T& other) { return detail::isEqual(element, other); });
        if (!listed) result.append(element);
    }
    return result;
}

template <class T>
QList<T> zarvo_reverseArray(const QList<T>& receiver) {
    return QList<T>(receiver.crbegin(), receiver.crend());
}

// File names in the order a file manager shows them: letter case ignored and digits compared as
// numbers ("file 2" before "file 10"), by the collation of the user's language.
QStringList zarvo_sortedArrayUsingFinderOrder(const QStringList& receiver);

// Dictionaries sorted by their values for the key (a stable sort).
template <class T>
QList<T> zarvo_sortedArrayUsingKey(const QList<T>& receiver, const QString& key, bool ascending) {
    QList<T> result = receiver;
    std::stable_sort(result.begin(), result.end(), [&](const T& a, const T& b) {
        const int order = detail::compareForSort(detail::valueForKey(a, key).value_or(QVariant()),
                                                 detail::valueForKey(b, key).value_or(QVariant()));
        return ascending ? order < 0 : order > 0;
    });
    return result;
}

// Lists and dictionaries are values here, so a copy already holds its own elements.
template <class T>
QList<T> zarvo_deepCopy(const QList<T>& receiver) {
    return receiver;
}
template <class T>
QList<T> zarvo_deepMutableCopy(const QList<T>& receiver) {
    return receiver;
}

// ---- Searching ----------------------------------------------------------------------------------

// The very object (same address) is an element; for lists of pointers and shared pointers.
template <class T>
bool zarvo_containsObjectIdenticalTo(const QList<T>& receiver, const T& object) {
    const auto address = [](const T& p) -> const void* {
        if constexpr (std::is_pointer_v<T>) return p;
        else return std::to_address(p);
    };
    return std::any_of(receiver.begin(), receiver.end(), [&](const T& e) { return address(e) == address(object); });
}

template <class T>
qsizetype zarvo_indexOfObjectEquivalentTo(const QList<T>& receiver, const QVariant& object) {
    for (qsizetype i = 0; i < receiver.size(); ++i)
        if (zarvo_isEquivalentTo(detail::toVariant(receiver[i]), object)) return i;
    return -1;
}

template <class T>
bool zarvo_containsObjectEquivalentTo(const QList<T>& receiver, const QVariant& object) {
    return zarvo_indexOfObjectEquivalentTo(receiver, object) >= 0;
}

// The first element the test accepts; the test may set its stop flag to end the search.
template <class T, class F>
    requires std::invocable<F&, const T&, qsizetype, bool&>
std::optional<T> zarvo_objectPassingTest(const QList<T>& receiver, F test) {
    bool stop = false;
    for (qsizetype i = 0; i < receiver.size() && !stop; ++i)
        if (test(receiver[i], i, stop)) return receiver[i];
    return std::nullopt;
}

template <class T>
std::optional<T> zarvo_penultimateObject(const QList<T>& receiver) {
    if (receiver.size() < 2) return std::nullopt;
    return receiver[receiver.size() - 2];
}

// ---- Changing a list ----------------------------------------------------------------------------

// An index beyond the end goes to the end (orEnd) or to the front; answers the index used.
template <class T>
qsizetype zarvo_insertObject(QList<T>& receiver, const T& object, qsizetype atIndex, bool orEnd) {
    if (detail::isBeyondEnd(atIndex, receiver.size())) atIndex = orEnd ? receiver.size() : 0;
    receiver.insert(atIndex, object);
    return atIndex;
}

// The elements in their order from the index on; an index beyond the end appends them.
template <class T>
void zarvo_insertObjectsFromArray(QList<T>& receiver, const QList<T>& array, qsizetype atIndex) {
    if (detail::isBeyondEnd(atIndex, receiver.size())) atIndex = receiver.size();
    for (const T& element : array) receiver.insert(atIndex++, element);
}

// Takes each element of the array out of the list (its first equal element), then inserts them all
// at the index, corrected for the elements taken out before it. When that index is no longer
// inside the list they are appended instead, and the answer is the array's count.
template <class T>
qsizetype zarvo_insertOrMoveObjectsFromArray(QList<T>& receiver, const QList<T>& array, qsizetype atIndex) {
    if (atIndex < 0) atIndex = std::numeric_limits<qsizetype>::max();
    for (const T& element : array) {
        const auto found = std::find_if(receiver.begin(), receiver.end(),
                                        [&](const T& e) { return detail::isEqual(e, element); });
        if (found == receiver.end()) continue;
        const qsizetype position = found - receiver.begin();
        receiver.removeAt(position);
        if (position < atIndex) --atIndex;
    }
    if (zarvo_isValidIndex(receiver, atIndex)) {
        zarvo_insertObjectsFromArray(receiver, array, atIndex);
        return atIndex;
    }
    receiver.append(array);
    return array.size();
}

template <class T>
void zarvo_addOrMoveObjectsFromArray(QList<T>& receiver, const QList<T>& array) {
    zarvo_insertOrMoveObjectsFromArray(receiver, array, std::numeric_limits<qsizetype>::max());
}

// The elements at the given indexes, in that order; indexes outside the list are skipped.
template <class T, class Indexes>
QList<T> zarvo_arrayWithIndexEnumerator(const QList<T>& receiver, const Indexes& indexes) {
    QList<T> result;
    for (const auto index : indexes)
        if (zarvo_isValidIndex(receiver, qsizetype(index))) result.append(receiver[qsizetype(index)]);
    return result;
}

// Removes every element equal to one at the given indexes.
template <class T, class Indexes>
void zarvo_removeObjectsFromIndexEnumerator(QList<T>& receiver, const Indexes& indexes) {
    receiver = zarvo_arrayByRemovingObjectsInArray(receiver, zarvo_arrayWithIndexEnumerator(receiver, indexes));
}

template <class T>
void zarvo_removeObjectsMatching(QList<T>& receiver, const QVariant& value, const QString& usingKey) {
    receiver = zarvo_arrayByRemovingObjectsInArray(receiver, zarvo_arrayWithObjectsMatching(receiver, value, usingKey));
}

// Calls the function on every element of a copy, so elements may add or remove themselves meanwhile.
template <class T, class F>
    requires std::invocable<F&, const T&>
void zarvo_makeObjectsSafelyPerformSelector(const QList<T>& receiver, F selector) {
    const QList<T> elements = receiver;
    for (const T& element : elements) selector(element);
}

template <class T>
void zarvo_enqueue(QList<T>& receiver, const T& object) {
    receiver.append(object);
}
template <class T>
std::optional<T> zarvo_dequeue(QList<T>& receiver) {
    if (receiver.isEmpty()) return std::nullopt;
    return receiver.takeFirst();
}
template <class T>
void zarvo_push(QList<T>& receiver, const T& object) {
    receiver.append(object);
}
template <class T>
std::optional<T> zarvo_pop(QList<T>& receiver) {
    if (receiver.isEmpty()) return std::nullopt;
    return receiver.takeLast();
}

}  // namespace lumivex
