/*
 * Turns one JSON object into typed values and keeps the key path from the root, so that an error
 * can name the exact spot. Strict reads look the key up through value(), check its type and throw
 * DecodingError when either step fails; the optional reads ask contains() first and then use the
 * strict ones. The lenient reads return a fallback or nothing instead and record the path of an
 * unusable value in a list of notes. Readers for nested objects and array elements hold the same
 * list, so notes made deep in a document show at its root.
 */
#include "core/JsonReader.h"

#include <cmath>
#include <limits>

namespace lumivex {

// Starts a fresh list of notes, so two readers made this way never share theirs. Nested readers go
// through the private constructor, which takes over an existing list.
JsonReader::JsonReader(QJsonObject object, QString path)
    : JsonReader(std::move(object), std::move(path), std::make_shared<QStringList>()) {}

JsonReader::JsonReader(QJsonObject object, QString path, std::shared_ptr<QStringList> notes)
    : object_(std::move(object)), path_(std::move(path)), notes_(std::move(notes)) {}

QString JsonReader::pathOf(const QString& key) const {
    return path_.isEmpty() ? key : path_ + QLatin1Char('.') + key;
}

bool JsonReader::contains(const QString& key) const {
    const auto it = object_.constFind(key);
    return it != object_.constEnd() && !it->isNull();
}

void JsonReader::fail(const QString& key, const QString& reason) const { throw DecodingError(pathOf(key), reason); }

QJsonValue JsonReader::value(const QString& key) const {
    const auto it = object_.constFind(key);
    // Missing and null are told apart just for the message; contains() treats both as absent.
    if (it == object_.constEnd()) fail(key, QStringLiteral("key not found"));
    if (it->isNull()) fail(key, QStringLiteral("value is null"));
    return *it;
}

QString JsonReader::toString(const QJsonValue& v, const QString& path) {
    if (!v.isString()) throw DecodingError(path, QStringLiteral("expected a string"));
    return v.toString();
}

double JsonReader::toNumber(const QJsonValue& v, const QString& path) {
    if (!v.isDouble()) throw DecodingError(path, QStringLiteral("expected a number"));
    return v.toDouble();
}

qint64 JsonReader::toInteger(const QJsonValue& v, const QString& path) {
    const double d = toNumber(v, path);
    // A whole number written as 3.0 passes, while 3.5 is refused here.
    if (!std::isfinite(d) || std::trunc(d) != d) throw DecodingError(path, QStringLiteral("expected an integer"));
    // The parser keeps integers that fit 64 bits exactly, so read them as integers, not through a
    // double: a key code or flag word above 2^53 must decode to what was encoded. toInteger answers
    // its default for a value that does not fit, which the two defaults tell apart.
    const qint64 exact = v.toInteger(0);
    // For example, 1e30 is finite and whole, so it passes the first check, but it gives 0 and then
    // 1 here and is refused.
    if (exact != v.toInteger(1)) throw DecodingError(path, QStringLiteral("expected an integer"));
    return exact;
}

bool JsonReader::toBoolean(const QJsonValue& v, const QString& path) {
    if (!v.isBool()) throw DecodingError(path, QStringLiteral("expected a Boolean"));
    return v.toBool();
}

Date JsonReader::toDate(const QJsonValue& v, const QString& path) {
    const QString text = toString(v, path);
    const auto date = Date::fromISOString(text);
    if (!date) throw DecodingError(path, QStringLiteral("expected date string to be ISO8601-formatted"));
    return *date;
}

QString JsonReader::string(const QString& key) const { return toString(value(key), pathOf(key)); }
double JsonReader::number(const QString& key) const { return toNumber(value(key), pathOf(key)); }
qint64 JsonReader::integer(const QString& key) const { return toInteger(value(key), pathOf(key)); }
bool JsonReader::boolean(const QString& key) const { return toBoolean(value(key), pathOf(key)); }
Date JsonReader::date(const QString& key) const { return toDate(value(key), pathOf(key)); }

QJsonArray JsonReader::array(const QString& key) const {
    const QJsonValue v = value(key);
    if (!v.isArray()) fail(key, QStringLiteral("expected an array"));
    return v.toArray();
}

JsonReader JsonReader::object(const QString& key) const {
    const QJsonValue v = value(key);
    if (!v.isObject()) fail(key, QStringLiteral("expected an object"));
    // Passing notes_ on is what lets the root reader report lenient reads made in the nested
    // object.
    return JsonReader(v.toObject(), pathOf(key), notes_);
}

std::optional<QString> JsonReader::optionalString(const QString& key) const {
    // With missing and null handled here, the strict read below can fail for a wrong type but not
    // for absence. The other optional reads work the same way.
    if (!contains(key)) return std::nullopt;
    return string(key);
}
std::optional<double> JsonReader::optionalNumber(const QString& key) const {
    if (!contains(key)) return std::nullopt;
    return number(key);
}
std::optional<qint64> JsonReader::optionalInteger(const QString& key) const {
    if (!contains(key)) return std::nullopt;
    return integer(key);
}
std::optional<bool> JsonReader::optionalBoolean(const QString& key) const {
    if (!contains(key)) return std::nullopt;
    return boolean(key);
}
std::optional<Date> JsonReader::optionalDate(const QString& key) const {
    if (!contains(key)) return std::nullopt;
    return date(key);
}
std::optional<QJsonArray> JsonReader::optionalArray(const QString& key) const {
    if (!contains(key)) return std::nullopt;
    return array(key);
}
std::optional<JsonReader> JsonReader::optionalObject(const QString& key) const {
    if (!contains(key)) return std::nullopt;
    return object(key);
}

JsonReader JsonReader::element(const QString& key, const QJsonArray& array, int index) const {
    const QString path = pathOf(key) + QStringLiteral("[%1]").arg(index);
    // An index out of range gives an undefined value, which ends in the same error as an element
    // that is not an object.
    const QJsonValue v = array.at(index);
    if (!v.isObject()) throw DecodingError(path, QStringLiteral("expected an object"));
    return JsonReader(v.toObject(), path, notes_);
}

// ---- Lenient reads ----

void JsonReader::noteReadAsDefault(const QString& key) const {
    const QString path = pathOf(key);
    // A value may be read more than once, so its path is noted just the first time. The method can
    // be const because the list lies behind a shared pointer.
    if (!notes_->contains(path)) notes_->append(path);
}

bool JsonReader::booleanOr(const QString& key, bool fallback) const {
    if (!contains(key)) return fallback;
    // The value is looked up directly because value() would throw, which a lenient read must not
    // do for a bad value.
    const QJsonValue v = object_.value(key);
    if (v.isBool()) return v.toBool();
    noteReadAsDefault(key);
    return fallback;
}

QString JsonReader::stringOr(const QString& key, const QString& fallback) const {
    if (!contains(key)) return fallback;
    const QJsonValue v = object_.value(key);
    if (v.isString()) return v.toString();
    noteReadAsDefault(key);
    return fallback;
}

std::optional<QString> JsonReader::optionalStringOr(const QString& key, const std::optional<QString>& fallback) const {
    if (!contains(key)) return fallback;
    const QJsonValue v = object_.value(key);
    if (v.isString()) return v.toString();
    noteReadAsDefault(key);
    return fallback;
}

double JsonReader::numberOr(const QString& key, double fallback) const {
    if (!contains(key)) return fallback;
    const QJsonValue v = object_.value(key);
    if (v.isDouble() && std::isfinite(v.toDouble())) return v.toDouble();
    noteReadAsDefault(key);
    return fallback;
}

qint64 JsonReader::integerOr(const QString& key, qint64 fallback) const {
    if (!contains(key)) return fallback;
    const QJsonValue v = object_.value(key);
    if (!v.isDouble() || !std::isfinite(v.toDouble())) {
        noteReadAsDefault(key);
        return fallback;
    }
    // Integers the parser kept exact are read exactly; others as the nearest whole number.
    const qint64 exact = v.toInteger(0);
    // Equal answers mean the value fits a qint64 exactly. For 2.5 the two defaults come back as 0
    // and 1, so it goes on to the rounding below and gives 3; halves round away from zero, so -2.5
    // gives -3.
    if (exact == v.toInteger(1)) return exact;
    const double rounded = std::round(v.toDouble());
    // As a double this limit is 2^63, one more than the largest qint64. The test must be ">=" and
    // come before the cast, which is undefined for values out of range.
    if (rounded >= 9223372036854775807.0) return std::numeric_limits<qint64>::max();
    if (rounded <= -9223372036854775808.0) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(rounded);
}

std::optional<JsonReader> JsonReader::objectOr(const QString& key) const {
    if (!contains(key)) return std::nullopt;
    const QJsonValue v = object_.value(key);
    if (v.isObject()) return JsonReader(v.toObject(), pathOf(key), notes_);
    // A value of another type is noted and then looks absent to the caller, so the fields inside
    // it take their defaults without notes of their own.
    noteReadAsDefault(key);
    return std::nullopt;
}

std::optional<QString> JsonReader::choiceText(const QString& key) const {
    if (!contains(key)) return std::nullopt;
    const QJsonValue v = object_.value(key);
    if (v.isString()) return v.toString();
    noteReadAsDefault(key);
    return std::nullopt;
}

}  // namespace lumivex
