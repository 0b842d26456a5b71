/*
 * Checks how a JSON-backed object is encoded, decoded and compared with what was last saved, using
 * a small type with a text, a date and a number. The usual path is json() for the bytes, decode to
 * read them back and keep them as lastSavedJSON, then hasChanges to compare a new encoding with
 * those bytes. The function given to setTimingsWanted is shared between tests, so a test that
 * replaces it puts the former one back at its end. Later tests cover refused input, the size
 * limits, and values that have no JSON form.
 */
#include "core/AbstractJSON.h"
#include "core/DebugTimer.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <limits>

using namespace lumivex;

namespace {

// The constructor that reads and encode must name the same three keys. A key written under another
// name would make the object's own output fail to decode.
class Sample : public AbstractJSON {
public:
    Sample() = default;
    // Each field is read by key and type, and a key that is absent or of the wrong type throws, so
    // no half-read Sample is ever returned.
    explicit Sample(const JsonReader& r) : AbstractJSON(r) {
        name = r.string(QStringLiteral("name"));
        when = r.date(QStringLiteral("when"));
        value = r.number(QStringLiteral("value"));
    }
    // The order of the inserts has no effect on the output, because QJsonObject keeps its keys
    // sorted.
    void encode(QJsonObject& o) const override {
        o.insert(QStringLiteral("name"), name);
        o.insert(QStringLiteral("when"), jsonDate(when));
        o.insert(QStringLiteral("value"), value);
    }
    // The slash is there on purpose: it is written escaped, as a\/b, and must come back as a plain
    // slash.
    QString name = QStringLiteral("a/b");
    // This is 2025-03-01 09:30:00.25 UTC. The written text stops at whole seconds, so the quarter
    // second is lost in a round trip.
    Date when = Date::fromTimeIntervalSince1970(1740821400.25);
    double value = 1.5;
};

}  // namespace

TEST(AbstractJSON, ChangeDetection) {
    testkit::LogCapture logs;
    const auto previous = AbstractJSON::setTimingsWanted([] { return true; });
    Sample fresh;
    // Nothing has been saved for a new object, so it counts as changed. The same call sets the
    // latch that haveSeenChanges reads.
    EXPECT_TRUE(fresh.hasChanges());
    EXPECT_TRUE(logs.contains(QStringLiteral("; new changes took")));
    EXPECT_TRUE(fresh.haveSeenChanges());

    const QByteArray own = *fresh.json();
    // Decoding keeps the input bytes as they came. Encoding the decoded object gives those bytes
    // again, although its date has lost the quarter second, so no change is reported.
    auto decoded = AbstractJSON::decode<Sample>(own);
    EXPECT_EQ(decoded->lastSavedJSON(), own);
    logs.clear();
    EXPECT_FALSE(decoded->hasChanges());
    EXPECT_TRUE(logs.contains(QStringLiteral("; none took")));

    // Same content, other key order and white space: changed until saved once.
    const QByteArray reordered = R"({"value":1.5,"when":"2025-03-01T09:30:00Z","name":"a\/b"})";
    // The comparison is of bytes and not of meaning: this input starts with "value", while the
    // program's own encoding starts with "name".
    auto other = AbstractJSON::decode<Sample>(reordered);
    EXPECT_EQ(other->lastSavedJSON(), reordered);
    EXPECT_TRUE(other->hasChanges());
    // Marking an object as saved takes both steps. With new bytes but the latch still set,
    // hasChanges would go on answering true.
    other->setLastSavedJSON(*other->json());
    other->setHaveSeenChanges(false);
    EXPECT_FALSE(other->hasChanges());

    // The latch holds after an edit is undone.
    other->value = 2;
    EXPECT_TRUE(other->hasChanges());
    other->value = 1.5;
    logs.clear();
    EXPECT_TRUE(other->hasChanges());
    // The log wording tells which way the answer was reached: "new changes" and "none" follow a
    // comparison, while "known changes" means the latch answered.
    EXPECT_TRUE(logs.contains(QStringLiteral("; known changes took")));
    AbstractJSON::setTimingsWanted(previous);
}

// The timing lines are change logging: none unless the program asks for them, and they follow its
// answer from one question to the next.
TEST(AbstractJSON, TimingLinesOnlyWhenWanted) {
    testkit::LogCapture logs;
    Sample sample;
    // A null function stands for "not wanted", so neither encoding nor the change check may log a
    // line.
    const auto previous = AbstractJSON::setTimingsWanted(nullptr);
    ASSERT_TRUE(sample.json());
    EXPECT_TRUE(sample.hasChanges());
    EXPECT_TRUE(logs.lines().isEmpty()) << logs.lines().join('\n').toStdString();

    bool wanted = false;
    // The flag is captured by reference and asked again on each use, so setting it below takes
    // effect without another call. The function must be replaced before the flag goes out of
    // scope.
    AbstractJSON::setTimingsWanted([&] { return wanted; });
    ASSERT_TRUE(sample.json());
    EXPECT_TRUE(logs.lines().isEmpty());
    wanted = true;
    ASSERT_TRUE(sample.json());
    EXPECT_TRUE(sample.hasChanges());
    EXPECT_TRUE(logs.contains(QStringLiteral("JSON took ")));
    EXPECT_TRUE(logs.contains(QStringLiteral("hasChanges took ")));
    AbstractJSON::setTimingsWanted(previous);
}

TEST(AbstractJSON, EncodingForm) {
    Sample s;
    const QByteArray bytes = *s.json();
    EXPECT_TRUE(bytes.contains(R"("a\/b")")) << bytes.constData();
    EXPECT_TRUE(bytes.contains(R"("2025-03-01T09:30:00Z")")) << bytes.constData();
    // Keys come out as name, value, when, although encode inserts when before value. A fixed order
    // matters because changes are found by comparing bytes.
    EXPECT_LT(bytes.indexOf("\"name\""), bytes.indexOf("\"value\""));
    EXPECT_LT(bytes.indexOf("\"value\""), bytes.indexOf("\"when\""));
    EXPECT_TRUE(bytes.contains('\n'));
    // Two encodings of an untouched object must be identical, or it would look changed right after
    // being saved.
    EXPECT_EQ(*s.json(), bytes);
    EXPECT_EQ(AbstractJSON::decode<Sample>(bytes)->name, QStringLiteral("a/b"));
}

TEST(AbstractJSON, DecodeFailures) {
    // Each input has one thing wrong: a fraction, a space for the T, a missing key, a number for a
    // text, an array at the top, a cut-off document. The first must stay first, as the key path
    // check below uses it.
    const char* inputs[] = {
        R"({"name":"x","when":"2025-03-01T09:30:00.5Z","value":1})",  // fractional seconds
        R"({"name":"x","when":"2025-03-01 09:30:00","value":1})",
        R"({"name":"x","value":1})",
        R"({"name":1,"when":"2025-03-01T09:30:00Z","value":1})",
        R"([1,2])",
        R"({"name":)",
    };
    for (const char* in : inputs) {
        EXPECT_THROW(AbstractJSON::decode<Sample>(QByteArray(in)), DecodingError) << in;
    }
    // There is no failure branch for a decode that returns, because the loop above has already
    // shown that this input throws.
    try {
        AbstractJSON::decode<Sample>(QByteArray(inputs[0]));
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.keyPath(), QStringLiteral("when"));
    }
}

// A document of tens of megabytes would be encoded whole at every change check: it is not read.
TEST(AbstractJSON, ADocumentLargerThanTheLimitIsNotRead) {
    const QByteArray document = R"({"name":"x","when":"2025-03-01T09:30:00Z","value":1})";
    // White space after a JSON document is valid, so the padded text differs from the good one in
    // size alone. The size asked for must not be below that of the document.
    const auto padded = [&](qsizetype size) { return document + QByteArray(size - document.size(), ' '); };
    EXPECT_EQ(AbstractJSON::decode<Sample>(padded(AbstractJSON::maximumSize))->name, "x");
    // The limit itself is still read, and one byte more is refused. The message must give the size
    // that was met, not the limit.
    for (const qsizetype size : {AbstractJSON::maximumSize + 1, qsizetype(50) * 1024 * 1024}) {
        SCOPED_TRACE(size);
        try {
            AbstractJSON::decode<Sample>(padded(size));
            // Reached only if decode returned, which would mean that the oversized document was
            // read.
            ADD_FAILURE() << "read";
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("The document is %1 bytes, larger than the 2 MiB a document of ours "
                                                  "can be; it is not read")
                                       .arg(size));
        }
    }
}

// What is measured against the writing limits: the program's own keys are left out of the user's
// part, and nothing larger than is read back ever fits.
TEST(AbstractJSON, TheWritingLimitsLeaveOutTheProgramsOwnKeys) {
    // Here "comments" plays the user's part, and "displays" and "format" are the program's own.
    // The filler letters take one byte each, so the lengths asked for are close to the encoded
    // sizes.
    const auto encoded = [](qsizetype user, qsizetype own) {
        return *AbstractJSON::encodeObject(QJsonObject{{"comments", QString(user, QLatin1Char('c'))},
                                                       {"displays", QString(own, QLatin1Char('d'))},
                                                       {"format", 1}});
    };
    const qsizetype limit = AbstractJSON::maximumUserSize;
    // Taking 40 off the limit leaves room for the key, quotes and punctuation around the user's
    // text. Going 10 over exceeds it with the text alone.
    struct Case {
        const char* what;
        qsizetype user, own;
        bool fits;
    } cases[] = {
        {"small", 10, 10, true},
        {"the user's part at the limit, the program's own on top", limit - 40, 300000, true},
        {"the user's part past the limit", limit + 10, 0, false},
        {"the program's own past what is read back", 10, AbstractJSON::maximumSize, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto size = AbstractJSON::writeSize(encoded(c.user, c.own), {"displays", "format"});
        EXPECT_EQ(size.fits(), c.fits);
        // These details are checked only when the whole document exceeds the user limit. In the
        // last case "displays" is by far the largest key, yet "comments" is expected, since the
        // program's keys do not compete.
        if (size.size > limit) {
            EXPECT_LE(size.userSize, c.user + 40);
            EXPECT_EQ(size.largestKey, "comments");
        }
    }
}

TEST(AbstractJSON, NonFiniteNumberGivesNoJSON) {
    testkit::LogCapture logs;
    Sample s;
    s.value = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(s.json().has_value());
    // A new object would normally count as changed. With no encoding there is nothing to compare
    // or save, so the answer is false.
    EXPECT_FALSE(s.hasChanges());
    EXPECT_FALSE(logs.dumps().isEmpty());
    EXPECT_FALSE(logs.errors().isEmpty());
    EXPECT_TRUE(logs.errors().first().contains(QStringLiteral("value")));
}

TEST(AbstractJSON, NonFiniteDateGivesNoJSONInsteadOfUnreadableText) {
    // A moment plus "forever" is an infinite date: writing it as text that never decodes again would
    // lose the whole document at the next load, so it fails to encode like any non-finite number.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double seconds : {inf, -inf, nan}) {
        testkit::LogCapture logs;
        // Starting from a decoded object gives it saved bytes. The edited date differs from them,
        // so the false below comes from the failed encoding and not from equality.
        auto saved = AbstractJSON::decode<Sample>(*Sample().json());
        saved->when = Date(seconds);
        EXPECT_FALSE(saved->json().has_value()) << seconds;
        EXPECT_FALSE(saved->hasChanges()) << seconds;
        // This has to stop the test, because first() must not be called on an empty list.
        ASSERT_FALSE(logs.errors().isEmpty()) << seconds;
        EXPECT_TRUE(logs.errors().first().contains(QStringLiteral("when"))) << seconds;
    }
    // Finite dates still round-trip, the sentinels included.
    for (const Date date : {Date::distantPast(), Date::distantFuture(), Date(0.0)}) {
        Sample s;
        s.when = date;
        // Exact equality can be asked for here because these dates fall on whole seconds, and the
        // text form drops fractions.
        EXPECT_EQ(AbstractJSON::decode<Sample>(*s.json())->when, date);
    }
}
