#pragma once

#include "core/DecodingError.h"
#include "platform/Date.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <cmath>
#include <memory>
#include <optional>

namespace lumivex {

// Typed, strict reads from one JSON object. A required key that is missing or of the wrong type
// throws DecodingError naming its key path ("schedule.frequency.amount"). An optional read gives
// nullopt for a missing key or null, and still throws for a present value of the wrong type.
// Numbers must be integral for integer reads; dates are ISO-8601 text with a zone and whole seconds.
//
// The lenient reads (`...Or`) are for stored documents that are read field by field, so one bad
// value never costs its neighbours: a missing key or null gives the fallback quietly; a value of
// another type gives the fallback and its key path is noted (readAsDefault), so the store can keep
// the file and log what it did not read. Numbers are read as the nearest whole number where one is
// wanted; the model then keeps each within its own range. The notes are shared by every reader made
// from this one (objects and elements), so the document's root reader holds them all.
class JsonReader {
public:
    explicit JsonReader(QJsonObject object, QString path = {});

    const QJsonObject& object() const { return object_; }
    const QString& path() const { return path_; }
    QString pathOf(const QString& key) const;
    bool contains(const QString& key) const;  // present and not null

    QJsonValue value(const QString& key) const;  // required, any type
    QString string(const QString& key) const;
    double number(const QString& key) const;
    qint64 integer(const QString& key) const;
    bool boolean(const QString& key) const;
    Date date(const QString& key) const;
    QJsonArray array(const QString& key) const;
    JsonReader object(const QString& key) const;

    std::optional<QString> optionalString(const QString& key) const;
    std::optional<double> optionalNumber(const QString& key) const;
    std::optional<qint64> optionalInteger(const QString& key) const;
    std::optional<bool> optionalBoolean(const QString& key) const;
    std::optional<Date> optionalDate(const QString& key) const;
    std::optional<QJsonArray> optionalArray(const QString& key) const;
    std::optional<JsonReader> optionalObject(const QString& key) const;

    // Reader for element `index` of an array read from `key`, with the path "key[index]".
    JsonReader element(const QString& key, const QJsonArray& array, int index) const;

    [[noreturn]] void fail(const QString& key, const QString& reason) const;

    bool booleanOr(const QString& key, bool fallback) const;
    QString stringOr(const QString& key, const QString& fallback) const;
    std::optional<QString> optionalStringOr(const QString& key, const std::optional<QString>& fallback) const;
    double numberOr(const QString& key, double fallback) const;
    // A number that is not whole is rounded to the nearest; one beyond 64 bits is the largest or
    // smallest integer.
    qint64 integerOr(const QString& key, qint64 fallback) const;
    // An object to read leniently; nullopt (noted when the value is there) for anything else.
    std::optional<JsonReader> objectOr(const QString& key) const;
    // The text of a choice: nullopt quietly when missing, noted when it is not a text. Whether it
    // names a case is the caller's to say (noteReadAsDefault).
    std::optional<QString> choiceText(const QString& key) const;

    // Key paths of the values that were there but could not be read and took their fallbacks.
    void noteReadAsDefault(const QString& key) const;
    QStringList readAsDefault() const { return *notes_; }

    // The same conversions for a bare value (array elements), with the path used in errors.
    static QString toString(const QJsonValue& v, const QString& path);
    static double toNumber(const QJsonValue& v, const QString& path);
    static qint64 toInteger(const QJsonValue& v, const QString& path);
    static bool toBoolean(const QJsonValue& v, const QString& path);
    static Date toDate(const QJsonValue& v, const QString& path);

private:
    JsonReader(QJsonObject object, QString path, std::shared_ptr<QStringList> notes);

    QJsonObject object_;
    QString path_;
    std::shared_ptr<QStringList> notes_;
};

// The JSON form of a date in documents. A date that is not finite (a moment plus a length of
// "forever") has no text that reads back; it goes in as its non-finite number, which the document
// encoder refuses, so the file keeps its last content rather than a date it could never decode.
inline QJsonValue jsonDate(Date date) {
    const double seconds = date.timeIntervalSinceReferenceDate();
    if (!std::isfinite(seconds)) return seconds;
    return date.toISOString();
}

}  // namespace lumivex
