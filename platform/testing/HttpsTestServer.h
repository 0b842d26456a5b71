#pragma once

#include "platform/MakerSite.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStringList>

// A loopback HTTPS server with the tests' own certificate (linked by tests that also link
// Qt Network). Each path answers with a fixed status, body and extra headers; every request's path
// and raw head are recorded.
class HttpsTestServer {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        // Sent without a Content-Length (the end of the body is the end of the connection).
        bool undeclaredLength = false;
    };

    static QString dataPath(const QString& name) { return QStringLiteral(LUMIVEX_TESTING_DATA "/") + name; }
    static QSslCertificate certificate() {
        QFile file(dataPath(QStringLiteral("loopback-cert.pem")));
        file.open(QIODevice::ReadOnly);
        return QSslCertificate(file.readAll());
    }

    HttpsTestServer() {
        QFile keyFile(dataPath(QStringLiteral("loopback-key.pem")));
        keyFile.open(QIODevice::ReadOnly);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate());
        configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        server_.setSslConfiguration(configuration);
        QObject::connect(&server_, &QSslServer::pendingConnectionAvailable, [this] {
            while (auto* socket = static_cast<QSslSocket*>(server_.nextPendingConnection())) serve(socket);
        });
        server_.listen(QHostAddress::LocalHost, 0);
    }

    int port() const { return server_.serverPort(); }
    // A site whose testing mode reaches this server.
    lumivex::MakerSite site(const QString& host = lumivex::MakerSite().host) const {
        lumivex::MakerSite site;
        site.host = host;
        site.testHost = QStringLiteral("127.0.0.1");
        site.testPort = port();
        return site;
    }
    // https://127.0.0.1:<port><path>
    QString url(const QString& path) const { return QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path); }
    // The lower-case hex SHA-256 digest that catalogs give for a file's bytes.
    static QString sha256(const QByteArray& bytes) {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }
    void answer(const QString& path, Answer answer) { answers_.insert(path, std::move(answer)); }
    QStringList requests;
    // Each request's line and headers, as received.
    QList<QByteArray> heads;

private:
    void serve(QSslSocket* socket) {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (!buffer->contains("\r\n\r\n")) return;
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const QString path = QString::fromLatin1(requestLine.value(1));
            requests << path;
            heads << buffer->left(buffer->indexOf("\r\n\r\n"));
            const Answer answer = answers_.value(path, Answer{404, "missing", {}, false});
            QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
            if (!answer.undeclaredLength) response += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
            response += "Connection: close\r\n";
            for (const auto& [name, value] : answer.headers) response += name + ": " + value + "\r\n";
            response += "\r\n" + answer.body;
            socket->write(response);
            socket->disconnectFromHost();
        });
    }

    QSslServer server_;
    QHash<QString, Answer> answers_;
};
