#pragma once

#include "platform/HealthStore.h"

#include <QString>

namespace lumivex {

// Mindful sessions as an append-only JSON-lines file: one object per line,
// {"endDate":..., "startDate":..., "type":"mindfulSession", "value":0}, dates in ISO-8601 UTC.
// Earlier lines are never rewritten. Writing is always authorized: the file is the user's own.
class JsonLinesHealthStore final : public HealthStore {
public:
    // Normally "<group folder>/Library/MindfulSessions.jsonl"; the folder is made when needed.
    explicit JsonLinesHealthStore(QString filePath);

    static inline const QString fileName = QStringLiteral("MindfulSessions.jsonl");

    bool isHealthDataAvailable() const override { return true; }
    bool supportsMindfulSessions() const override { return true; }
    void requestAuthorization(Completion completion) override { completion(true, std::nullopt); }
    AuthorizationStatus authorizationStatus() const override { return AuthorizationStatus::sharingAuthorized; }
    // Completes before returning.
    void saveMindfulSession(Date start, Date end, Completion completion) override;

private:
    QString filePath_;
};

}  // namespace lumivex
