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
#include <QTimer>

#include <functional>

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
        // Sends the body one byte at a time, this many milliseconds apart (0: all at once).
        int trickleMilliseconds = 0;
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
    // Answers the path from each request's body (an acknowledgement that repeats what was sent).
    void respond(const QString& path, std::function<Answer(const QByteArray& body)> responder) {
        responders_.insert(path, std::move(responder));
    }
    QStringList requests;
    // Each request's line and headers, as received.
    QList<QByteArray> heads;
    // Each request's body (empty for a GET), in the order of requests.
    QList<QByteArray> bodies;
    // The bodies of the requests to one path.
    QList<QByteArray> bodiesTo(const QString& path) const {
        QList<QByteArray> result;
        for (qsizetype i = 0; i < requests.size(); ++i)
            if (requests[i] == path) result << bodies.value(i);
        return result;
    }

private:
    void serve(QSslSocket* socket) {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (!buffer->contains("\r\n\r\n")) return;
            const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
            const QByteArray head = buffer->left(headEnd);
            qsizetype length = 0;
            for (const QByteArray& line : head.split('\n')) {
                const QByteArray trimmed = line.trimmed();
                if (trimmed.toLower().startsWith("content-length:")) length = trimmed.mid(15).trimmed().toLongLong();
            }
            if (buffer->size() < headEnd + 4 + length) return;
            if (socket->property("answered").toBool()) return;
            socket->setProperty("answered", true);
            const QByteArray body = buffer->mid(headEnd + 4, length);
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const QString path = QString::fromLatin1(requestLine.value(1));
            requests << path;
            heads << head;
            bodies << body;
            const Answer answer = responders_.contains(path) ? responders_.value(path)(body)
                                                             : answers_.value(path, Answer{404, "missing", {}, false});
            QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
            if (!answer.undeclaredLength) response += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
            response += "Connection: close\r\n";
            for (const auto& [name, value] : answer.headers) response += name + ": " + value + "\r\n";
            response += "\r\n";
            if (answer.trickleMilliseconds <= 0) {
                socket->write(response + answer.body);
                socket->disconnectFromHost();
                return;
            }
            socket->write(response);
            auto* timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, body = answer.body, sent = qsizetype(0)]() mutable {
                if (sent >= body.size()) {
                    timer->stop();
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(body.mid(sent++, 1));
            });
            timer->start(answer.trickleMilliseconds);
        });
    }

    QSslServer server_;
    QHash<QString, Answer> answers_;
    QHash<QString, std::function<Answer(const QByteArray&)>> responders_;
};
