#pragma once

#include "analytics/AnalyticsRecords.h"
#include "analytics/MessageAnalytics.h"
#include "platform/UserDefaults.h"

#include <QMap>

namespace lumivex {

// The per-message counters since the last weekly report, keyed "<identifier>:<revision>", kept whole
// in the user defaults under "AnalyticsMessageCounters".
inline const QString messageCountersKey = QStringLiteral("AnalyticsMessageCounters");

using MessageCounterMap = QMap<QString, AnalyticsMessage>;

// Empty when there is none or it does not decode (the stored data stays until the next save).
MessageCounterMap loadMessageCounters(const UserDefaults& defaults);
void saveMessageCounters(UserDefaults& defaults, const MessageCounterMap& counters);
// Counts one event; a revision below 1 counts nothing. The caller checks the consent.
void countMessageEvent(UserDefaults& defaults, const AnalyticsMessageEvent& event, const QString& identifier,
                       qint64 revision);

}  // namespace lumivex
