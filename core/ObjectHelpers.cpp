/*
 * Gives QObject and QVariant values dynamic behaviour: describing and comparing them, reading and
 * setting properties by name, calling methods by selector and archiving to bytes. A selector is
 * split into a name and an argument count, matched against the receiver's meta-object and called
 * with converted arguments. The perform functions are variations on that path, and loose
 * equivalence is a comparison of descriptions. An invalid QVariant stands for nil and a null
 * pointer for the null object; several functions treat the two alike, but not all do. Failures
 * show as a default, an empty result or no action.
 */
#include "core/ObjectHelpers.h"

#include "platform/Date.h"
#include "platform/Log.h"

#include <QColor>
#include <QDataStream>
#include <QIODevice>
#include <QDateTime>
#include <QLocale>
#include <QMetaMethod>
#include <QMetaObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>

namespace lumivex {

namespace {

// Booleans and character types count as numbers, so isEqualValue finds true equal to 1.
bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isIntegral(const QVariant& v) {
    return isNumber(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

bool isList(const QVariant& v) {
    return v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList;
}

bool isMap(const QVariant& v) {
    return v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantHash;
}

QString numberText(double value) {
    // Uses the fewest digits that read back to the same double, so 0.1 gives "0.1".
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

struct Selector {
    QByteArray name;
    int argumentCount = 0;
};

// The text before the first colon is the method name and the colons give the argument count; later
// parts are dropped. "setValue:forKey:" becomes the name "setValue" with 2 arguments.
Selector parseSelector(const QByteArray& selector) {
    const qsizetype colon = selector.indexOf(':');
    return {colon < 0 ? selector : selector.left(colon), int(selector.count(':'))};
}

std::optional<QMetaMethod> findMethod(const QObject* receiver, const Selector& selector) {
    if (!receiver || selector.name.isEmpty()) return std::nullopt;
    const QMetaObject* meta = receiver->metaObject();
    // Walk from the most derived class so an override wins over its base.
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = meta->method(i);
        // Signals and constructors also appear in the meta-object and are passed over.
        if (method.methodType() != QMetaMethod::Method && method.methodType() != QMetaMethod::Slot) continue;
        // Parameter types play no part in the match. Among overloads with the same name and count,
        // the one with the highest index is taken.
        if (method.name() == selector.name && method.parameterCount() == selector.argumentCount) return method;
    }
    return std::nullopt;
}

// Calls the method with the arguments converted to its parameter types. An argument that is
// nothing or the null object is passed as its type's default value. Nothing when the call failed.
std::optional<QVariant> invoke(QObject* receiver, const QMetaMethod& method, const QVariantList& arguments) {
    // QMetaMethod::invoke takes at most ten arguments, so a longer method is refused before the
    // arrays are filled.
    constexpr int maxArguments = 10;
    const int count = method.parameterCount();
    if (count > maxArguments) return std::nullopt;

    // The generic arguments hold bare pointers into the first two arrays, so these must stay alive
    // and unchanged until the call returns.
    std::array<QVariant, maxArguments> values;
    std::array<QByteArray, maxArguments> typeNames;
    std::array<QGenericArgument, maxArguments> generic;
    for (int i = 0; i < count; ++i) {
        const QMetaType type = method.parameterMetaType(i);
        if (!type.isValid()) return std::nullopt;
        // An index past the end of the list gives an invalid QVariant, which then becomes the
        // default of the parameter's type.
        const QVariant given = arguments.value(i);
        typeNames[i] = method.parameterTypeName(i);
        // A QVariant parameter needs the address of the QVariant itself; for other types the
        // address of the value inside is passed.
        if (type == QMetaType::fromType<QVariant>()) {
            values[i] = isNilOrNull(given) ? QVariant() : given;
            generic[i] = QGenericArgument(typeNames[i].constData(), &values[i]);
            continue;
        }
        QVariant value = isNilOrNull(given) ? QVariant(type) : given;
        // A failed conversion does not stop the call: the text "abc" for an int parameter arrives
        // as 0.
        if (value.metaType() != type && !value.convert(type)) value = QVariant(type);
        values[i] = value;
        generic[i] = QGenericArgument(typeNames[i].constData(), values[i].constData());
    }

    const QMetaType returnType = method.returnMetaType();
    QVariant result;
    QVariant variantResult;  // storage when the method itself answers a QVariant
    const QByteArray returnTypeName = method.typeName();
    QGenericReturnArgument returnArgument;
    if (returnType == QMetaType::fromType<QVariant>()) {
        returnArgument = QGenericReturnArgument(returnTypeName.constData(), &variantResult);
    } else if (returnType.isValid() && returnType.id() != QMetaType::Void) {
        // The result is built with the return type beforehand, because the call writes straight
        // into its storage. For a void method it stays invalid, which callers can tell from a
        // failed call.
        result = QVariant(returnType);
        returnArgument = QGenericReturnArgument(returnTypeName.constData(), result.data());
    }
    // A direct connection runs the method at once in the calling thread, so the pointers to local
    // storage stay good and the return value is ready afterwards. Unused entries have no type name
    // and count as absent.
    const bool called = method.invoke(receiver, Qt::DirectConnection, returnArgument, generic[0], generic[1],
                                      generic[2], generic[3], generic[4], generic[5], generic[6], generic[7],
                                      generic[8], generic[9]);
    if (!called) return std::nullopt;
    return returnType == QMetaType::fromType<QVariant>() ? variantResult : result;
}

// What may sit inside an archived list or dictionary.
bool isPropertyListValue(const QVariant& v) {
    if (isNumber(v)) return true;
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDateTime:
    case QMetaType::QStringList:
        return true;
    case QMetaType::QVariantList: {
        const QVariantList list = v.toList();
        return std::all_of(list.begin(), list.end(), isPropertyListValue);
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = v.toMap();
        return std::all_of(map.begin(), map.end(), isPropertyListValue);
    }
    case QMetaType::QVariantHash: {
        const QVariantHash hash = v.toHash();
        return std::all_of(hash.begin(), hash.end(), isPropertyListValue);
    }
    default:
        return false;
    }
}

// Containers are checked down to their leaves, so one invalid or unstreamable element rules out
// the whole value. Empty containers pass.
bool isArchivable(const QVariant& v) {
    if (isList(v)) {
        const QVariantList list = v.toList();
        return std::all_of(list.begin(), list.end(), isArchivable);
    }
    if (isMap(v)) {
        const QVariantMap map = v.toMap();
        return std::all_of(map.begin(), map.end(), isArchivable);
    }
    return v.isValid() && v.metaType().hasRegisteredDataStreamOperators();
}

// Writing and reading must use the same stream version. Changing it can make data that is already
// stored unreadable.
constexpr auto archiveVersion = QDataStream::Qt_6_4;

}  // namespace

bool isNil(const QVariant& value) { return !value.isValid(); }

bool isNilOrNull(const QVariant& value) { return !value.isValid() || value.isNull(); }

// This is a valid QVariant that holds a null pointer: isNil answers false for it and isNilOrNull
// answers true.
QVariant nullObject() { return QVariant::fromValue(nullptr); }

// Tests go from specific types to general ones, and the final string conversion must come last, or
// it would take over types that have a form of their own here. Lists and maps describe their
// elements by recursion, so a list of 1, true and "a" gives "(1, 1, a)". zarvo_isEquivalentTo
// compares this text, so a change of format here also changes which values count as equivalent.
QString zarvo_description(const QVariant& value) {
    if (!value.isValid()) return QStringLiteral("(null)");
    if (value.typeId() == QMetaType::Nullptr) return QStringLiteral("<null>");
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (value.typeId() == QMetaType::Double) return numberText(value.toDouble());
    if (value.typeId() == QMetaType::Float) return numberText(double(value.toFloat()));
    if (isNumber(value)) return value.toString();
    if (value.typeId() == QMetaType::QString) return value.toString();
    if (value.metaType() == QMetaType::fromType<Date>()) return value.value<Date>().description();
    if (value.typeId() == QMetaType::QDateTime) return Date::fromQDateTime(value.toDateTime()).description();
    if (value.typeId() == QMetaType::QByteArray)
        return QLatin1Char('<') + QString::fromLatin1(value.toByteArray().toHex()) + QLatin1Char('>');
    if (isList(value)) {
        QStringList parts;
        for (const QVariant& element : value.toList()) parts.append(zarvo_description(element));
        return QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    if (isMap(value)) {
        // A map is ordered by key, so a hash with the same entries gives the same text whatever
        // its internal order.
        const QVariantMap map = value.toMap();
        QString text = QStringLiteral("{");
        for (auto it = map.begin(); it != map.end(); ++it)
            text += it.key() + QStringLiteral(" = ") + zarvo_description(it.value()) + QStringLiteral("; ");
        // Removes the space after the last entry: a = 1 and b = 2 give "{a = 1; b = 2;}", and an
        // empty map gives "{}".
        if (text.endsWith(QLatin1Char(' '))) text.chop(1);
        return text + QLatin1Char('}');
    }
    if (value.typeId() == QMetaType::QPointF || value.typeId() == QMetaType::QPoint) {
        const QPointF p = value.toPointF();
        return QStringLiteral("{%1, %2}").arg(numberText(p.x()), numberText(p.y()));
    }
    if (value.typeId() == QMetaType::QSizeF || value.typeId() == QMetaType::QSize) {
        const QSizeF s = value.toSizeF();
        return QStringLiteral("{%1, %2}").arg(numberText(s.width()), numberText(s.height()));
    }
    if (value.typeId() == QMetaType::QRectF || value.typeId() == QMetaType::QRect) {
        const QRectF r = value.toRectF();
        return QStringLiteral("{{%1, %2}, {%3, %4}}")
            .arg(numberText(r.x()), numberText(r.y()), numberText(r.width()), numberText(r.height()));
    }
    if (value.typeId() == QMetaType::QColor) {
        const QColor color = value.value<QColor>();
        if (!color.isValid()) return QStringLiteral("<invalid color>");
        // The alpha part appears when the color is not fully opaque.
        return color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
    }
    if (value.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
        const QObject* object = value.value<QObject*>();
        if (!object) return QStringLiteral("<null>");
        // The address is part of the text, so two live objects of one class never describe alike.
        return QStringLiteral("<%1: 0x%2>")
            .arg(QString::fromLatin1(object->metaObject()->className()))
            .arg(quintptr(object), 0, 16);
    }
    if (value.canConvert<QString>()) return value.toString();
    return QStringLiteral("<%1>").arg(QString::fromLatin1(value.metaType().name()));
}

// Two invalid values are equal, and an invalid one differs from anything valid. Numbers compare by
// value across their types, and lists and maps element by element with the same rules; a number
// never equals text, so 1 and "1" differ.
bool isEqualValue(const QVariant& a, const QVariant& b) {
    if (!a.isValid() || !b.isValid()) return a.isValid() == b.isValid();
    if (isNumber(a) || isNumber(b)) {
        if (!isNumber(a) || !isNumber(b)) return false;
        if (isIntegral(a) && isIntegral(b)) {
            // Compare through the type that holds both without loss.
            const bool aUnsigned = a.typeId() == QMetaType::ULongLong || a.typeId() == QMetaType::ULong;
            const bool bUnsigned = b.typeId() == QMetaType::ULongLong || b.typeId() == QMetaType::ULong;
            if (aUnsigned || bUnsigned) {
                // A negative value must be ruled out before the unsigned comparison, where -1
                // would turn into 18446744073709551615 and equal the largest unsigned number.
                if ((!aUnsigned && a.toLongLong() < 0) || (!bUnsigned && b.toLongLong() < 0)) return false;
                return a.toULongLong() == b.toULongLong();
            }
            return a.toLongLong() == b.toLongLong();
        }
        // At least one side is floating point here, so 1 equals 1.0, and NaN equals nothing,
        // itself included.
        return a.toDouble() == b.toDouble();
    }
    if (isList(a) || isList(b)) {
        if (!isList(a) || !isList(b)) return false;
        // A string list is turned into a list of QVariants, so it can equal a QVariantList with
        // the same texts. Maps and hashes meet as maps in the same way.
        const QVariantList la = a.toList(), lb = b.toList();
        if (la.size() != lb.size()) return false;
        for (qsizetype i = 0; i < la.size(); ++i)
            if (!isEqualValue(la[i], lb[i])) return false;
        return true;
    }
    if (isMap(a) || isMap(b)) {
        if (!isMap(a) || !isMap(b)) return false;
        const QVariantMap ma = a.toMap(), mb = b.toMap();
        if (ma.size() != mb.size()) return false;
        for (auto it = ma.begin(); it != ma.end(); ++it) {
            // With equal sizes, finding each key of one map in the other is enough to show that
            // both have the same keys.
            const auto other = mb.constFind(it.key());
            if (other == mb.constEnd() || !isEqualValue(it.value(), other.value())) return false;
        }
        return true;
    }
    // Other values of different types are unequal even when they read alike, such as a QString and
    // a QByteArray with the same characters.
    if (a.metaType() != b.metaType()) return false;
    return a == b;
}

bool zarvo_isEquivalentTo(const QVariant& receiver, const QVariant& other) {
    // Unlike in isEqualValue, nil is equivalent to nothing, not even to nil. Otherwise the text
    // decides without regard to case, so the number 1, true and "1" are equivalent.
    if (isNil(receiver) || isNil(other)) return false;
    return zarvo_description(receiver).compare(zarvo_description(other), Qt::CaseInsensitive) == 0;
}

bool zarvo_isEquivalent(const QVariant& receiver, const QVariant& other) {
    return zarvo_isEquivalentTo(receiver, other);
}

QVariant zarvo_valueForKeyPath(const QObject* receiver, const QString& keyPath, const QVariant& defaultValue) {
    if (!receiver || keyPath.isEmpty()) return defaultValue;
    // The cast lets the receiver travel in a QVariant like the later steps of the path; this
    // function itself just reads from it.
    QVariant current = QVariant::fromValue(const_cast<QObject*>(receiver));
    for (const QString& key : keyPath.split(QLatin1Char('.'))) {
        // This also catches a null object pointer from the previous step before it is used below.
        if (isNilOrNull(current)) return defaultValue;
        if (current.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
            const QObject* object = current.value<QObject*>();
            const QByteArray name = key.toUtf8();
            const bool known = object->metaObject()->indexOfProperty(name.constData()) >= 0 ||
                               object->dynamicPropertyNames().contains(name);
            if (!known) return defaultValue;
            current = object->property(name.constData());
        } else if (isMap(current)) {
            // A missing key gives an invalid value, which leads to the default on the next turn or
            // at the end.
            current = current.toMap().value(key);
        } else {
            return defaultValue;  // a plain value has no keys
        }
    }
    return isNilOrNull(current) ? defaultValue : current;
}

void zarvo_setValueForKey(QObject* receiver, const QString& key, const QVariantMap& withDictionary) {
    zarvo_setValueForKey(receiver, key, QStringList{}, withDictionary);
}

void zarvo_setValueForKey(QObject* receiver, const QString& key, const QString& orDictKey,
                          const QVariantMap& withDictionary) {
    // An empty alternative key means that there is none, not a lookup under an empty name.
    zarvo_setValueForKey(receiver, key, orDictKey.isEmpty() ? QStringList{} : QStringList{orDictKey},
                         withDictionary);
}

void zarvo_setValueForKey(QObject* receiver, const QString& key, const QStringList& orDictKeys,
                          const QVariantMap& withDictionary) {
    if (!receiver) return;
    QVariant value = withDictionary.value(key);
    // The main key wins, then the alternatives in order, and the search stops at the first valid
    // value. A stored null object is valid, so it ends the search and is set.
    for (qsizetype i = 0; !value.isValid() && i < orDictKeys.size(); ++i) value = withDictionary.value(orDictKeys[i]);
    // When no key is found the property keeps its value. A name the class does not declare becomes
    // a dynamic property.
    if (value.isValid()) receiver->setProperty(key.toUtf8().constData(), value);
}

void zarvo_setValueInDictionary(const QObject* receiver, QVariantMap& dictionary, const QString& forKey,
                                bool removeIfNil) {
    if (!receiver) return;
    const QVariant value = receiver->property(forKey.toUtf8().constData());
    if (isNilOrNull(value)) {
        // Without removeIfNil an older entry under this key stays in the dictionary.
        if (removeIfNil) dictionary.remove(forKey);
        return;
    }
    dictionary.insert(forKey, value);
}

qint64 zarvo_performIntegerSelector(QObject* receiver, const QByteArray& selector, const QVariant& withObject,
                                    const QVariant& withObject2) {
    // The colons in the selector decide how many of the two objects are used: "count" passes none
    // and "indexOf:" passes the first. Parameters beyond the second get default values.
    const auto method = findMethod(receiver, parseSelector(selector));
    if (!method) return 0;
    const auto result = invoke(receiver, *method, {withObject, withObject2});
    // A call that failed and a void method both count as 0, so the caller cannot tell them from a
    // real 0.
    if (!result || !result->isValid()) return 0;
    // Only integral answers read as numbers (a Boolean as 0 or 1); anything else counts as 0.
    if (isIntegral(*result) || result->metaType().flags().testFlag(QMetaType::IsEnumeration))
        return result->toLongLong();
    return 0;
}

bool zarvo_performBoolSelector(QObject* receiver, const QByteArray& selector, const QVariant& withObject,
                               const QVariant& withObject2) {
    return zarvo_performIntegerSelector(receiver, selector, withObject, withObject2) != 0;
}

void zarvo_performSelectorWithArguments(QObject* receiver, const QByteArray& selector, const QVariantList& arguments) {
    if (selector.isEmpty()) return;
    const Selector parsed = parseSelector(selector);
    // The count must match exactly, since invoke would quietly fill missing arguments with
    // defaults. A mismatch is logged, while a method that is not found is passed over in silence.
    if (parsed.argumentCount != arguments.size()) {
        log::line(QStringLiteral("performSelector:%1 withObjects:%2 has different number of arguments")
                      .arg(QString::fromUtf8(selector), zarvo_description(arguments)));
        return;
    }
    if (const auto method = findMethod(receiver, parsed)) invoke(receiver, *method, arguments);
}

void zarvo_performSelectorWithEachObjectInArray(QObject* receiver, const QByteArray& selector,
                                                const QVariantList& array) {
    // Each element is wrapped as a single argument, even when it is a list itself, so the selector
    // needs exactly one colon.
    for (const QVariant& element : array) zarvo_performSelectorWithArguments(receiver, selector, {element});
}

void zarvo_performSelectorWithEachObjectInDictionary(QObject* receiver, const QByteArray& selector,
                                                     const QVariantMap& dictionary) {
    // Passes the values in the order of their keys; the keys themselves are not handed over.
    for (const QVariant& element : dictionary) zarvo_performSelectorWithArguments(receiver, selector, {element});
}

void zarvo_performSelectorWithWindow(QObject* receiver, const QByteArray& selector, QObject* window, int returnCode,
                                     void* contextInfo) {
    if (selector.isEmpty()) return;
    // The selector needs three colons, as in "didEnd:returnCode:contextInfo:", to match these
    // arguments. The context pointer is passed through as it is and never read here.
    zarvo_performSelectorWithArguments(
        receiver, selector,
        {QVariant::fromValue(window), QVariant(returnCode), QVariant::fromValue(contextInfo)});
}

std::optional<QByteArray> zarvo_dataWithObject(const QVariant& object) {
    if (!isArchivable(object)) return std::nullopt;
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream.setVersion(archiveVersion);
    const QMetaType type = object.metaType();
    // The type name goes before the content, and zarvo_objectOfClass compares it before it loads
    // anything else.
    stream << QByteArray(type.name());
    if (!type.save(stream, object.constData()) || stream.status() != QDataStream::Ok) return std::nullopt;
    return data;
}

QVariant zarvo_objectOfClass(const QByteArray& data, QMetaType type) {
    // A type without stream operators could not be loaded, so it gives an invalid QVariant, as do
    // the failures below.
    if (!type.isValid() || !type.hasRegisteredDataStreamOperators()) return {};
    QDataStream stream(data);
    stream.setVersion(archiveVersion);
    QByteArray typeName;
    stream >> typeName;
    // Only the expected type is ever constructed from the data.
    if (stream.status() != QDataStream::Ok || typeName != type.name()) return {};
    QVariant value(type);
    // Bytes left over after the value also make the data invalid, so a value followed by extra
    // content is refused.
    if (!type.load(stream, value.data()) || stream.status() != QDataStream::Ok || !stream.atEnd()) return {};
    // Containers hold QVariants, which could carry any streamable type: accept plain values only.
    if ((isList(value) || isMap(value)) && !isPropertyListValue(value)) return {};
    return value;
}

}  // namespace lumivex
