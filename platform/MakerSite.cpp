/*
 * Builds https download addresses for the site or the test server, and moves existing addresses to
 * the test server.
 */
#include "platform/MakerSite.h"

namespace lumivex {

QUrl MakerSite::url(const QString& path, bool testing) const {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(testing ? testHost : host);
    url.setPort(testing ? testPort : port);
    url.setPath(path);
    return url;
}

QUrl MakerSite::testServerURL(const QUrl& url) const {
    if (!url.isValid()) return url;
    // Only host and port change; scheme, path and query stay.
    QUrl rewritten = url;
    rewritten.setHost(testHost);
    rewritten.setPort(testPort);
    return rewritten.isValid() ? rewritten : url;
}

}  // namespace lumivex
