#pragma once

// What the messages engine tells the analytics: what happened to each in-app message, and the
// answers to survey messages.

#include <QString>
#include <QtGlobal>

#include <utility>

namespace lumivex {

struct AnalyticsMessageEvent {
    enum class Kind { delivered, presented, clicked, opened, read, dismissed, action };
    Kind kind = Kind::delivered;
    // dismissed: the outcome's name, empty for none; action: the action's identifier.
    QString payload;

    static AnalyticsMessageEvent of(Kind kind, QString payload = {}) { return {kind, std::move(payload)}; }
    friend bool operator==(const AnalyticsMessageEvent&, const AnalyticsMessageEvent&) = default;
};

class MessageAnalytics {
public:
    virtual ~MessageAnalytics() = default;
    // Counts one event of a message's revision (1 when its publication has none), while the user shares
    // analytics.
    virtual void recordMessageEvent(const AnalyticsMessageEvent& event, const QString& identifier,
                                    qint64 revision) = 0;
    // Queues a survey answer to be sent with the next report attempt.
    virtual void queueSurveyResponse(const QString& messageID, qint64 messageRevision,
                                     const QString& actionID, const QString& value) = 0;
};

}  // namespace lumivex
