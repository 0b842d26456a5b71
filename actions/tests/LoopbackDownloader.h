#pragma once

#include "actions/ScriptsDownloader.h"
#include "platform/testing/HttpsTestServer.h"

// Downloader options whose testing mode reaches the loopback server and trusts its certificate.
inline lumivex::ScriptsDownloader::Options downloaderOptions(const HttpsTestServer& server,
                                                             const QString& host = lumivex::MakerSite().host) {
    lumivex::ScriptsDownloader::Options options;
    options.site = server.site(host);
    options.extraCaCertificates = {HttpsTestServer::certificate()};
    return options;
}
