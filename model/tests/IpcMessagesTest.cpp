/*
 * Checks how messages become JSON objects and how those travel as length-prefixed frames. The
 * message tests encode and decode in both directions, also from hand-written JSON, so the accepted
 * wire form is pinned independently of the encoder. The framing tests feed a reader bytes in
 * chosen pieces and look at the objects it returns, what it still buffers and whether it has
 * failed. Bad input is reported through an error text in the result or the reader.
 */
#include "model/ipc/Framing.h"
#include "model/ipc/Messages.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QtEndian>

#include <cmath>
#include <limits>

using namespace lumivex;
using namespace lumivex::ipc;

namespace {

// QJsonObject keeps its keys sorted, so equal objects give equal bytes and can be compared as
// text.
QByteArray text(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

// A message read back from its own encoding encodes the same.
void expectRoundTrip(const Message& message) {
    const QJsonObject encoded = encode(message);
    // Goes through real JSON text instead of handing over the encoded object, so the number and
    // string forms are parsed as they would be at the other end.
    const Decoded decoded = decode(QJsonDocument::fromJson(text(encoded)).object());
    ASSERT_TRUE(decoded.message) << decoded.error.toStdString();
    EXPECT_EQ(typeOf(*decoded.message), typeOf(message));
    EXPECT_EQ(text(encode(*decoded.message)), text(encoded));
}

}  // namespace

TEST(IpcMessagesTest, EveryMessageSurvivesTheWire) {
    // 9223372036854775807 is far beyond the 53 bits a double holds exactly; passed through a
    // double it would come back as 9223372036854775808.
    const qint64 largest = std::numeric_limits<qint64>::max();
    // Optional fields appear both filled and empty. EndedBreak also carries 0.0 as its length,
    // which has to stay distinct from no length.
    const std::vector<Message> messages = {
        Hello{1, mainProgramName},
        StartBreak{QByteArray("{\"format\":1,\"n\":9223372036854775807}"), QByteArray("{}"), 300.5,
                   Date::fromISOString(QStringLiteral("2025-01-06T09:00:00Z")), true, std::nullopt,
                   QByteArray("{\"id\":\"m\"}")},
        StartBreak{std::nullopt, std::nullopt, 0, std::nullopt, false, std::nullopt, std::nullopt},
        FlashScreen{7, QByteArray("{\"milliseconds\":300}")},
        StopBreak{largest},
        StopBreak{-1},
        StartingBreak{QStringLiteral("Normal")},
        BeginningBreak{QStringLiteral("Normal")},
        EndingBreak{QStringLiteral("Micro"), true},
        EndedBreak{QStringLiteral("Micro"), -2},
        EndedBreak{QStringLiteral("Micro"), 0, 65.25},
        EndedBreak{QStringLiteral("Micro"), 5, 0.0},
        ServedBreak{QStringLiteral("Micro"), 62.5},
        ServedBreak{QStringLiteral("Micro"), std::nullopt},
        Quitting{QStringLiteral("its break has ended; the Micro break has ended")},
        ClickedMessage{QStringLiteral("m1")},
        DismissedMessage{QStringLiteral("m1")},
        PerformManualAction{3, QStringLiteral("a1"), QStringLiteral("Normal")},
        Reply{3, std::nullopt},
        Reply{4, QStringLiteral("The break session has ended.")},
    };
    for (const Message& message : messages) {
        SCOPED_TRACE(text(encode(message)).toStdString());
        expectRoundTrip(message);
    }
}

TEST(IpcMessagesTest, DocumentsTravelAsTheirExactBytes) {
    // Key order and a 64-bit integer beyond a double's precision arrive unchanged.
    const QByteArray document = "{\"z\":1,\"a\":9223372036854775807}";
    StartBreak start;
    // The document must travel as bytes: nested as a JSON object, its keys would be sorted and "a"
    // would come before "z".
    start.breakDocument = document;
    const Decoded decoded = decode(QJsonDocument::fromJson(text(encode(start))).object());
    ASSERT_TRUE(decoded.message);
    EXPECT_EQ(std::get<StartBreak>(*decoded.message).breakDocument, document);

    const Decoded stop = decode(QJsonDocument::fromJson("{\"type\":\"stopBreak\",\"deferMinutes\":9223372036854775807}").object());
    ASSERT_TRUE(stop.message);
    EXPECT_EQ(std::get<StopBreak>(*stop.message).deferMinutes, std::numeric_limits<qint64>::max());
}

TEST(IpcMessagesTest, ALengthThatIsNoFiniteNumberTravelsAsNull) {
    for (double duration : {std::numeric_limits<double>::infinity(), std::nan("")}) {
        StartBreak start;
        start.duration = duration;
        const QJsonObject encoded = encode(start);
        EXPECT_TRUE(encoded.value(QStringLiteral("duration")).isNull());
        const Decoded decoded = decode(encoded);
        ASSERT_TRUE(decoded.message);
        // Infinity and NaN both become null on the wire, and null is read as infinity, so a NaN
        // does not come back as NaN.
        EXPECT_TRUE(std::isinf(std::get<StartBreak>(*decoded.message).duration));
    }
}

TEST(IpcMessagesTest, TheShownLengthOfAnEndedBreakIsOptionalBothWays) {
    // Without a length nothing is added: an older window program reads what it always read.
    const QJsonObject plain = encode(EndedBreak{QStringLiteral("Micro"), 0, std::nullopt});
    EXPECT_FALSE(plain.contains(QStringLiteral("shownSeconds")));
    // A NaN here leaves the key out altogether, whereas StartBreak writes its duration as null.
    EXPECT_FALSE(encode(EndedBreak{QStringLiteral("Micro"), 0, std::nan("")}).contains(QStringLiteral("shownSeconds")));

    // An older window program's report, or one with a length that is no use, still ends the break.
    struct Case {
        const char* json;
        std::optional<double> shown;
    };
    // A missing, null, text, negative or array length counts as absent, and the message is still
    // accepted. Zero is a real length: 0 gives 0.0 while -1 gives nothing.
    const Case cases[] = {
        {R"({"type":"endedBreak","breakIdentifier":"b","deferMinutes":0})", std::nullopt},
        {R"({"type":"endedBreak","breakIdentifier":"b","deferMinutes":0,"shownSeconds":null})", std::nullopt},
        {R"({"type":"endedBreak","breakIdentifier":"b","deferMinutes":0,"shownSeconds":"65"})", std::nullopt},
        {R"({"type":"endedBreak","breakIdentifier":"b","deferMinutes":0,"shownSeconds":-1})", std::nullopt},
        {R"({"type":"endedBreak","breakIdentifier":"b","deferMinutes":0,"shownSeconds":[65]})", std::nullopt},
        {R"({"type":"endedBreak","breakIdentifier":"b","deferMinutes":0,"shownSeconds":0})", 0.0},
        {R"({"type":"endedBreak","breakIdentifier":"b","deferMinutes":0,"shownSeconds":65.5})", 65.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const Decoded decoded = decode(QJsonDocument::fromJson(c.json).object());
        ASSERT_TRUE(decoded.message) << decoded.error.toStdString();
        const auto& ended = std::get<EndedBreak>(*decoded.message);
        EXPECT_EQ(ended.breakIdentifier, QStringLiteral("b"));
        EXPECT_EQ(ended.deferMinutes, 0);
        EXPECT_EQ(ended.shownSeconds, c.shown);
    }
}

TEST(IpcMessagesTest, BadMessagesSayWhyAndKeepTheirRequestId) {
    struct Case {
        const char* json;
        bool unknown;
        std::optional<qint64> id;
        const char* error;
    };
    // Numbers are not rounded or converted: 1.5 and the text "5" are both refused as deferMinutes.
    // A missing "type" is a malformed message, not an unknown type. Where the faulty message is a
    // request, its id, 9 or 4 here, is still handed back so that the failure can be tied to the
    // request.
    const Case cases[] = {
        {R"({"type":"somethingNew","x":1})", true, std::nullopt, "unknown message type"},
        {R"({"kind":"hello"})", false, std::nullopt, "\"type\" must be a text"},
        {R"({"type":"stopBreak","deferMinutes":1.5})", false, std::nullopt, "deferMinutes"},
        {R"({"type":"stopBreak","deferMinutes":"5"})", false, std::nullopt, "deferMinutes"},
        {R"({"type":"flashScreen","id":9,"options":{}})", false, 9, "options"},
        {R"({"type":"performManualAction","id":4,"breakIdentifier":"b"})", false, 4, "actionIdentifier"},
        {R"({"type":"startBreak","break":null,"state":null,"duration":1,"endDate":"yesterday","isPreview":false})",
         false, std::nullopt, "endDate"},
        {R"({"type":"endingBreak","breakIdentifier":"b"})", false, std::nullopt, "finished"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const Decoded decoded = decode(QJsonDocument::fromJson(c.json).object());
        EXPECT_FALSE(decoded.message);
        EXPECT_EQ(decoded.unknownType, c.unknown);
        EXPECT_EQ(decoded.requestId, c.id);
        EXPECT_TRUE(decoded.error.contains(QLatin1String(c.error))) << decoded.error.toStdString();
    }
}

TEST(IpcFramingTest, FramesArriveWholeWhateverTheChunks) {
    // The "é" takes two bytes in UTF-8, so a chunk of one byte splits the character as well as the
    // length header.
    const QByteArray stream = encodeFrame(encode(StopBreak{5})) + encodeFrame(encode(StartingBreak{QStringLiteral("é")}));
    // The first brace that closes ends the first body. With a four-byte header and a body of L
    // bytes it stands at index L + 3; a 37-byte body puts it at 40, and 40 - 3 = 37.
    EXPECT_EQ(qFromBigEndian<quint32>(stream.constData()), static_cast<quint32>(stream.indexOf('}') - 3));
    // Chunks of 1 and 3 end inside the first header, 7 reaches into the body, and the full size
    // delivers both frames in one append.
    for (int chunk : {1, 3, 7, static_cast<int>(stream.size())}) {
        SCOPED_TRACE(chunk);
        FrameReader reader;
        std::vector<QJsonObject> objects;
        // append returns the objects completed by this chunk, possibly none, so the results are
        // gathered. mid cuts the last chunk short when fewer bytes remain.
        for (int i = 0; i < stream.size(); i += chunk)
            for (auto& object : reader.append(stream.mid(i, chunk))) objects.push_back(object);
        ASSERT_EQ(objects.size(), 2u);
        EXPECT_EQ(objects[0].value(QStringLiteral("deferMinutes")).toInteger(), 5);
        EXPECT_EQ(objects[1].value(QStringLiteral("breakIdentifier")).toString(), QStringLiteral("é"));
        EXPECT_EQ(reader.buffered(), 0);
        EXPECT_FALSE(reader.failed());
    }
}

TEST(IpcFramingTest, OversizedOrInvalidFramesStopTheReader) {
    const auto frame = [](const QByteArray& body, quint32 length) {
        QByteArray bytes(4, Qt::Uninitialized);
        qToBigEndian(length, bytes.data());
        return bytes + body;
    };
    struct Case {
        QByteArray bytes;
        const char* error;
    };
    // In the last two rows the length matches the five bytes of the body, so only the content is
    // at fault.
    const Case cases[] = {
        // Refused from the length alone, before any body arrives.
        {frame({}, static_cast<quint32>(maximumFrameSize) + 1), "over the limit"},
        {frame("{nope", 5), "not valid JSON"},
        {frame("[1,2]", 5), "not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        FrameReader reader;
        EXPECT_TRUE(reader.append(c.bytes).empty());
        EXPECT_TRUE(reader.failed());
        EXPECT_TRUE(reader.error().contains(QLatin1String(c.error))) << reader.error().toStdString();
        // A failed reader reads nothing more.
        EXPECT_TRUE(reader.append(encodeFrame(encode(StopBreak{1}))).empty());
    }
    // The limit itself is allowed: a header announcing exactly maximumFrameSize yields no object
    // yet because the body is still awaited, but one more byte fails at once.
    FrameReader atLimit;
    EXPECT_TRUE(atLimit.append(frame({}, static_cast<quint32>(maximumFrameSize))).empty());
    EXPECT_FALSE(atLimit.failed());
}
