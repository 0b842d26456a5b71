#pragma once

#include <QHash>
#include <QWebEngineUrlSchemeHandler>

#include <mutex>

namespace lumivex {

// Our URL scheme for theme folders: "lumivex-theme://<token>/<path>" answers the file at that path
// of the folder registered under the token, only when its canonical path (links resolved) lies
// inside that folder, with the MIME type of its extension. Anything else is not found.
class ThemeScheme final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    static inline const QByteArray name = QByteArrayLiteral("lumivex-theme");

    // Registers the scheme with the engine; once, before the first profile.
    static void registerScheme();

    // The token of a canonical folder: a new one, or the one its pages already use, so every page
    // of one folder (a theme on each screen) has one origin and one renderer process. Each add is
    // matched by a remove; the token goes with the last.
    QString add(const QString& folder);
    void remove(const QString& token);
    QString folder(const QString& token) const;

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    struct Entry {
        QString folder;
        int pages = 0;
    };
    mutable std::mutex mutex_;
    QHash<QString, Entry> folders_;
};

}  // namespace lumivex
