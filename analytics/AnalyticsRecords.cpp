/*
 * Builds the JSON for the weekly report, the survey answers and their parts, and reads back those
 * that are stored or received. Each record converts its own fields and hands nested records to
 * their own toJson or decode, so a whole document is handled from the outermost record inwards.
 * The key strings are the only link between the two directions, so a key must be changed in both
 * together. A decoding error deep inside leaves through all callers, and no half-filled record is
 * returned.
 */
#include "analytics/AnalyticsRecords.h"

#include <QJsonArray>

namespace lumivex {

namespace {

// An empty map gives an empty object, so the key that holds it is still written and decodeCounts
// finds it again.
QJsonObject countsJson(const QMap<QString, qint64>& counts) {
    QJsonObject object;
    for (auto it = counts.begin(); it != counts.end(); ++it) object.insert(it.key(), it.value());
    return object;
}

// Inverse of countsJson. The keys are free text taken as they come; each value goes through
// toInteger together with its own path, so an error can point at the single entry.
QMap<QString, qint64> decodeCounts(const JsonReader& reader, const QString& key) {
    const JsonReader counts = reader.object(key);
    QMap<QString, qint64> result;
    // Keeping counts as a named local keeps it alive for the whole loop, whether object() returns
    // a reference or a copy.
    const QJsonObject& object = counts.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        result.insert(it.key(), JsonReader::toInteger(it.value(), counts.pathOf(it.key())));
    return result;
}

// Needs a toJson that takes no argument, which is why the performance days, whose toJson wants a
// date form, are not written through it. Order is kept, and no records give an empty array.
template <typename T>
QJsonArray arrayOf(const std::vector<T>& records) {
    QJsonArray array;
    for (const T& record : records) array.append(record.toJson());
    return array;
}

// Each element gets a reader of its own, made from the key and its index counted from 0. If one
// element throws, the records gathered so far are dropped with the local vector.
template <typename T>
std::vector<T> decodeArray(const JsonReader& reader, const QString& key) {
    const QJsonArray array = reader.array(key);
    std::vector<T> records;
    for (int i = 0; i < array.size(); ++i) records.push_back(T::decode(reader.element(key, array, i)));
    return records;
}

// These spellings must match the ones AnalyticsPendingSurvey::decode accepts, or a stored survey
// can no longer be read. A further enumerator would come out as production until it gets a branch
// here.
QString destinationText(AnalyticsSurveyDestination destination) {
    return destination == AnalyticsSurveyDestination::localMAMP ? QStringLiteral("localMAMP")
                                                                 : QStringLiteral("production");
}

}  // namespace

// The first limit that fits wins, so the tests must stay in rising order. 30 gives upTo30Seconds,
// 30.5 gives moreThan30UpTo60Seconds and 301 gives moreThan5Minutes; zero and negative values land
// in the first band.
QString durationBand(double seconds) {
    if (seconds <= 30) return QStringLiteral("upTo30Seconds");
    if (seconds <= 60) return QStringLiteral("moreThan30UpTo60Seconds");
    if (seconds <= 300) return QStringLiteral("moreThan1UpTo5Minutes");
    return QStringLiteral("moreThan5Minutes");
}

// Takes seconds although the bands are named in minutes: 1200 is 20 minutes and gives
// moreThan15UpTo30Minutes, while 3600 still belongs to moreThan30UpTo60Minutes.
QString frequencyBand(double seconds) {
    if (seconds <= 900) return QStringLiteral("upTo15Minutes");
    if (seconds <= 1800) return QStringLiteral("moreThan15UpTo30Minutes");
    if (seconds <= 3600) return QStringLiteral("moreThan30UpTo60Minutes");
    return QStringLiteral("moreThan60Minutes");
}

// Adds field by field, so a new counter has to be added here as well or its sums stay at the left
// side's value. Started 2 and done 1 plus started 3 and done 3 gives started 5 and done 4.
AnalyticsOutcomes& AnalyticsOutcomes::operator+=(const AnalyticsOutcomes& other) {
    started += other.started;
    postponed += other.postponed;
    skipped += other.skipped;
    done += other.done;
    duration += other.duration;
    return *this;
}

QJsonObject AnalyticsOutcomes::toJson() const {
    return {{QStringLiteral("started"), started},
            {QStringLiteral("postponed"), postponed},
            {QStringLiteral("skipped"), skipped},
            {QStringLiteral("done"), done},
            {QStringLiteral("duration"), duration}};
}

// Positional: the order must be that of the struct's fields, since five integers can be swapped
// without a compile error. In toJson the order of the pairs has no effect, because QJsonObject
// sorts its keys.
AnalyticsOutcomes AnalyticsOutcomes::decode(const JsonReader& reader) {
    return {reader.integer(QStringLiteral("started")), reader.integer(QStringLiteral("postponed")),
            reader.integer(QStringLiteral("skipped")), reader.integer(QStringLiteral("done")),
            reader.integer(QStringLiteral("duration"))};
}

// Writes only the fields that belong to the kind, so a custom theme carries its type but no
// identifier, name or origin. The blank case breaks out to the final return, which gives the
// function a result on every path, while listing it lets the compiler warn about a kind that is
// added and not handled.
QJsonObject AnalyticsTheme::toJson() const {
    switch (kind) {
    case Kind::named:
        return {{QStringLiteral("kind"), QStringLiteral("named")},
                {QStringLiteral("identifier"), identifier},
                {QStringLiteral("name"), name},
                {QStringLiteral("origin"), origin}};
    case Kind::custom:
        return {{QStringLiteral("kind"), QStringLiteral("custom")}, {QStringLiteral("type"), type}};
    case Kind::none:
        return {{QStringLiteral("kind"), QStringLiteral("none")}};
    case Kind::blank:
        break;
    }
    return {{QStringLiteral("kind"), QStringLiteral("blank")}};
}

// An unknown kind is not kept: a theme read with kind "striped" becomes blank and is written back
// as "blank", without its other fields. The kind key itself is still required, and a named or
// custom theme must bring its own fields too.
AnalyticsTheme AnalyticsTheme::decode(const JsonReader& reader) {
    const QString kind = reader.string(QStringLiteral("kind"));
    if (kind == QLatin1String("named"))
        return named(reader.string(QStringLiteral("identifier")), reader.string(QStringLiteral("name")),
                     reader.string(QStringLiteral("origin")));
    if (kind == QLatin1String("custom")) return custom(reader.string(QStringLiteral("type")));
    if (kind == QLatin1String("none")) return none();
    return blank();
}

QJsonObject AnalyticsDisplay::toJson() const {
    QJsonObject object{{QStringLiteral("theme"), theme.toJson()}};
    // An unset list and an empty one differ: the first leaves the key out, the second writes an
    // empty array. decode keeps the difference, and operator== sees it.
    if (additionalThemes) object.insert(QStringLiteral("additionalThemes"), arrayOf(*additionalThemes));
    if (usage) object.insert(QStringLiteral("usage"), *usage);
    return object;
}

AnalyticsDisplay AnalyticsDisplay::decode(const JsonReader& reader) {
    AnalyticsDisplay display;
    display.theme = AnalyticsTheme::decode(reader.object(QStringLiteral("theme")));
    // The presence test comes first because decodeArray treats the key as required. Once the key
    // is there, the whole list must decode.
    if (reader.contains(QStringLiteral("additionalThemes")))
        display.additionalThemes = decodeArray<AnalyticsTheme>(reader, QStringLiteral("additionalThemes"));
    display.usage = reader.optionalString(QStringLiteral("usage"));
    return display;
}

// In this struct durationBand and frequencyBand mean the string fields, which hide the free
// functions of the same names. The bands are written as stored; nothing is worked out from seconds
// here.
QJsonObject AnalyticsBreakConfiguration::toJson() const {
    return {{QStringLiteral("enabled"), enabled},
            {QStringLiteral("durationBand"), durationBand},
            {QStringLiteral("frequencyBand"), frequencyBand},
            {QStringLiteral("outcomes"), outcomes.toJson()},
            {QStringLiteral("displays"), arrayOf(displays)}};
}

// Items in braces are evaluated from left to right, so with several bad keys the first in this
// order is the one reported.
AnalyticsBreakConfiguration AnalyticsBreakConfiguration::decode(const JsonReader& reader) {
    return {reader.boolean(QStringLiteral("enabled")), reader.string(QStringLiteral("durationBand")),
            reader.string(QStringLiteral("frequencyBand")),
            AnalyticsOutcomes::decode(reader.object(QStringLiteral("outcomes"))),
            decodeArray<AnalyticsDisplay>(reader, QStringLiteral("displays"))};
}

QJsonObject AnalyticsBreaks::toJson() const {
    return {{QStringLiteral("configuredCount"), configuredCount},
            {QStringLiteral("enabledCount"), enabledCount},
            {QStringLiteral("activeDayCount"), activeDayCount},
            {QStringLiteral("outcomes"), outcomes.toJson()},
            {QStringLiteral("unmatchedOutcomes"), unmatchedOutcomes.toJson()},
            {QStringLiteral("configurations"), arrayOf(configurations)}};
}

// The two outcomes stand side by side with the same type, so only their order here keeps the
// matched and unmatched counts apart.
AnalyticsBreaks AnalyticsBreaks::decode(const JsonReader& reader) {
    return {reader.integer(QStringLiteral("configuredCount")), reader.integer(QStringLiteral("enabledCount")),
            reader.integer(QStringLiteral("activeDayCount")),
            AnalyticsOutcomes::decode(reader.object(QStringLiteral("outcomes"))),
            AnalyticsOutcomes::decode(reader.object(QStringLiteral("unmatchedOutcomes"))),
            decodeArray<AnalyticsBreakConfiguration>(reader, QStringLiteral("configurations"))};
}

QJsonObject AnalyticsEnvironment::toJson() const {
    return {{QStringLiteral("edition"), edition},
            {QStringLiteral("appVersion"), appVersion},
            {QStringLiteral("appBuild"), appBuild},
            {QStringLiteral("osVersion"), osVersion},
            {QStringLiteral("architecture"), architecture},
            {QStringLiteral("screenCount"), screenCount}};
}

// screenCount is required, unlike in AnalyticsPerformanceDay::Environment, which has the other
// five keys only. An object written by that type therefore can't be read by this one.
AnalyticsEnvironment AnalyticsEnvironment::decode(const JsonReader& reader) {
    return {reader.string(QStringLiteral("edition")),      reader.string(QStringLiteral("appVersion")),
            reader.string(QStringLiteral("appBuild")),     reader.string(QStringLiteral("osVersion")),
            reader.string(QStringLiteral("architecture")), reader.integer(QStringLiteral("screenCount"))};
}

// Counters of zero are written too, since decode requires each of them.
QJsonObject AnalyticsMessage::toJson() const {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("revision"), revision},
            {QStringLiteral("delivered"), delivered},
            {QStringLiteral("presented"), presented},
            {QStringLiteral("clicked"), clicked},
            {QStringLiteral("opened"), opened},
            {QStringLiteral("read"), read},
            {QStringLiteral("dismissed"), dismissed},
            {QStringLiteral("dismissalOutcomes"), countsJson(dismissalOutcomes)},
            {QStringLiteral("actions"), countsJson(actions)}};
}

// The default revision of 1 serves newly made records only. A stored message without the key fails
// instead of becoming revision 1.
AnalyticsMessage AnalyticsMessage::decode(const JsonReader& reader) {
    AnalyticsMessage message;
    message.id = reader.string(QStringLiteral("id"));
    message.revision = reader.integer(QStringLiteral("revision"));
    message.delivered = reader.integer(QStringLiteral("delivered"));
    message.presented = reader.integer(QStringLiteral("presented"));
    message.clicked = reader.integer(QStringLiteral("clicked"));
    message.opened = reader.integer(QStringLiteral("opened"));
    message.read = reader.integer(QStringLiteral("read"));
    message.dismissed = reader.integer(QStringLiteral("dismissed"));
    message.dismissalOutcomes = decodeCounts(reader, QStringLiteral("dismissalOutcomes"));
    message.actions = decodeCounts(reader, QStringLiteral("actions"));
    return message;
}

QJsonObject AnalyticsWeeklyReport::toJson() const {
    QJsonArray performanceArray;
    // The date form is fixed here to ISO text; the record itself can't know that it is going into
    // a report.
    for (const AnalyticsPerformanceDay& day : performance)
        performanceArray.append(day.toJson(AnalyticsPerformanceDay::DateForm::iso8601));
    return {{QStringLiteral("schemaVersion"), schemaVersion},
            {QStringLiteral("product"), product},
            {QStringLiteral("kind"), kind},
            {QStringLiteral("reportID"), reportID},
            {QStringLiteral("preparedAt"), jsonDate(preparedAt)},
            {QStringLiteral("periodDays"), periodDays},
            {QStringLiteral("environment"), environment.toJson()},
            {QStringLiteral("breaks"), breaks.toJson()},
            {QStringLiteral("messages"), arrayOf(messages)},
            {QStringLiteral("performance"), performanceArray}};
}

QJsonObject AnalyticsSurvey::toJson() const {
    return {{QStringLiteral("messageID"), messageID},
            {QStringLiteral("messageRevision"), messageRevision},
            {QStringLiteral("actionID"), actionID},
            {QStringLiteral("value"), value}};
}

AnalyticsSurvey AnalyticsSurvey::decode(const JsonReader& reader) {
    return {reader.string(QStringLiteral("messageID")), reader.integer(QStringLiteral("messageRevision")),
            reader.string(QStringLiteral("actionID")), reader.string(QStringLiteral("value"))};
}

QJsonObject AnalyticsSurveyReport::toJson() const {
    return {{QStringLiteral("schemaVersion"), schemaVersion},
            {QStringLiteral("product"), product},
            {QStringLiteral("kind"), kind},
            {QStringLiteral("reportID"), reportID},
            {QStringLiteral("preparedAt"), jsonDate(preparedAt)},
            {QStringLiteral("survey"), survey.toJson()}};
}

// Version, product and kind are taken over as stored and not compared with the struct's defaults.
// A report stored with another schemaVersion keeps that number when it is written again.
AnalyticsSurveyReport AnalyticsSurveyReport::decode(const JsonReader& reader) {
    return {reader.integer(QStringLiteral("schemaVersion")), reader.string(QStringLiteral("product")),
            reader.string(QStringLiteral("kind")),           reader.string(QStringLiteral("reportID")),
            reader.date(QStringLiteral("preparedAt")),
            AnalyticsSurvey::decode(reader.object(QStringLiteral("survey")))};
}

QJsonObject AnalyticsPendingSurvey::toJson() const {
    return {{QStringLiteral("report"), report.toJson()}, {QStringLiteral("destination"), destinationText(destination)}};
}

// Stricter than AnalyticsTheme::decode: an unknown destination such as "staging" is an error, not
// a default, because a guess could send the user's answer to the wrong server. The comparison is
// exact, including case.
AnalyticsPendingSurvey AnalyticsPendingSurvey::decode(const JsonReader& reader) {
    AnalyticsPendingSurvey pending;
    pending.report = AnalyticsSurveyReport::decode(reader.object(QStringLiteral("report")));
    const QString destination = reader.string(QStringLiteral("destination"));
    if (destination == QLatin1String("production"))
        pending.destination = AnalyticsSurveyDestination::production;
    else if (destination == QLatin1String("localMAMP"))
        pending.destination = AnalyticsSurveyDestination::localMAMP;
    else
        reader.fail(QStringLiteral("destination"), QStringLiteral("Cannot initialize AnalyticsSurveyDestination from invalid String value ") + destination);
    return pending;
}

// accepted must be present even when the report was discarded. With accepted false and discarded
// true isTaken() is true; with accepted false and no discarded it is false.
AnalyticsResponse AnalyticsResponse::decode(const JsonReader& reader) {
    return {reader.boolean(QStringLiteral("accepted")), reader.optionalBoolean(QStringLiteral("discarded"))};
}

// Throws when the body has no error text, so a caller that wants to report the bare status has to
// handle that.
AnalyticsErrorResponse AnalyticsErrorResponse::decode(const JsonReader& reader) {
    return {reader.string(QStringLiteral("error"))};
}

// The code is added whenever it is set, even if it is empty: status 400 with an empty code reads
// "HTTP 400 ()." and without a code "HTTP 400.".
QString AnalyticsSubmissionError::localizedDescription() const {
    QString text = QStringLiteral("Analytics server returned HTTP ") + QString::number(status);
    if (code) text += QStringLiteral(" (") + *code + QLatin1Char(')');
    return text + QLatin1Char('.');
}

}  // namespace lumivex
