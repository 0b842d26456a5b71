#pragma once

#include "analytics/AnalyticsPerformanceDay.h"
#include "core/JsonReader.h"
#include "platform/Date.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>
#include <vector>

namespace lumivex {

// The documents the analytics exchange with the maker's site and keep in the user defaults. Each
// writes every key it always has and leaves optional ones out; decoding fails as a whole
// (DecodingError) on a missing required key or a value of the wrong type.

// Bands keep a break's length and frequency coarse; each band includes its upper bound.
QString durationBand(double seconds);
QString frequencyBand(double seconds);

struct AnalyticsOutcomes {
    qint64 started = 0;
    qint64 postponed = 0;
    qint64 skipped = 0;
    qint64 done = 0;
    qint64 duration = 0;

    bool isZero() const { return started == 0 && postponed == 0 && skipped == 0 && done == 0 && duration == 0; }
    bool anyPositive() const { return started > 0 || postponed > 0 || skipped > 0 || done > 0 || duration > 0; }
    AnalyticsOutcomes& operator+=(const AnalyticsOutcomes& other);
    QJsonObject toJson() const;
    static AnalyticsOutcomes decode(const JsonReader& reader);
    friend bool operator==(const AnalyticsOutcomes&, const AnalyticsOutcomes&) = default;
};

struct AnalyticsTheme {
    enum class Kind { named, custom, none, blank };
    Kind kind = Kind::none;
    // named
    QString identifier;
    QString name;
    QString origin;  // "bundled" or "downloaded"
    // custom
    QString type;

    static AnalyticsTheme none() { return {}; }
    static AnalyticsTheme blank() { return {Kind::blank, {}, {}, {}, {}}; }
    static AnalyticsTheme named(QString identifier, QString name, QString origin) {
        return {Kind::named, std::move(identifier), std::move(name), std::move(origin), {}};
    }
    static AnalyticsTheme custom(QString type) { return {Kind::custom, {}, {}, {}, std::move(type)}; }

    QJsonObject toJson() const;
    // "kind" first: any value outside the four is the blank theme.
    static AnalyticsTheme decode(const JsonReader& reader);
    friend bool operator==(const AnalyticsTheme&, const AnalyticsTheme&) = default;
};

struct AnalyticsDisplay {
    AnalyticsTheme theme;
    std::optional<std::vector<AnalyticsTheme>> additionalThemes;
    std::optional<QString> usage;

    QJsonObject toJson() const;
    static AnalyticsDisplay decode(const JsonReader& reader);
    friend bool operator==(const AnalyticsDisplay&, const AnalyticsDisplay&) = default;
};

struct AnalyticsBreakConfiguration {
    bool enabled = false;
    QString durationBand;
    QString frequencyBand;
    AnalyticsOutcomes outcomes;
    std::vector<AnalyticsDisplay> displays;

    QJsonObject toJson() const;
    static AnalyticsBreakConfiguration decode(const JsonReader& reader);
    friend bool operator==(const AnalyticsBreakConfiguration&, const AnalyticsBreakConfiguration&) = default;
};

struct AnalyticsBreaks {
    qint64 configuredCount = 0;
    qint64 enabledCount = 0;
    qint64 activeDayCount = 0;
    AnalyticsOutcomes outcomes;
    AnalyticsOutcomes unmatchedOutcomes;
    std::vector<AnalyticsBreakConfiguration> configurations;

    QJsonObject toJson() const;
    static AnalyticsBreaks decode(const JsonReader& reader);
    friend bool operator==(const AnalyticsBreaks&, const AnalyticsBreaks&) = default;
};

struct AnalyticsEnvironment {
    QString edition;
    QString appVersion;
    QString appBuild;
    QString osVersion;
    QString architecture;
    qint64 screenCount = 0;

    QJsonObject toJson() const;
    static AnalyticsEnvironment decode(const JsonReader& reader);
    friend bool operator==(const AnalyticsEnvironment&, const AnalyticsEnvironment&) = default;
};

// The counters of one revision of one message.
struct AnalyticsMessage {
    QString id;
    qint64 revision = 1;
    qint64 delivered = 0;
    qint64 presented = 0;
    qint64 clicked = 0;
    qint64 opened = 0;
    qint64 read = 0;
    qint64 dismissed = 0;
    QMap<QString, qint64> dismissalOutcomes;
    QMap<QString, qint64> actions;

    QJsonObject toJson() const;
    static AnalyticsMessage decode(const JsonReader& reader);
    friend bool operator==(const AnalyticsMessage&, const AnalyticsMessage&) = default;
};

// Encoded only: the program never reads a whole weekly report back.
struct AnalyticsWeeklyReport {
    qint64 schemaVersion = 3;
    QString product = QStringLiteral("lumivex");
    QString kind = QStringLiteral("weekly");
    QString reportID;
    Date preparedAt;
    qint64 periodDays = 7;
    AnalyticsEnvironment environment;
    AnalyticsBreaks breaks;
    std::vector<AnalyticsMessage> messages;
    std::vector<AnalyticsPerformanceDay> performance;

    QJsonObject toJson() const;
};

struct AnalyticsSurvey {
    QString messageID;
    qint64 messageRevision = 1;
    QString actionID;
    QString value;

    QJsonObject toJson() const;
    static AnalyticsSurvey decode(const JsonReader& reader);
    friend bool operator==(const AnalyticsSurvey&, const AnalyticsSurvey&) = default;
};

struct AnalyticsSurveyReport {
    qint64 schemaVersion = 1;
    QString product = QStringLiteral("lumivex");
    QString kind = QStringLiteral("survey");
    QString reportID;
    Date preparedAt;
    AnalyticsSurvey survey;

    QJsonObject toJson() const;
    static AnalyticsSurveyReport decode(const JsonReader& reader);
    friend bool operator==(const AnalyticsSurveyReport&, const AnalyticsSurveyReport&) = default;
};

// Where a survey answer goes: the maker's site, or the local test server in the messages testing mode.
enum class AnalyticsSurveyDestination { production, localMAMP };

struct AnalyticsPendingSurvey {
    AnalyticsSurveyReport report;
    AnalyticsSurveyDestination destination = AnalyticsSurveyDestination::production;

    QJsonObject toJson() const;
    static AnalyticsPendingSurvey decode(const JsonReader& reader);
    friend bool operator==(const AnalyticsPendingSurvey&, const AnalyticsPendingSurvey&) = default;
};

// The server's answer with a success status.
struct AnalyticsResponse {
    bool accepted = false;
    std::optional<bool> discarded;

    bool isTaken() const { return accepted || discarded.value_or(false); }
    static AnalyticsResponse decode(const JsonReader& reader);
};

// The server's answer with an error status.
struct AnalyticsErrorResponse {
    QString error;
    static AnalyticsErrorResponse decode(const JsonReader& reader);
};

// The one error of the submission path: the server refused with a status (and maybe a code).
struct AnalyticsSubmissionError {
    int status = 0;
    std::optional<QString> code;

    // "Analytics server returned HTTP 500." or "… HTTP 400 (code)."
    QString localizedDescription() const;
};

}  // namespace lumivex
