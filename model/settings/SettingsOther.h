#pragma once

#include "model/settings/SettingsPartBridge.h"

#include <QByteArray>
#include <QUrl>

#include <optional>

namespace lumivex {

// The older layer's face of the other group: the user's scripts folder.
class SettingsOther : public SettingsPartBridge {
public:
    using SettingsPartBridge::SettingsPartBridge;

    std::optional<QByteArray> scriptsBookmark() const;
    // None removes the bookmark.
    void setScriptsBookmark(const std::optional<QByteArray>& bookmark);
    // The folder, or none when there is no bookmark or the folder is gone.
    std::optional<QUrl> scriptsURL() const;
    // None, or a URL that cannot be bookmarked, removes the bookmark.
    void setScriptsURL(const std::optional<QUrl>& url);
};

}  // namespace lumivex
