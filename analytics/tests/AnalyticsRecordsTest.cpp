/*
 * Pins the exact JSON text that analytics records encode to, and checks that stored records decode
 * back to equal values. A golden test builds a record in memory, turns it into a QJsonObject with
 * toJson and runs it through the analytics encoder, so field names, key order, date form and
 * left-out optionals are compared in a single string. The other tests feed small hand-written JSON
 * through JsonReader into the decode functions, or check error texts and the edges of the duration
 * and frequency bands. The tests share nothing but one fixed preparation date.
 */
#include "analytics/AnalyticsEncoder.h"
#include "analytics/AnalyticsRecords.h"
#include "platform/testing/Printers.h"
#include "platform/testing/TestValues.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <cmath>

using namespace lumivex;
using lumivex::testkit::parse;

namespace {

// A refused encoding becomes the text "<refused>", so a golden comparison fails with a readable
// difference instead of reading an empty optional.
QString encodedText(const QJsonObject& object) {
    return QString::fromUtf8(makeAnalyticsEncoder().encode(object).value_or("<refused>"));
}

// A whole second, so expected texts can be worked out by hand: 86400 seconds later is
// 2025-03-02T09:30:00Z.
const Date recordsPreparedAt = *Date::fromISOString(QStringLiteral("2025-03-01T09:30:00Z"));

}  // namespace

TEST(AnalyticsRecords, WeeklyReportGoldenTextHasSortedKeysZDatesAndPlainSlashes) {
    AnalyticsWeeklyReport report;
    report.reportID = QStringLiteral("00000000-0000-0000-0000-000000000001");
    // Three quarters of a second tells cutting from rounding: the golden text has 09:30:00Z, where
    // rounding would give 09:30:01Z.
    report.preparedAt = recordsPreparedAt.addingTimeInterval(0.75);  // the fraction is not written
    report.periodDays = 7;
    // The slash in the version checks that the encoder writes it plain and not as an escaped
    // slash. The sixth value is the screen count, which is optional: the performance day below
    // gives five values and its text has no screenCount key.
    report.environment = {QStringLiteral("direct"), QStringLiteral("1.0/beta"), QStringLiteral("42"),
                          QStringLiteral("6.1"), QStringLiteral("x86_64"), 2};
    // The bands are made from raw seconds: 20 falls in upTo30Seconds, and 1200, which is twenty
    // minutes, in moreThan15UpTo30Minutes. The last of the five outcome numbers is the one written
    // as duration.
    AnalyticsBreakConfiguration configuration{true, durationBand(20), frequencyBand(1200), {1, 0, 0, 1, 20}, {}};
    AnalyticsDisplay display;
    display.theme = AnalyticsTheme::named(QStringLiteral("icon"), QStringLiteral("Icon"), QStringLiteral("bundled"));
    display.usage = QStringLiteral("single");
    configuration.displays.push_back(display);
    // The empty braces are the unmatched outcomes, which are written as five zeros rather than
    // left out.
    report.breaks = {1, 1, 1, {1, 0, 0, 1, 20}, {}, {configuration}};
    // The whole text is compared, so a renamed, added or dropped key fails here. The kind, the
    // product and schemaVersion 3 come from the record itself, as the test never sets them, and
    // the unset lists stay as empty arrays.
    EXPECT_EQ(encodedText(report.toJson()),
              QStringLiteral(
                  R"({"breaks":{"activeDayCount":1,"configurations":[{"displays":[{"theme":{"identifier":"icon","kind":"named","name":"Icon","origin":"bundled"},"usage":"single"}],"durationBand":"upTo30Seconds","enabled":true,"frequencyBand":"moreThan15UpTo30Minutes","outcomes":{"done":1,"duration":20,"postponed":0,"skipped":0,"started":1}}],"configuredCount":1,"enabledCount":1,"outcomes":{"done":1,"duration":20,"postponed":0,"skipped":0,"started":1},"unmatchedOutcomes":{"done":0,"duration":0,"postponed":0,"skipped":0,"started":0}},"environment":{"appBuild":"42","appVersion":"1.0/beta","architecture":"x86_64","edition":"direct","osVersion":"6.1","screenCount":2},"kind":"weekly","messages":[],"performance":[],"periodDays":7,"preparedAt":"2025-03-01T09:30:00Z","product":"lumivex","reportID":"00000000-0000-0000-0000-000000000001","schemaVersion":3})"));
}

TEST(AnalyticsRecords, SmallRecordsGoldenTexts) {
    // Counters that are not set are still written, as 0, and the unset actions as an empty object;
    // decoding depends on this, since a message without its counters is refused.
    AnalyticsMessage message;
    message.id = QStringLiteral("tip/1");
    message.revision = 2;
    message.dismissed = 1;
    message.dismissalOutcomes = {{QStringLiteral("permanent"), 1}};
    // The survey report has a schema version of its own, 1, independent of the weekly report's 3.
    AnalyticsPendingSurvey pending;
    pending.report.reportID = QStringLiteral("ID");
    pending.report.preparedAt = recordsPreparedAt;
    pending.report.survey = {QStringLiteral("survey-1"), 3, QStringLiteral("yes"), QStringLiteral("Yes")};
    pending.destination = AnalyticsSurveyDestination::localMAMP;
    AnalyticsPerformanceDay day;
    day.id = QStringLiteral("D");
    day.periodStart = recordsPreparedAt;
    day.periodEnd = recordsPreparedAt.addingTimeInterval(86400);
    day.environment = {QStringLiteral("direct"), QStringLiteral("1.0"), QStringLiteral("42"), QStringLiteral("6.1"),
                       QStringLiteral("x86_64")};
    day.cpuSeconds = 12.5;
    // The middle value is an optional list: given, it is written as additionalThemes, while the
    // std::nullopt in the last case leaves the key out altogether.
    AnalyticsDisplay threeThemes{AnalyticsTheme::blank(),
                                 std::vector<AnalyticsTheme>{AnalyticsTheme::none(), AnalyticsTheme::custom(QStringLiteral("images"))},
                                 QStringLiteral("random")};
    const struct {
        QJsonObject object;
        const char* golden;
    } cases[] = {
        {message.toJson(),
         R"({"actions":{},"clicked":0,"delivered":0,"dismissalOutcomes":{"permanent":1},"dismissed":1,"id":"tip/1","opened":0,"presented":0,"read":0,"revision":2})"},
        {pending.toJson(),
         R"({"destination":"localMAMP","report":{"kind":"survey","preparedAt":"2025-03-01T09:30:00Z","product":"lumivex","reportID":"ID","schemaVersion":1,"survey":{"actionID":"yes","messageID":"survey-1","messageRevision":3,"value":"Yes"}}})"},
        {day.toJson(AnalyticsPerformanceDay::DateForm::iso8601),
         R"({"cpuSeconds":12.5,"environment":{"appBuild":"42","appVersion":"1.0","architecture":"x86_64","edition":"direct","osVersion":"6.1"},"id":"D","periodEnd":"2025-03-02T09:30:00Z","periodStart":"2025-03-01T09:30:00Z"})"},
        {threeThemes.toJson(),
         R"({"additionalThemes":[{"kind":"none"},{"kind":"custom","type":"images"}],"theme":{"kind":"blank"},"usage":"random"})"},
        {AnalyticsDisplay{AnalyticsTheme::none(), std::nullopt, QStringLiteral("single")}.toJson(),
         R"({"theme":{"kind":"none"},"usage":"single"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(encodedText(c.object), QString::fromUtf8(c.golden));

    // What is stored reads back the same.
    EXPECT_EQ(AnalyticsMessage::decode(JsonReader(message.toJson())), message);
    EXPECT_EQ(AnalyticsPendingSurvey::decode(JsonReader(pending.toJson())), pending);
    // A performance day has two date forms, so writer and reader must be given the same one. The
    // golden text covers iso8601, this round trip referenceSeconds.
    EXPECT_EQ(AnalyticsPerformanceDay::decode(JsonReader(day.toJson(AnalyticsPerformanceDay::DateForm::referenceSeconds)),
                                              AnalyticsPerformanceDay::DateForm::referenceSeconds),
              day);
}

TEST(AnalyticsRecords, NonFiniteNumbersFailTheEncoding) {
    QString error;
    // JSON has no notation for NaN, so one such value, even nested in an array, must make the
    // encoder refuse the whole document and fill in the error text.
    EXPECT_FALSE(makeAnalyticsEncoder().encode(QJsonObject{{"a", QJsonArray{1, std::nan("")}}}, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(AnalyticsRecords, DecodingRulesAndFailures) {
    EXPECT_EQ(AnalyticsTheme::decode(JsonReader(parse(R"({"kind":"none"})"))), AnalyticsTheme::none());
    // An unknown kind is read as blank instead of throwing, so one unfamiliar theme does not make
    // the record around it unreadable.
    EXPECT_EQ(AnalyticsTheme::decode(JsonReader(parse(R"({"kind":"sparkly"})"))), AnalyticsTheme::blank());
    EXPECT_EQ(AnalyticsTheme::decode(JsonReader(parse(R"({"kind":"custom","type":"text"})"))),
              AnalyticsTheme::custom(QStringLiteral("text")));

    // A missing "discarded" stays unset, which differs from false. "accepted" has no such leeway:
    // the response further down that lacks it throws.
    const AnalyticsResponse onlyAccepted = AnalyticsResponse::decode(JsonReader(parse(R"({"accepted":true})")));
    EXPECT_TRUE(onlyAccepted.accepted);
    EXPECT_FALSE(onlyAccepted.discarded.has_value());
    // A report that was discarded without being accepted counts as taken as well.
    EXPECT_TRUE(AnalyticsResponse::decode(JsonReader(parse(R"({"accepted":false,"discarded":true})"))).isTaken());

    // The kind is known but the origin is missing. The fallback to blank covers unknown kinds, not
    // incomplete named themes.
    const char* failing[] = {
        R"({"kind":"named","identifier":"a","name":"A"})",
    };
    for (const char* json : failing) EXPECT_THROW(AnalyticsTheme::decode(JsonReader(parse(json))), DecodingError) << json;
    EXPECT_THROW(AnalyticsResponse::decode(JsonReader(parse(R"({"discarded":true})"))), DecodingError);
    // All but the destination is well formed, so the throw comes from the name "staging": unlike a
    // theme kind, a destination has no fallback.
    EXPECT_THROW(AnalyticsPendingSurvey::decode(JsonReader(parse(
                     R"({"destination":"staging","report":{"kind":"survey","preparedAt":"2025-03-01T09:30:00Z","product":"lumivex","reportID":"ID","schemaVersion":1,"survey":{"actionID":"yes","messageID":"m","messageRevision":1,"value":"Yes"}}})"))),
                 DecodingError);
    EXPECT_THROW(AnalyticsMessage::decode(JsonReader(parse(R"({"id":"m","revision":1})"))), DecodingError);
}

TEST(AnalyticsRecords, SubmissionErrorDescriptions) {
    // The server's own error code goes in parentheses when there is one; without it the sentence
    // ends at the status.
    EXPECT_EQ(AnalyticsSubmissionError({503, std::nullopt}).localizedDescription(), "Analytics server returned HTTP 503.");
    EXPECT_EQ(AnalyticsSubmissionError({400, QStringLiteral("bad_schema")}).localizedDescription(),
              "Analytics server returned HTTP 400 (bad_schema).");
}

TEST(AnalyticsRecords, BandsIncludeTheirUpperBound) {
    // Both functions run over the same seconds, so a row tests two scales at once. Values sit on
    // an edge and just past it: 30 is still upTo30Seconds and 30.5 is not, 900 is exactly 15
    // minutes and 901 moves to the next frequency band. Infinity has to land in the last band of
    // each scale.
    const struct {
        double seconds;
        const char* duration;
        const char* frequency;
    } cases[] = {
        {0, "upTo30Seconds", "upTo15Minutes"},  // "never"
        {30, "upTo30Seconds", "upTo15Minutes"},
        {30.5, "moreThan30UpTo60Seconds", "upTo15Minutes"},
        {60, "moreThan30UpTo60Seconds", "upTo15Minutes"},
        {300, "moreThan1UpTo5Minutes", "upTo15Minutes"},
        {301, "moreThan5Minutes", "upTo15Minutes"},
        {900, "moreThan5Minutes", "upTo15Minutes"},
        {901, "moreThan5Minutes", "moreThan15UpTo30Minutes"},
        {1800, "moreThan5Minutes", "moreThan15UpTo30Minutes"},
        {3600, "moreThan5Minutes", "moreThan30UpTo60Minutes"},
        {3601, "moreThan5Minutes", "moreThan60Minutes"},
        {INFINITY, "moreThan5Minutes", "moreThan60Minutes"},  // "forever"
    };
    for (const auto& c : cases) {
        EXPECT_EQ(durationBand(c.seconds), c.duration) << c.seconds;
        EXPECT_EQ(frequencyBand(c.seconds), c.frequency) << c.seconds;
    }
}
