#pragma once

#include <QString>
#include <QUrl>

namespace lumivex {

// Where downloads come from: the maker's web site, and the local test server that the developer
// testing mode sends them to instead. Tests set their own loopback server here; the program
// always uses the defaults.
struct MakerSite {
    QString host = QStringLiteral("www.zarvo.com");
    // The site's port; -1 for the standard one.
    int port = -1;
    QString testHost = QStringLiteral("localhost");
    int testPort = 8890;
    // Where users send the themes they made, by e-mail.
    QString themeContributionAddress = QStringLiteral("themes@zarvo.com");

    // https://<host><path>, or the test server's in testing mode.
    QUrl url(const QString& path, bool testing) const;
    // The address with the test server's host and port; unchanged when that makes no valid address.
    QUrl testServerURL(const QUrl& url) const;
};

// The user default that lets URL commands switch catalogs and downloads to the local test server.
// Those URLs can be opened by any web page, so the switch counts only on a developer's machine.
inline const QString developerTestingURLsKey = QStringLiteral("ZarvoDeveloperTestingURLs");

}  // namespace lumivex
