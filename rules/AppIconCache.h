#pragma once

#include <QHash>
#include <QIcon>
#include <QString>

#include <optional>

namespace lumivex {

// The icons of applications, kept for the rest of the run once found. An application is named
// by its desktop-entry id ("org.videolan.vlc", with or without ".desktop") or by its executable's
// absolute path. Main thread only.
class AppIconCache {
public:
    static AppIconCache& shared();

    // None when no desktop entry names the application or its icon cannot be found; nothing is
    // kept then, so a later call looks again.
    std::optional<QIcon> icon(const QString& applicationIdentifier);
    // The path of the application's desktop entry.
    static std::optional<QString> applicationPath(const QString& applicationIdentifier);

private:
    QHash<QString, QIcon> icons_;
};

}  // namespace lumivex
