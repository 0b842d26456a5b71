// The HTTPS client against the loopback server: bodies that end early or inflate past the limit,
// and servers that keep a request alive by trickling.
#include "platform/network/HttpsClient.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/HttpsTestServer.h"
#include "platform/testing/LogCapture.h"

#include <QFile>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <zlib.h>

#include <atomic>

// Every body Qt decodes goes through zlib's inflate: this one, ahead of zlib's own in the lookup,
// counts what comes out and hands the work on.
namespace {
std::atomic<qint64> httpsClientTestInflated{0};
}  // namespace

extern "C" int inflate(z_streamp stream, int flush) {
    using Inflate = int (*)(z_streamp, int);
    static const auto zlibInflate = reinterpret_cast<Inflate>(dlsym(RTLD_NEXT, "inflate"));
    const uLong before = stream->total_out;
    const int result = zlibInflate(stream, flush);
    httpsClientTestInflated += qint64(stream->total_out - before);
    return result;
}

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

// Writes a deflate stream bit by bit, least significant bit first, as the format packs it.
class DeflateBits {
public:
    void bits(quint32 value, int count) {
        for (int i = 0; i < count; ++i) bit((value >> i) & 1u);
    }
    // A Huffman code goes out from its most significant bit.
    void code(quint32 value, int length) {
        for (int i = length - 1; i >= 0; --i) bit((value >> i) & 1u);
    }
    void zeros(qint64 count) {
        for (; count > 0 && used_ != 0; --count) bit(0);
        bytes_.append(QByteArray(count / 8, '\0'));
        bits(0, int(count % 8));
    }
    QByteArray finish() {
        if (used_ != 0) bytes_.append(char(pending_));
        used_ = pending_ = 0;
        return bytes_;
    }

private:
    void bit(quint32 value) {
        pending_ |= value << used_;
        if (++used_ == 8) {
            bytes_.append(char(pending_));
            used_ = pending_ = 0;
        }
    }
    QByteArray bytes_;
    quint32 pending_ = 0;
    int used_ = 0;
};

// A gzip member of 2^30 zero bytes in about 1 MB, made without the gigabyte: one deflate block whose
// own code tables make a copy of the last 258 bytes two bits long (length 258: "0", distance 1: "0").
QByteArray gzipOfAGigabyteOfZeros() {
    constexpr qint64 total = qint64(1) << 30;
    constexpr qint64 runs = (total - 1) / 258;
    constexpr qint64 tail = total - 1 - runs * 258;
    DeflateBits out;
    out.bits(1, 1);   // the last block
    out.bits(2, 2);   // with codes of its own
    out.bits(29, 5);  // 286 literal and length codes
    out.bits(0, 5);   // 1 distance code
    out.bits(14, 4);  // 18 code length codes, in the format's order:
    // 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1; only 18 (1 bit), 2 and 1 (2 bits) are used.
    for (const int length : {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2}) out.bits(quint32(length), 3);
    // The code lengths of the two tables, in code length codes: 18 repeats a length of 0 (code "0"),
    // 1 and 2 are those lengths themselves (codes "10" and "11").
    const auto zeroLengths = [&](int times) {
        out.code(0, 1);
        out.bits(quint32(times - 11), 7);
    };
    const auto codeLength = [&](int bits) { out.code(bits == 1 ? 2 : 3, 2); };
    codeLength(2);  // the literal 0: code "10"
    zeroLengths(138);
    zeroLengths(117);
    codeLength(2);  // the end of block: code "11"
    zeroLengths(28);
    codeLength(1);  // length 258: code "0"
    codeLength(1);  // distance 1: code "0"
    out.code(2, 2);  // one zero byte
    out.zeros(runs * 2);
    for (qint64 i = 0; i < tail; ++i) out.code(2, 2);
    out.code(3, 2);  // end of block
    // CRC-32 of the 2^30 zero bytes, and their count modulo 2^32.
    return QByteArray::fromHex("1f8b0800000000000003") + out.finish() + littleEndian(0x5b64c2b0u) +
           littleEndian(quint32(total));
}

// The most memory the process has held since the last reset, in bytes.
qint64 residentPeak() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

bool resetResidentPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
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

TEST(HttpsClient, AGzipBombIsStoppedAtTheLimitWhileItIsDecoded) {
    Fixture f;
    const QByteArray bomb = gzipOfAGigabyteOfZeros();
    ASSERT_LT(bomb.size(), 1'100'000);
    constexpr qint64 limit = 1 << 20;
    // What moving the same bytes undecoded costs (under the sanitizers most of it is theirs): the
    // bomb may cost a few MB more, never its gigabyte.
    f.server.answer("/bytes", {200, bomb, {}});
    ASSERT_TRUE(resetResidentPeak());
    qint64 before = residentPeak();
    ASSERT_TRUE(f.get("/bytes", 2 * limit).isSuccess());
    const qint64 moved = residentPeak() - before;

    f.server.answer("/bomb", {200, bomb, {{"Content-Encoding", "gzip"}}});
    ASSERT_TRUE(resetResidentPeak());
    before = residentPeak();
    httpsClientTestInflated = 0;
    const HttpsClient::Response response = f.get("/bomb", limit);
    const qint64 held = residentPeak() - before;
    // Decoding stops too, not only keeping: Qt would otherwise decode the whole gigabyte once just
    // to count it, which costs seconds and holds none of it. What it decodes ahead of us is what
    // arrived before the stop (some tens of MB here), a small part of the gigabyte.
    const qint64 inflated = httpsClientTestInflated;
    EXPECT_GT(inflated, limit);
    EXPECT_LT(inflated, (qint64(1) << 30) / 4) << "decoded " << inflated / 1024 << " KB";
    EXPECT_EQ(response.failure, HttpsClient::Failure::transport);
    EXPECT_EQ(response.errorString, QStringLiteral("The decoded body is larger than 1048576 bytes."));
    EXPECT_LE(response.body.size(), limit + 64 * 1024);
    EXPECT_LT(held, moved + (12 << 20)) << "held " << held / 1024 << " KB; the undecoded body " << moved / 1024 << " KB";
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
