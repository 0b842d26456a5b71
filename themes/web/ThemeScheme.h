#pragma once

#include <QHash>
#include <QMutex>
#include <QWebEngineUrlSchemeHandler>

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

    // A new token for a canonical folder.
    QString add(const QString& folder);
    void remove(const QString& token);
    QString folder(const QString& token) const;

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    mutable QMutex mutex_;
    QHash<QString, QString> folders_;
};

}  // namespace lumivex
