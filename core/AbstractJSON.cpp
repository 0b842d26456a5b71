/*
 * Turns a document into reproducible JSON bytes and compares them with the bytes last saved to
 * tell whether it has changed. A subclass fills an object in encode, json serializes it through
 * encodeObject, and markSaved stores the bytes that hasChanges later compares against. That
 * comparison runs only when the cheaper checks, a remembered change and a change stamp, can't
 * settle the question. The static helpers check sizes and parse incoming bytes, throwing
 * DecodingError for input they refuse.
 */
#include "core/AbstractJSON.h"

#include "core/DebugTimer.h"
#include "platform/Observation.h"
#include "platform/Log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>
#include <utility>

namespace lumivex {
namespace {

// Finds the first non-finite number, giving its key path.
bool findNonFinite(const QJsonValue& value, const QString& path, QString* where) {
    // JSON has no form for NaN or infinity, so such a number must be caught before writing. For
    // {"a":{"b":[1,NaN]}} the path comes out as a.b[1]. The output is written only when the result
    // is true.
    if (value.isDouble()) {
        if (std::isfinite(value.toDouble())) return false;
        *where = path;
        return true;
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (int i = 0; i < array.size(); ++i)
            if (findNonFinite(array.at(i), path + QStringLiteral("[%1]").arg(i), where)) return true;
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (findNonFinite(it.value(), path.isEmpty() ? it.key() : path + QLatin1Char('.') + it.key(), where))
                return true;
    }
    return false;
}

// One slot shared by all documents, built on first use so that it is ready even during static
// initialization.
std::function<bool()>& timingsWanted() {
    static std::function<bool()> wanted;
    return wanted;
}

bool logsTimings() {
    const auto& wanted = timingsWanted();
    return wanted && wanted();
}

}  // namespace

// Hands back the previous callback so the caller can restore it. An empty one turns timings off.
std::function<bool()> AbstractJSON::setTimingsWanted(std::function<bool()> wanted) {
    return std::exchange(timingsWanted(), std::move(wanted));
}

void AbstractJSON::encode(QJsonObject&) const {}

// Without an override the stamp never rules out a change, so hasChanges falls through to the full
// comparison.
bool AbstractJSON::mayHaveChangedSince(quint64) const { return true; }

// The bytes must have the exact form json gives, because hasChanges compares byte for byte and
// different spacing would count as a change.
void AbstractJSON::markSaved(const QByteArray& bytes) {
    lastSavedJSON_ = bytes;
    haveSeenChanges_ = false;
    comparedAt_ = ChangeStamp::current();
    rememberComparedValues();
}

std::optional<QByteArray> AbstractJSON::encodeObject(const QJsonObject& object, QString* error) {
    QString where;
    if (findNonFinite(object, QString(), &where)) {
        if (error) *error = QStringLiteral("Unable to encode a non-finite number at %1").arg(where);
        return std::nullopt;
    }
    // QJsonObject keeps its keys sorted, so the same document always gives the same bytes.
    QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // Qt ends indented output with a newline, which is dropped here.
    if (bytes.endsWith('\n')) bytes.chop(1);
    // A "/" can only occur inside strings, so escaping every one keeps the JSON valid.
    bytes.replace("/", "\\/");
    return bytes;
}

AbstractJSON::WriteSize AbstractJSON::writeSize(const QByteArray& encoded, const QStringList& ownKeys) {
    WriteSize result;
    result.size = encoded.size();
    result.userSize = encoded.size();
    // A document this small fits whatever its parts; most never need to be looked into.
    if (encoded.size() <= maximumUserSize) return result;
    const QJsonObject object = QJsonDocument::fromJson(encoded).object();
    // Starting below zero lets even a part of size 0 become the largest. On a tie the first key in
    // sorted order stays.
    qsizetype largest = -1;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Each key measured as it is written, in an object of its own.
        const auto part = encodeObject(QJsonObject{{it.key(), it.value()}});
        const qsizetype partSize = part ? part->size() : 0;
        if (ownKeys.contains(it.key())) {
            result.userSize -= partSize;
        } else if (partSize > largest) {
            largest = partSize;
            result.largestKey = it.key();
        }
    }
    // Each part is measured with braces of its own, so the parts add up to more than the whole. A
    // document of just two own keys would come to -2 without this floor.
    result.userSize = std::max<qsizetype>(result.userSize, 0);
    return result;
}

void AbstractJSON::refuseTooLarge(const QByteArray& bytes) {
    // A document of exactly maximumSize bytes is still accepted.
    if (bytes.size() <= maximumSize) return;
    throw DecodingError(QString(), QStringLiteral("The document is %1 bytes, larger than the %2 MiB a document of ours "
                                                  "can be; it is not read")
                                       .arg(bytes.size())
                                       .arg(maximumSize / (1024 * 1024)));
}

QJsonObject AbstractJSON::parseObject(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw DecodingError(QString(), QStringLiteral("The data isn't valid JSON: %1 at offset %2")
                                           .arg(error.errorString())
                                           .arg(error.offset));
    // Valid JSON with an array at the top is refused too, so callers get an object or an
    // exception.
    if (!doc.isObject()) throw DecodingError(QString(), QStringLiteral("expected a JSON object"));
    return doc.object();
}

std::optional<QByteArray> AbstractJSON::json() const {
    const bool timed = logsTimings();
    if (timed) DebugTimer::shared().start(QStringLiteral("JSON"));
    QJsonObject object;
    encode(object);
    QString error;
    auto bytes = encodeObject(object, &error);
    if (!bytes) {
        log::dump(QStringLiteral("EncodingError.invalidValue: %1").arg(error));
        log::error(error);
        return std::nullopt;
    }
    if (timed) DebugTimer::shared().log(QStringLiteral("JSON"));
    return bytes;
}

// Goes from the cheapest check to the dearest and stops at the first that decides. If encoding
// fails the answer is false and comparedAt_ stays as it was, so the next call doesn't take the
// failed attempt for a comparison.
bool AbstractJSON::hasChanges() {
    const bool timed = logsTimings();
    DebugTimer& timer = DebugTimer::shared();
    const QString name = QStringLiteral("hasChanges");
    const auto answer = [&](bool changed, const QString& step) {
        if (timed) timer.log(name, step);
        return changed;
    };
    if (timed) timer.start(name);
    // Once seen, a change stays known until markSaved, even if the values are put back meanwhile.
    if (haveSeenChanges_) return answer(true, QStringLiteral("known changes"));
    // A comparedAt_ of 0 means there is no comparison to build on, so the full one is made.
    if (comparedAt_ != 0 && !mayHaveChangedSince(comparedAt_)) return answer(false, QStringLiteral("none"));
    // Taken before encoding, so that a change stamped while json runs counts as later than this
    // comparison and is looked at next time.
    const quint64 stamp = ChangeStamp::current();
    const auto bytes = json();
    if (!bytes) return answer(false, QStringLiteral("none"));
    if (*bytes == lastSavedJSON_) {
        comparedAt_ = stamp;
        rememberComparedValues();
        return answer(false, QStringLiteral("none"));
    }
    haveSeenChanges_ = true;
    return answer(true, QStringLiteral("new changes"));
}

}  // namespace lumivex
