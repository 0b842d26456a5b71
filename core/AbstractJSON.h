#pragma once

#include "core/DecodingError.h"
#include "core/JsonReader.h"

#include <QByteArray>
#include <QJsonObject>

#include <memory>
#include <optional>

namespace lumivex {

// Base of the persisted documents. Fixes how a document becomes bytes (pretty-printed, sorted keys,
// "/" escaped, whole-second ISO dates, non-finite numbers refused) and remembers the bytes last read or
// written, so stores write a file only when its document really changed.
class AbstractJSON {
public:
    AbstractJSON() = default;
    // The decoding constructor of the base reads nothing.
    explicit AbstractJSON(const JsonReader&) {}
    virtual ~AbstractJSON() = default;

    const QByteArray& lastSavedJSON() const { return lastSavedJSON_; }
    void setLastSavedJSON(const QByteArray& bytes) { lastSavedJSON_ = bytes; }
    bool haveSeenChanges() const { return haveSeenChanges_; }
    void setHaveSeenChanges(bool seen) { haveSeenChanges_ = seen; }

    // Writes the document's keys; every subclass overrides it and writes all of its own keys.
    virtual void encode(QJsonObject& object) const;

    // The encoded document, or nullopt when it cannot be encoded (the error is dumped and logged).
    std::optional<QByteArray> json() const;

    // Whether the document differs from lastSavedJSON; latches haveSeenChanges once it does.
    bool hasChanges();

    // Decodes a new T from bytes through T's decoding constructor T(const JsonReader&);
    // the result remembers the input bytes as they were given. Throws DecodingError.
    template <typename T>
    static std::shared_ptr<T> decode(const QByteArray& bytes) {
        auto document = std::make_shared<T>(JsonReader(parseObject(bytes)));
        document->lastSavedJSON_ = bytes;
        document->haveSeenChanges_ = false;
        return document;
    }

    // The document encoder on a bare object: nullopt (with the reason) when it holds a non-finite number.
    static std::optional<QByteArray> encodeObject(const QJsonObject& object, QString* error = nullptr);
    // Parses bytes that must hold one JSON object. Throws DecodingError.
    static QJsonObject parseObject(const QByteArray& bytes);

private:
    QByteArray lastSavedJSON_;
    bool haveSeenChanges_ = false;
};

}  // namespace lumivex
