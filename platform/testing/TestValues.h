#pragma once
// Values that tests write as text: UTF-8 strings, JSON objects and ISO-8601 dates.

#include "platform/Date.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

namespace lumivex::testkit {

// Test tables hold non-ASCII texts as UTF-8 literals.
inline QString S(const char* utf8) { return QString::fromUtf8(utf8); }
inline const QString none;  // a missing word or text

// The object a JSON text holds (an empty one for anything else).
inline QJsonObject parse(const char* json) { return QJsonDocument::fromJson(json).object(); }
inline QJsonObject parsed(const QByteArray& bytes) { return QJsonDocument::fromJson(bytes).object(); }
// An object as the compact JSON text a decoder reads.
inline QByteArray bytesOf(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

// The date an ISO-8601 text names; a text that names none fails the test.
inline Date at(const char* iso) {
    const auto date = Date::fromISOString(QString::fromLatin1(iso));
    EXPECT_TRUE(date) << iso;
    return date.value_or(Date());
}

}  // namespace lumivex::testkit
