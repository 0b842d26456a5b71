#pragma once

#include "core/DecodingError.h"
#include "core/JsonReader.h"

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace lumivex {

// Base of the persisted documents. Fixes how a document becomes bytes (pretty-printed, sorted keys,
// "/" escaped, whole-second ISO dates, non-finite numbers refused) and remembers the bytes last read or
// written, so stores write a file only when its document really changed. Whether anything changed is
// first asked of the document's change stamps (platform/Observation.h): a document that nothing
// touched since it was last compared or written is not encoded again.
class AbstractJSON {
public:
    // The largest document read. Every change check of a document may encode it whole on the main
    // thread; at this size reading, decoding and encoding take a small part of a second, where a
    // file of tens of megabytes held the program for minutes. Our documents are a few kilobytes.
    static constexpr qsizetype maximumSize = 2 * 1024 * 1024;
    // The most of a document the user may make grow (comments, rules): a save that would take the
    // user's part past it is refused. The program's own keys (the displays matched to the screens,
    // the break order) come on top, within the room left below maximumSize, so nothing the program
    // adds makes a document unsavable; and no document is written larger than maximumSize, so every
    // file written is read back.
    static constexpr qsizetype maximumUserSize = 1024 * 1024;
    static_assert(maximumSize - maximumUserSize >= 512 * 1024, "room for the program's own keys");

    // How a document encoded as `encoded` stands to the writing limits, its program's own keys
    // (top-level keys of the document) left out of the user's part.
    struct WriteSize {
        qsizetype size = 0;      // the whole encoding
        qsizetype userSize = 0;  // without the program's own keys
        // The key holding most of the user's part.
        QString largestKey;
        bool fits() const { return size <= maximumSize && userSize <= maximumUserSize; }
    };
    static WriteSize writeSize(const QByteArray& encoded, const QStringList& ownKeys);

    AbstractJSON() = default;
    // The decoding constructor of the base reads nothing.
    explicit AbstractJSON(const JsonReader&) {}
    virtual ~AbstractJSON() = default;

    const QByteArray& lastSavedJSON() const { return lastSavedJSON_; }
    // The bytes of the file as read; the document is compared with them at the next question.
    void setLastSavedJSON(const QByteArray& bytes) {
        lastSavedJSON_ = bytes;
        comparedAt_ = 0;
    }
    // The document was just written as `bytes`, its encoding of this moment: nothing is waiting.
    void markSaved(const QByteArray& bytes);
    bool haveSeenChanges() const { return haveSeenChanges_; }
    void setHaveSeenChanges(bool seen) { haveSeenChanges_ = seen; }

    // Writes the document's keys; every subclass overrides it and writes all of its own keys.
    virtual void encode(QJsonObject& object) const;

    // The encoded document, or nullopt when it cannot be encoded (the error is dumped and logged).
    std::optional<QByteArray> json() const;

    // Whether the document differs from lastSavedJSON; latches haveSeenChanges once it does. Encodes
    // the document only when a part of it changed since it was last compared or written.
    bool hasChanges();

    // The timings of encoding and of the change check ("JSON took ...", "hasChanges took ...") are
    // change logging: written only while `wanted` answers true, never without it. Returns the one
    // it replaces. Main thread only.
    static std::function<bool()> setTimingsWanted(std::function<bool()> wanted);

    // Decodes a new T from bytes through T's decoding constructor T(const JsonReader&);
    // the result remembers the input bytes as they were given. Throws DecodingError, also for bytes
    // larger than maximumSize (before they are parsed).
    template <typename T>
    static std::shared_ptr<T> decode(const QByteArray& bytes) {
        refuseTooLarge(bytes);
        auto document = std::make_shared<T>(JsonReader(parseObject(bytes)));
        document->lastSavedJSON_ = bytes;
        document->haveSeenChanges_ = false;
        return document;
    }

    // The document encoder on a bare object: nullopt (with the reason) when it holds a non-finite number.
    static std::optional<QByteArray> encodeObject(const QJsonObject& object, QString* error = nullptr);
    // Parses bytes that must hold one JSON object. Throws DecodingError.
    static QJsonObject parseObject(const QByteArray& bytes);

protected:
    // Throws DecodingError when the bytes are larger than maximumSize.
    static void refuseTooLarge(const QByteArray& bytes);
    // Whether anything the document encodes may have changed since the change stamp `stamp` was the
    // current one. The base cannot tell, so such a document is encoded at every question.
    virtual bool mayHaveChangedSince(quint64 stamp) const;
    // The document's encoding was just found equal to the file, or written: a document with values
    // that change in place without a stamp remembers them here, to compare them next time.
    virtual void rememberComparedValues() {}

private:
    QByteArray lastSavedJSON_;
    bool haveSeenChanges_ = false;
    // The change stamp current when the encoding last equalled lastSavedJSON; 0 before that.
    quint64 comparedAt_ = 0;
};

}  // namespace lumivex
