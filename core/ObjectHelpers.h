#pragma once

#include <QByteArray>
#include <QGuiApplication>
#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <type_traits>
#include <typeinfo>

namespace lumivex {

// Values of the selector-based layer travel as QVariant: an invalid QVariant is "nothing" (nil),
// a QVariant holding nullptr is the null object that dictionaries and arrays use as a placeholder.
bool isNil(const QVariant& value);
// Nothing, or the null object (or a null object pointer).
bool isNilOrNull(const QVariant& value);
QVariant nullObject();

// The text a value shows in log lines and in the lenient comparisons of the helpers: numbers as
// plain numbers (a Boolean as 1 or 0), text as itself, the null object as "<null>", nothing as
// "(null)", dates in ISO form, colours as "#rrggbb" ("#aarrggbb" when not opaque), lists as
// "(a, b)" and dictionaries as "{a = 1; b = 2;}".
QString zarvo_description(const QVariant& value);

// Equality as the helpers mean it when they say "equal": numbers (Booleans included) compare by
// value, text only with text, lists and dictionaries element by element, anything else by type
// and value. A number never equals its text ("5" is not 5); for that, see zarvo_isEquivalentTo.
bool isEqualValue(const QVariant& a, const QVariant& b);

// Equal descriptions, ignoring letter case; false when either side is nothing.
bool zarvo_isEquivalentTo(const QVariant& receiver, const QVariant& other);
bool zarvo_isEquivalent(const QVariant& receiver, const QVariant& other);

// The object is a Class but of a type derived from it, not Class itself.
template <class Class, class T>
bool zarvo_isReallySubclassOfClass(const T& object) {
    if constexpr (std::is_base_of_v<Class, T>) {
        return typeid(object) != typeid(Class);
    } else if constexpr (std::is_polymorphic_v<T>) {
        const Class* cast = dynamic_cast<const Class*>(&object);
        return cast != nullptr && typeid(object) != typeid(Class);
    } else {
        return false;
    }
}

// Reads a dotted key path through the object's properties (and through dictionaries and objects
// met on the way). Answers the default when the value is nothing or the null object, or when a
// key along the path is unknown.
QVariant zarvo_valueForKeyPath(const QObject* receiver, const QString& keyPath,
                               const QVariant& defaultValue = {});

// Sets the property `key` from the dictionary's value for `key`, or (when that is missing) for
// the first of the other keys that has one. Nothing happens when none has a value.
void zarvo_setValueForKey(QObject* receiver, const QString& key, const QVariantMap& withDictionary);
void zarvo_setValueForKey(QObject* receiver, const QString& key, const QString& orDictKey,
                          const QVariantMap& withDictionary);
void zarvo_setValueForKey(QObject* receiver, const QString& key, const QStringList& orDictKeys,
                          const QVariantMap& withDictionary);

// Stores the property `key` in the dictionary under `key`. A value that is nothing (or a null
// object pointer) removes the key when removeIfNil is set and leaves the dictionary alone otherwise.
void zarvo_setValueInDictionary(const QObject* receiver, QVariantMap& dictionary, const QString& forKey,
                                bool removeIfNil = false);

// Calling a method by selector. A selector names an invokable method (slot or Q_INVOKABLE) and its
// argument count by colons, as "isReady", "canOpen:" or "startBreak:withState:" (the method
// "startBreak" with two arguments). An argument given as the null object is left at its type's
// default. Methods the object does not have give 0 / false.
qint64 zarvo_performIntegerSelector(QObject* receiver, const QByteArray& selector,
                                    const QVariant& withObject = nullObject(),
                                    const QVariant& withObject2 = nullObject());
bool zarvo_performBoolSelector(QObject* receiver, const QByteArray& selector,
                               const QVariant& withObject = nullObject(),
                               const QVariant& withObject2 = nullObject());

// Calls the selector with the list as its arguments, in order. A count that does not fit the
// selector is logged and nothing is called; the method's result is dropped.
void zarvo_performSelectorWithArguments(QObject* receiver, const QByteArray& selector,
                                        const QVariantList& arguments);
// Calls the one-argument selector once with each element (each dictionary value, each set member).
void zarvo_performSelectorWithEachObjectInArray(QObject* receiver, const QByteArray& selector,
                                                const QVariantList& array);
void zarvo_performSelectorWithEachObjectInDictionary(QObject* receiver, const QByteArray& selector,
                                                     const QVariantMap& dictionary);
template <class T>
void zarvo_performSelectorWithEachObjectInSet(QObject* receiver, const QByteArray& selector,
                                              const QSet<T>& set) {
    QVariantList elements;
    elements.reserve(set.size());
    for (const T& element : set) elements.append(QVariant::fromValue(element));
    zarvo_performSelectorWithEachObjectInArray(receiver, selector, elements);
}
// The end of a sheet: calls a three-argument selector with the window, the return code and the
// context pointer. An empty selector does nothing.
void zarvo_performSelectorWithWindow(QObject* receiver, const QByteArray& selector, QObject* window,
                                     int returnCode, void* contextInfo);

// Which modifier keys the latest input event held (by default the application's), named the way
// Qt maps them across desktops: command is Ctrl, option is Alt, control is Meta.
inline bool zarvo_usedCommandModifier(Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers()) {
    return modifiers.testFlag(Qt::ControlModifier);
}
inline bool zarvo_usedOptionModifier(Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers()) {
    return modifiers.testFlag(Qt::AltModifier);
}
inline bool zarvo_usedShiftModifier(Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers()) {
    return modifiers.testFlag(Qt::ShiftModifier);
}
inline bool zarvo_usedControlModifier(Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers()) {
    return modifiers.testFlag(Qt::MetaModifier);
}

// Archives a value (lists and dictionaries of text, numbers, dates and data, or any single value
// Qt can stream). Nothing when the value cannot be archived.
std::optional<QByteArray> zarvo_dataWithObject(const QVariant& object);
// Reads an archive back only when it holds exactly the expected type; anything else, damaged data
// or containers holding other than text, numbers, dates, data, lists and dictionaries give nothing.
QVariant zarvo_objectOfClass(const QByteArray& data, QMetaType type);
template <class T>
std::optional<T> zarvo_objectOfClass(const QByteArray& data) {
    const QVariant value = zarvo_objectOfClass(data, QMetaType::fromType<T>());
    if (!value.isValid()) return std::nullopt;
    return value.value<T>();
}

}  // namespace lumivex
