// Built into the testing program only: its maker's site is the end-to-end test's loopback server,
// whose port comes in the environment, trusted through the tests' own certificate authority.
#include "analytics/AnalyticsEndpoints.h"

namespace {

[[maybe_unused]] const bool loopbackMakerInstalled = [] {
    lumivex::AnalyticsEndpoints::replaceForTesting([] {
        lumivex::AnalyticsEndpoints endpoints;
        endpoints.site.host = endpoints.site.testHost = QStringLiteral("127.0.0.1");
        endpoints.site.port = endpoints.site.testPort = qEnvironmentVariableIntValue("LUMIVEX_TEST_MAKER_PORT");
        endpoints.extraCaCertificates = QSslCertificate::fromPath(QStringLiteral(LUMIVEX_TESTING_DATA "/loopback-cert.pem"));
        return endpoints;
    });
    return true;
}();

}  // namespace
