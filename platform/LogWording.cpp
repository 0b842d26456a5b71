#include "platform/LogWording.h"

#include <QRegularExpression>
#include <QStringList>

namespace lumivex::log {
namespace {

bool containsAny(const QString& text, const QStringList& fragments) {
    for (const QString& fragment : fragments)
        if (text.contains(fragment, Qt::CaseInsensitive)) return true;
    return false;
}

// Qt's texts (QNetworkReply, QAbstractSocket) and the web engine's net:: codes for each case. A
// failed name lookup is what every request meets when the machine has no network.
const QStringList offline = {
    QStringLiteral("ERR_INTERNET_DISCONNECTED"), QStringLiteral("ERR_NAME_NOT_RESOLVED"),
    QStringLiteral("ERR_NAME_RESOLUTION_FAILED"), QStringLiteral("ERR_ADDRESS_UNREACHABLE"),
    QStringLiteral("ERR_NETWORK_CHANGED"), QStringLiteral("Network unreachable"),
    QStringLiteral("Temporary network failure"), QStringLiteral("Network session error"),
    QStringLiteral("Network access is disabled"),
};
const QStringList unreachable = {
    QStringLiteral("ERR_CONNECTION_REFUSED"), QStringLiteral("ERR_CONNECTION_RESET"),
    QStringLiteral("ERR_CONNECTION_CLOSED"), QStringLiteral("ERR_CONNECTION_FAILED"),
    QStringLiteral("ERR_EMPTY_RESPONSE"), QStringLiteral("Connection refused"),
    QStringLiteral("Connection closed"), QStringLiteral("Remote host closed"),
};
const QStringList slow = {
    QStringLiteral("ERR_CONNECTION_TIMED_OUT"), QStringLiteral("ERR_TIMED_OUT"),
    QStringLiteral("timed out"), QStringLiteral("Operation canceled"),
};
const QStringList insecure = {
    QStringLiteral("ERR_CERT_"), QStringLiteral("ERR_SSL_"), QStringLiteral("SSL handshake failed"),
    QStringLiteral("certificate"),
};

}  // namespace

bool isOfflineFailure(const QString& transportError) {
    static const QRegularExpression hostNotFound(QStringLiteral("^Host .* not found$"));
    return containsAny(transportError, offline) || hostNotFound.match(transportError.trimmed()).hasMatch();
}

QString networkFailureReason(const QString& transportError) {
    if (isOfflineFailure(transportError)) return QStringLiteral("the computer is offline");
    if (containsAny(transportError, slow)) return QStringLiteral("the server did not answer in time");
    if (containsAny(transportError, unreachable)) return QStringLiteral("the server cannot be reached");
    if (containsAny(transportError, insecure)) return QStringLiteral("the secure connection to the server failed");
    QString text = transportError.trimmed();
    // It ends a sentence of the caller's, which brings its own full stop.
    while (text.endsWith(QLatin1Char('.'))) text.chop(1);
    // Mid-sentence, a capital goes, unless the word is an acronym ("SSL", "HTTP").
    if (text.size() > 1 && text[0].isUpper() && text[1].isLower()) text[0] = text[0].toLower();
    return text.isEmpty() ? QStringLiteral("the reason is unknown") : text;
}

}  // namespace lumivex::log
