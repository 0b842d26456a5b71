/*
 * Serves canned HTTPS replies on the loopback address, so a downloader can be tried over a real
 * TLS connection. The constructor loads the certificate and key from the test data and starts
 * listening, after which port() and downloaderOptions() have a port to give. A test registers
 * replies with answer(), points a downloader here, and then reads requests to see which paths were
 * asked for and in what order. Everything is driven by socket signals, so replies are sent only
 * while the thread's event loop runs.
 */
#pragma once

#include "actions/ScriptsDownloader.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStringList>

// A loopback HTTPS server with the tests' own certificate. Each path answers with a fixed status,
// body and extra headers; every request's path is recorded.
class HttpsTestServer {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
    };

    static QString dataPath(const QString& name) { return QStringLiteral(LUMIVEX_ACTIONS_TEST_DATA "/") + name; }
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
        // One signal may stand for several queued connections, so the loop takes them until none
        // is left.
        QObject::connect(&server_, &QSslServer::pendingConnectionAvailable, [this] {
            while (auto* socket = static_cast<QSslSocket*>(server_.nextPendingConnection())) serve(socket);
        });
        // Port 0 lets the system pick a free port, so test processes running side by side do not
        // collide.
        server_.listen(QHostAddress::LocalHost, 0);
    }

    int port() const { return server_.serverPort(); }
    // Downloader options whose testing mode reaches this server and trusts its certificate.
    lumivex::ScriptsDownloader::Options downloaderOptions(const QString& host = lumivex::ScriptsSite().host) const {
        lumivex::ScriptsDownloader::Options options;
        options.site.host = host;
        options.site.testHost = QStringLiteral("127.0.0.1");
        options.site.testPort = port();
        options.extraCaCertificates = {certificate()};
        return options;
    }
    // The lower-case hex SHA-256 digest that catalogs give for a file's bytes.
    static QString sha256(const QByteArray& bytes) {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }
    // The path must match the request line exactly, query included. A second call for the same
    // path replaces the first, and the lookup happens when a request arrives.
    void answer(const QString& path, Answer answer) { answers_.insert(path, std::move(answer)); }
    QStringList requests;

private:
    void serve(QSslSocket* socket) {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        // Headers can arrive in several pieces, so the buffer is shared with the lambda and
        // outlives each call.
        QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (!buffer->contains("\r\n\r\n")) return;
            // "GET /a.json HTTP/1.1" splits into three parts and value(1) is "/a.json"; a
            // malformed line yields an empty path.
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const QString path = QString::fromLatin1(requestLine.value(1));
            requests << path;
            const Answer answer = answers_.value(path, Answer{404, "missing", {}});
            QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
            response += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n";
            for (const auto& [name, value] : answer.headers) response += name + ": " + value + "\r\n";
            response += "\r\n" + answer.body;
            socket->write(response);
            // The socket closes only after the pending reply is written, and its disconnected
            // signal then deletes it.
            socket->disconnectFromHost();
        });
    }

    QSslServer server_;
    QHash<QString, Answer> answers_;
};
