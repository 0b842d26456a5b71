/*
 * Connects the user's consent to the report source, the diagnostic queue and the performance
 * store. syncConsent stops what is running, raises the generation and passes the new state through
 * both stores before subscribe starts the source and the repeating upload. Callbacks carry the
 * generation they were made for, so late ones are ignored. The object must be owned by a
 * shared_ptr, because they hold it through weak_from_this.
 */
#include "analytics/DiagnosticsManager.h"

namespace lumivex {

DiagnosticsManager::DiagnosticsManager(Services services)
    : services_(std::move(services)), nextUpload_(services_.clock, services_.timers) {
    if (services_.workspace)
        wakeSubscription_ = services_.workspace->observe([this](const Workspace::Event& event) {
            if (event.kind == Workspace::EventKind::didWake) checkDeadline();
        });
}

bool DiagnosticsManager::current(qint64 generation) const {
    // Consent is read afresh as well, so a report is refused as soon as sharing is off, even
    // before syncConsent runs. A missing callback counts as no consent.
    return generation == generation_ && services_.shareAnalytics && services_.shareAnalytics();
}

void DiagnosticsManager::syncConsent() {
    if (services_.source) services_.source->stop();
    nextUpload_.cancel();
    const qint64 generation = ++generation_;
    const bool enabled = services_.shareAnalytics && services_.shareAnalytics();
    UserDefaults& defaults = *services_.defaults;
    // The start time moves only when the stored choice is absent or differs. With consent given at
    // 1000 and a restart at 5000, it stays 1000 and a report begun at 2000 still counts.
    if (!defaults.objectForKey(diagnosticsConsentEnabledKey).isValid() || defaults.boolForKey(diagnosticsConsentEnabledKey) != enabled) {
        defaults.setBool(enabled, diagnosticsConsentEnabledKey);
        defaults.setObject(services_.clock->now().timeIntervalSince1970(), diagnosticsConsentSinceKey);
    }
    const double since = defaults.objectForKey(diagnosticsConsentSinceKey).toDouble();
    const std::weak_ptr<DiagnosticsManager> weak = weak_from_this();
    // Both stores must know the generation before the source starts; the queue drops reports of a
    // generation it has not been given.
    services_.queue->setEnabled(enabled, generation, [weak, enabled, generation, since] {
        const auto self = weak.lock();
        if (!self) return;
        self->services_.performance->setEnabled(enabled, generation, [weak, enabled, generation, since] {
            if (const auto self = weak.lock()) self->subscribe(enabled, generation, since);
        });
    });
}

void DiagnosticsManager::subscribe(bool enabled, qint64 generation, double since) {
    // After two quick calls of syncConsent, the chain of the first one ends here.
    if (!enabled || generation != generation_ || !services_.source || !services_.source->isAvailable()) return;
    uploadNow(generation);
    const std::weak_ptr<DiagnosticsManager> weak = weak_from_this();
    const QString edition = services_.edition;
    // Reports starting exactly at the consent time are kept. The upload is the completion of
    // enqueue, so it sees the new file.
    services_.source->start(
        [weak, generation, since, edition](const DiagnosticReport& report) {
            const auto self = weak.lock();
            if (!self || !self->current(generation)) return;
            // A report from before the consent was given stays here.
            if (since > report.start.timeIntervalSince1970()) return;
            self->services_.queue->enqueue(report, edition, generation,
                                           [queue = self->services_.queue, generation] { queue->upload(generation); });
        },
        [weak, generation, since, edition](const MetricReport& report) {
            const auto self = weak.lock();
            if (!self || !self->current(generation)) return;
            if (since > report.start.timeIntervalSince1970()) return;
            self->services_.performance->recordDays(
                PerformanceAnalyticsStore::performanceDays(report, edition, *self->services_.uuids), generation);
        });
}

void DiagnosticsManager::uploadNow(qint64 generation) {
    services_.queue->upload(generation);
    // The wait starts again with each upload and reads generation_ when it fires.
    nextUpload_.start(uploadInterval, [this] { uploadNow(generation_); });
}

void DiagnosticsManager::checkDeadline() { nextUpload_.check(); }

}  // namespace lumivex
