#pragma once

#include "analytics/AnalyticsRecords.h"
#include "platform/UserDefaults.h"

#include <vector>

namespace lumivex {

// The survey answers not yet taken by a server, oldest first, under "AnalyticsPendingSurveys".
inline const QString pendingSurveysKey = QStringLiteral("AnalyticsPendingSurveys");
constexpr int pendingSurveyLimit = 100;

using PendingSurveyList = std::vector<AnalyticsPendingSurvey>;

// Reads the current form, else the older one (bare reports, all for the maker's site); empty when
// neither decodes (the stored value stays until the next save).
PendingSurveyList loadPendingSurveys(const UserDefaults& defaults);
// An empty list removes the key.
void savePendingSurveys(UserDefaults& defaults, const PendingSurveyList& list);
// Appends one entry, keeping the newest pendingSurveyLimit.
void appendPendingSurvey(UserDefaults& defaults, AnalyticsPendingSurvey entry);
// Removes the entry with this report identifier from what is stored now (answers queued meanwhile stay).
void removePendingSurvey(UserDefaults& defaults, const QString& reportID);

}  // namespace lumivex
