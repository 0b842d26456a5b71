#pragma once

#include "model/settings/Settings.h"

#include <QByteArray>
#include <QJsonValue>
#include <QUrl>

#include <optional>

namespace lumivex {

// Where the user's scripts folder is. The bookmark is the folder's absolute path (file-name
// encoding); it resolves only while that folder still exists.
class Settings::Other : public Observable {
public:
    Other() = default;
    // A "scriptsBookmark" that is not Base64 text is no bookmark, noted on the reader.
    explicit Other(const JsonReader& reader);

    void encode(QJsonObject& object) const;
    QString description() const;

    // Takes the "other" entry of the old preferences: {"scriptsBookmark": {"string": <Base64>}}.
    void importVersion2(const QJsonValue& value);

    const std::optional<QByteArray>& scriptsBookmark() const { return scriptsBookmark_; }
    void setScriptsBookmark(std::optional<QByteArray> bookmark) {
        setAndNotify(scriptsBookmark_, std::move(bookmark), QStringLiteral("scriptsBookmark"));
    }

    // The folder the bookmark names, or none when there is no bookmark or the folder is gone.
    // A bookmark that does not resolve stays stored.
    std::optional<QUrl> scriptsURL() const;
    // Stores a bookmark of a local folder that exists; none, or a URL that cannot be
    // bookmarked, removes the bookmark.
    void setScriptsURL(const std::optional<QUrl>& url);

    // The bookmark bytes for a folder URL, or none when no bookmark can be made of it.
    static std::optional<QByteArray> bookmarkData(const QUrl& url);

private:
    std::optional<QByteArray> scriptsBookmark_;
};

}  // namespace lumivex
