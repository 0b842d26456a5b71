// The HTTPS client against the loopback server: bodies that end early or inflate past the limit,
// and servers that keep a request alive by trickling.
#include "platform/network/HttpsClient.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/HttpsTestServer.h"
#include "platform/testing/LogCapture.h"

#include <gtest/gtest.h>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray littleEndian(quint32 value) {
    QByteArray bytes;
    for (int i = 0; i < 4; ++i) bytes.append(char((value >> (8 * i)) & 0xFF));
    return bytes;
}

// A gzip member: qCompress's zlib stream without its length prefix, header and checksum.
QByteArray gzip(const QByteArray& data) {
    const QByteArray zlib = qCompress(data, 9).mid(4);
    return QByteArray::fromHex("1f8b0800000000000003") + zlib.mid(2, zlib.size() - 6) + littleEndian(crc32(data)) +
           littleEndian(quint32(data.size()));
}

QByteArray chunked(const QByteArray& data, bool finished) {
    QByteArray body = QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
    if (finished) body += "0\r\n\r\n";
    return body;
}

struct Fixture {
    HttpsTestServer server;
    HttpsClient client{HttpsClient::Options{{HttpsTestServer::certificate()}}};

    HttpsClient::Response get(HttpsClient::Request request) {
        std::optional<HttpsClient::Response> response;
        client.get(request, std::make_shared<HttpsClient::Cancellation>(), [&](auto r) { response = r; });
        EXPECT_TRUE(runEventLoopUntil([&] { return response.has_value(); }, 20000));
        return response.value_or(HttpsClient::Response{});
    }
    HttpsClient::Response get(const QString& path, qint64 limit = -1) {
        HttpsClient::Request request;
        request.url = QUrl(server.url(path));
        request.maximumBytes = limit;
        return get(request);
    }
};

}  // namespace

TEST(HttpsClient, ABodyThatEndsEarlyOrInflatesPastTheLimitIsAFailure) {
    Fixture f;
    const QByteArray half(500, 'a');
    const QByteArray large(4'000'000, 'x');
    const struct {
        const char* what;
        HttpsTestServer::Answer answer;
        qint64 limit;
        QByteArray body;     // of a success
        const char* error;   // part of the failure's text
    } cases[] = {
        {"whole", {200, half, {}}, 1000, half, nullptr},
        {"whole, chunked", {200, chunked(half, true), {{"Transfer-Encoding", "chunked"}}, true}, 1000, half, nullptr},
        {"gzip under the limit", {200, gzip(half), {{"Content-Encoding", "gzip"}}}, 1000, half, nullptr},
        {"shorter than its length", {200, half, {{"Content-Length", "1000"}}, true}, -1, {}, "500 of 1000 bytes"},
        {"chunked, cut by a close", {200, chunked(half, false), {{"Transfer-Encoding", "chunked"}}, true}, -1, {},
         "closed the connection before the whole body arrived"},
        {"gzip over the limit", {200, gzip(large), {{"Content-Encoding", "gzip"}}}, 100'000, {},
         "decoded body is larger than 100000 bytes"},
        // Far past the size at which Qt checks the ratio of its own accord.
        {"gzip bomb over the limit", {200, gzip(QByteArray(12'000'000, 'y')), {{"Content-Encoding", "gzip"}}}, 11'000'000,
         {}, "decoded body is larger than 11000000 bytes"},
        {"gzip that does not decode", {200, gzip(half).left(30) + "garbage", {{"Content-Encoding", "gzip"}}}, -1, {},
         "could not be decoded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = QStringLiteral("/") + QString::fromLatin1(c.what).replace(' ', '-');
        f.server.answer(path, c.answer);
        const HttpsClient::Response response = f.get(path, c.limit);
        if (!c.error) {
            EXPECT_TRUE(response.isSuccess()) << response.errorString.toStdString();
            EXPECT_EQ(response.body, c.body);
            continue;
        }
        EXPECT_FALSE(response.isSuccess());
        EXPECT_EQ(response.failure, HttpsClient::Failure::transport);
        EXPECT_TRUE(response.errorString.contains(QLatin1String(c.error))) << response.errorString.toStdString();
    }
}

TEST(HttpsClient, ATricklingServerIsStoppedAtTheOverallDeadline) {
    Fixture f;
    // A byte every 50 ms never lets the silence time-out fire.
    f.server.answer("/slow", {200, QByteArray(20, 's'), {}, false, 50});
    HttpsClient::Request request;
    request.url = QUrl(f.server.url("/slow"));
    request.timeoutMilliseconds = 1000;
    request.deadlineMilliseconds = 400;
    LogCapture log;
    const HttpsClient::Response response = f.get(request);
    EXPECT_FALSE(response.isSuccess());
    EXPECT_EQ(response.failure, HttpsClient::Failure::transport);
    EXPECT_LT(response.body.size(), 20);
    EXPECT_TRUE(response.errorString.contains(QLatin1String("did not finish within 0.4 seconds")))
        << response.errorString.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("passed its deadline of 0.4 seconds"))) << log.lines().join('\n').toStdString();

    // Within its deadline the same server is answered whole.
    request.deadlineMilliseconds = 15'000;
    const HttpsClient::Response whole = f.get(request);
    EXPECT_TRUE(whole.isSuccess()) << whole.errorString.toStdString();
    EXPECT_EQ(whole.body, QByteArray(20, 's'));
}
