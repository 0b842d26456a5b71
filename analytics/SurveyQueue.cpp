/*
 * Keeps unsent survey answers as a JSON array in the user defaults. Appending and removing both
 * load the stored list, change it and write it back whole, so they work on what is stored at that
 * moment and must not overlap.
 */
#include "analytics/SurveyQueue.h"

#include "analytics/AnalyticsEncoder.h"

#include <QJsonArray>

#include <algorithm>

namespace lumivex {

namespace {

// All or nothing: one entry that is not an object or does not decode rejects the array for this
// form. An empty array gives an empty list, not a failure.
template <typename Decode>
std::optional<PendingSurveyList> decodeQueue(const QJsonArray& array, Decode decode) {
    try {
        PendingSurveyList list;
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (!array[i].isObject()) return std::nullopt;
            list.push_back(decode(JsonReader(array[i].toObject(), QStringLiteral("[%1]").arg(i))));
        }
        return list;
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

}  // namespace

PendingSurveyList loadPendingSurveys(const UserDefaults& defaults) {
    const std::optional<QByteArray> data = defaults.dataForKey(pendingSurveysKey);
    if (!data) return {};
    QJsonArray array;
    try {
        const QJsonValue value = parseAnalyticsJSON(*data);
        if (!value.isArray()) return {};
        array = value.toArray();
    } catch (const DecodingError&) {
        return {};
    }
    if (auto list = decodeQueue(array, [](const JsonReader& reader) { return AnalyticsPendingSurvey::decode(reader); }))
        return *list;
    // Tried only after the current form failed. Bare reports carry no destination, so each gets
    // production.
    if (auto list = decodeQueue(array, [](const JsonReader& reader) {
            return AnalyticsPendingSurvey{AnalyticsSurveyReport::decode(reader), AnalyticsSurveyDestination::production};
        }))
        return *list;
    return {};
}

void savePendingSurveys(UserDefaults& defaults, const PendingSurveyList& list) {
    if (list.empty()) {
        defaults.setObject(QVariant(), pendingSurveysKey);
        return;
    }
    QJsonArray array;
    for (const AnalyticsPendingSurvey& entry : list) array.append(entry.toJson());
    // If the encoding fails, the former value stays stored.
    if (const std::optional<QByteArray> data = makeAnalyticsEncoder().encode(array))
        defaults.setObject(*data, pendingSurveysKey);
}

void appendPendingSurvey(UserDefaults& defaults, AnalyticsPendingSurvey entry) {
    PendingSurveyList list = loadPendingSurveys(defaults);
    list.push_back(std::move(entry));
    // Drops from the front, where the oldest are: with 101 entries, end minus 100 is the second
    // one, so one goes.
    if (list.size() > std::size_t(pendingSurveyLimit)) list.erase(list.begin(), list.end() - pendingSurveyLimit);
    savePendingSurveys(defaults, list);
}

void removePendingSurvey(UserDefaults& defaults, const QString& reportID) {
    PendingSurveyList list = loadPendingSurveys(defaults);
    const auto end = std::remove_if(list.begin(), list.end(), [&reportID](const AnalyticsPendingSurvey& entry) {
        return entry.report.reportID == reportID;
    });
    // Without a match nothing is written, so a stored value that did not decode also stays
    // untouched.
    if (end == list.end()) return;
    list.erase(end, list.end());
    savePendingSurveys(defaults, list);
}

}  // namespace lumivex
