#pragma once

#include "platform/MakerSite.h"

#include <QList>
#include <QSslCertificate>

#include <functional>

namespace lumivex {

// Where the reports and the usage ping go, and the authorities their HTTPS clients trust besides
// the system's. The program always uses the maker's site: no setting or user default changes it.
// Only the testing build of the program, made for the end-to-end tests, replaces it, from a static
// initializer compiled into that build alone.
struct AnalyticsEndpoints {
    MakerSite site;
    QList<QSslCertificate> extraCaCertificates;

    static AnalyticsEndpoints current();
    static void replaceForTesting(std::function<AnalyticsEndpoints()> make);
};

}  // namespace lumivex
