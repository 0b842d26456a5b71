/*
 * Turns a host token in a URL into a folder on disk and streams a file from it. add() and remove()
 * keep a counted table of folders, and requestStarted() looks its host up there through folder().
 * The mutex covers just the table, so files are resolved and opened outside it.
 */
#include "themes/web/ThemeScheme.h"

#include "themes/content/ThemePaths.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>
#include <QUuid>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <mutex>

namespace lumivex {

void ThemeScheme::registerScheme() {
    static const bool registered = [] {
        QWebEngineUrlScheme scheme(name);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        // Local access lets the generated page show its package's pictures by file URL; the
        // page's request interceptor keeps those inside its folder.
        scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed);
        QWebEngineUrlScheme::registerScheme(scheme);
        return true;
    }();
    Q_UNUSED(registered);
}

QString ThemeScheme::add(const QString& folder) {
    const std::scoped_lock lock(mutex_);
    for (auto it = folders_.begin(); it != folders_.end(); ++it) {
        if (it->folder != folder) continue;
        ++it->pages;
        return it.key();
    }
    // Id128 gives bare lower-case hex digits, so the token survives as a URL host, which QUrl
    // lower-cases.
    const QString token = QUuid::createUuid().toString(QUuid::Id128);
    folders_.insert(token, {folder, 1});
    return token;
}

void ThemeScheme::remove(const QString& token) {
    const std::scoped_lock lock(mutex_);
    const auto it = folders_.find(token);
    // Two adds of one folder make pages 2: the first remove leaves 1, the second reaches 0 and
    // erases. Unknown tokens are ignored.
    if (it != folders_.end() && --it->pages <= 0) folders_.erase(it);
}

QString ThemeScheme::folder(const QString& token) const {
    const std::scoped_lock lock(mutex_);
    return folders_.value(token).folder;
}

void ThemeScheme::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    const QString root = folder(url.host());
    const QString path = QFileInfo(root + url.path(QUrl::FullyDecoded)).canonicalFilePath();
    // An unknown token gives an empty root, which must be refused because the path then resolves
    // from the filesystem's root. A missing file has an empty canonical path and fails isFile().
    if (root.isEmpty() || !ThemePaths::isInside(path, root) || !QFileInfo(path).isFile()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The job owns the file, since the engine reads it after this returns.
    auto* file = new QFile(path, job);
    if (!file->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    static const QMimeDatabase types;
    job->reply(types.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toUtf8(), file);
}

}  // namespace lumivex
