/*
 * Turns metric reports into CPU and disk records and holds them in a map that is mirrored to one
 * JSON file. Jobs on the serial queue own the map and the flags, so no lock is needed, and results
 * go back through the main queue. Records are accepted once consent has been enabled for their
 * generation; they are then listed as pending, and flagged as delivered after they were sent.
 * Flagged records stay until pruning so that the same day is not taken twice. Withdrawing consent
 * drops both the map and the folder.
 */
#include "analytics/PerformanceAnalyticsStore.h"

#include "analytics/AnalyticsEncoder.h"
#include "analytics/PrivateFolder.h"
#include "core/DigestHelpers.h"
#include "core/Interval.h"
#include "platform/AtomicFile.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/StoreFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace lumivex {

namespace {

const QString queueFileName = QStringLiteral("queue.json");

// The finite check turns away NaN and infinities; zero and the limit itself are accepted.
bool validFigure(double value, double limit) { return std::isfinite(value) && value >= 0 && value <= limit; }

}  // namespace

PerformanceAnalyticsStore::PerformanceAnalyticsStore(Services services) : services_(std::move(services)) {}

// The record's own id is left out on purpose: performanceDays makes a new one on each call, while
// the same period, environment and kind must give the same key for duplicates to be found.
QString PerformanceAnalyticsStore::storageKey(const AnalyticsPerformanceDay& day) {
    const QStringList parts{shortestDecimalText(day.periodStart.timeIntervalSince1970()),
                            shortestDecimalText(day.periodEnd.timeIntervalSince1970()),
                            day.environment.edition,
                            day.environment.appVersion,
                            day.environment.appBuild,
                            day.environment.osVersion,
                            day.environment.architecture,
                            day.cpuSeconds ? QStringLiteral("cpu") : QStringLiteral("disk")};
    return hexDigestString(QCryptographicHash::hash(parts.join(QLatin1Char('|')).toUtf8(), QCryptographicHash::Sha256));
}

std::vector<AnalyticsPerformanceDay> PerformanceAnalyticsStore::performanceDays(const MetricReport& report,
                                                                                const QString& edition,
                                                                                UuidSource& uuids) {
    // Figures that span several program versions cannot be put down to one environment, so such a
    // report yields nothing.
    if (!report.environment || report.environment->includesMultipleApplicationVersions || !report.fullDayEntry) return {};
    const double duration = report.end.timeIntervalSince(report.start);
    // Written as a negation so that a NaN duration is refused too; the upper bound is two days.
    if (!(duration > 0) || duration > 172800) return {};
    const AnalyticsPerformanceDay::Environment environment{edition, report.environment->latestApplicationVersion,
                                                           report.environment->applicationBuildVersion,
                                                           report.environment->osVersion,
                                                           report.environment->platformArchitecture};
    std::vector<AnalyticsPerformanceDay> days;
    bool cpuTaken = false;
    bool diskTaken = false;
    for (const MetricReport::Result& result : *report.fullDayEntry) {
        // The first valid figure of each kind wins, and an invalid one does not use up the place:
        // CPU values of -1, 30 and 40 give one record with 30.
        const bool cpu = result.kind == MetricReport::Result::Kind::cpuTime && !cpuTaken && validFigure(result.value, 1e9);
        const bool disk =
            result.kind == MetricReport::Result::Kind::logicalDiskWrites && !diskTaken && validFigure(result.value, 1e15);
        if (!cpu && !disk) continue;
        AnalyticsPerformanceDay day;
        day.id = uuids.make().toString(QUuid::WithoutBraces).toUpper();
        day.periodStart = report.start;
        day.periodEnd = report.end;
        day.environment = environment;
        if (cpu) {
            day.cpuSeconds = result.value;
            cpuTaken = true;
        } else {
            day.diskBytes = result.value;
            diskTaken = true;
        }
        days.push_back(std::move(day));
    }
    return days;
}

// Called from jobs on the store's queue; an empty callback is skipped, not posted.
void PerformanceAnalyticsStore::finish(Work done) {
    if (done) services_.mainQueue->async(std::move(done));
}

// An older generation changes nothing, but its completion still runs: after generation 5, a late
// call with 4 is ignored. The same generation may be applied again. The job holds a shared
// pointer, so the store must be owned by one and lives until the job has run.
void PerformanceAnalyticsStore::setEnabled(bool enabled, qint64 generation, Work done) {
    services_.queue->async([self = shared_from_this(), enabled, generation, done = std::move(done)]() mutable {
        if (generation >= self->generation_) {
            self->generation_ = generation;
            self->enabled_ = enabled;
            if (enabled) {
                self->loadIfNeeded();
            } else {
                self->entries_.clear();
                // Marks the empty map as the loaded state, so that a later loadIfNeeded does not
                // read records back from disk.
                self->loaded_ = true;
                QDir(self->services_.directory).removeRecursively();
            }
        }
        self->finish(std::move(done));
    });
}

void PerformanceAnalyticsStore::recordDays(std::vector<AnalyticsPerformanceDay> days, qint64 generation, Work done) {
    services_.queue->async([self = shared_from_this(), days = std::move(days), generation, done = std::move(done)]() mutable {
        // Equality is needed here, unlike in setEnabled: work is dropped whether its generation is
        // older or has not been enabled yet.
        if (self->enabled_ && generation == self->generation_) {
            self->loadIfNeeded();
            const double now = self->services_.clock->now().timeIntervalSinceReferenceDate();
            bool changed = false;
            for (const AnalyticsPerformanceDay& day : days) {
                // Skips days that start before the age limit, which prune would remove at once,
                // and days ending over 24 hours ahead of the clock.
                if (day.periodStart.timeIntervalSinceReferenceDate() < now - ageLimit ||
                    day.periodEnd.timeIntervalSinceReferenceDate() > now + 86400)
                    continue;
                const QString key = storageKey(day);
                // The stored entry wins and keeps its delivered flag, so a day already sent does
                // not become pending again.
                if (self->entries_.contains(key)) continue;
                self->entries_.insert(key, Entry{day, false});
                changed = true;
            }
            // Taken after the inserts, so it shows only what prune removes: with 256 entries and
            // one new, it is 257 before and 256 after.
            const auto before = self->entries_.size();
            self->prune();
            if (changed || before != self->entries_.size()) {
                // A returned text means failure; the new entries still stay in memory.
                if (self->save()) log::line(QStringLiteral("Unable to save performance analytics observations"));
            }
        }
        self->finish(std::move(done));
    });
}

void PerformanceAnalyticsStore::pendingDays(std::function<void(std::vector<AnalyticsPerformanceDay>)> completion) {
    services_.queue->async([self = shared_from_this(), completion = std::move(completion)]() mutable {
        self->loadIfNeeded();
        const auto before = self->entries_.size();
        self->prune();
        if (before != self->entries_.size()) (void)self->save();
        std::vector<AnalyticsPerformanceDay> days;
        for (const Entry& entry : std::as_const(self->entries_))
            if (!entry.delivered) days.push_back(entry.report);
        // The map is ordered by hash, which says nothing about time. The stable sort keeps records
        // with the same start in key order.
        std::stable_sort(days.begin(), days.end(), [](const auto& a, const auto& b) { return a.periodStart < b.periodStart; });
        self->services_.mainQueue->async([completion = std::move(completion), days = std::move(days)] { completion(days); });
    });
}

// Matches the records' ids, not the map keys. The flag is set in memory even if the save then
// fails, and the completion receives that error; when no id matches, nothing is written and no
// error is reported.
void PerformanceAnalyticsStore::markDelivered(QSet<QString> ids, std::function<void(std::optional<QString>)> completion) {
    services_.queue->async([self = shared_from_this(), ids = std::move(ids), completion = std::move(completion)]() mutable {
        self->loadIfNeeded();
        bool changed = false;
        for (Entry& entry : self->entries_) {
            if (!ids.contains(entry.report.id)) continue;
            entry.delivered = true;
            changed = true;
        }
        std::optional<QString> error = changed ? self->save() : std::nullopt;
        self->services_.mainQueue->async([completion = std::move(completion), error] { completion(error); });
    });
}

void PerformanceAnalyticsStore::loadIfNeeded() {
    if (loaded_) return;
    // Set before reading, so a missing or unreadable file counts as an empty store and is not
    // tried again.
    loaded_ = true;
    entries_.clear();
    StoreFolder::open(services_.directory, {queueFileName});
    QString error;
    const std::optional<QByteArray> bytes = Files::readAll(services_.directory + QLatin1Char('/') + queueFileName, &error);
    if (!bytes) return;
    try {
        const QJsonValue value = parseAnalyticsJSON(*bytes);
        if (!value.isObject()) return;
        const JsonReader reader(value.toObject());
        // Filled apart from entries_, so one bad record leaves the store empty and not half
        // loaded.
        QMap<QString, Entry> entries;
        for (auto it = reader.object().begin(); it != reader.object().end(); ++it) {
            const JsonReader entry = reader.object(it.key());
            entries.insert(it.key(), Entry{AnalyticsPerformanceDay::decode(entry.object(QStringLiteral("report")),
                                                                           AnalyticsPerformanceDay::DateForm::referenceSeconds),
                                           entry.boolean(QStringLiteral("delivered"))});
        }
        entries_ = std::move(entries);
    } catch (const DecodingError&) {
    }
}

void PerformanceAnalyticsStore::prune() {
    const double cutOff = services_.clock->now().timeIntervalSinceReferenceDate() - ageLimit;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->report.periodStart.timeIntervalSinceReferenceDate() < cutOff)
            it = entries_.erase(it);
        else
            ++it;
    }
    // The count limit applies after the age limit and includes delivered entries. Of 258 entries,
    // the two with the earliest period ends go.
    if (entries_.size() <= entryLimit) return;
    QList<QPair<Date, QString>> byEnd;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) byEnd.append({it->report.periodEnd, it.key()});
    std::sort(byEnd.begin(), byEnd.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (qsizetype i = entryLimit; i < byEnd.size(); ++i) entries_.remove(byEnd[i].second);
}

std::optional<QString> PerformanceAnalyticsStore::save() {
    // The folder may be gone, since withdrawing consent removes it, so each save makes sure of it
    // first.
    if (auto error = makePrivateFolder(services_.directory)) return error;
    QJsonObject object;
    // The date form must match the one loadIfNeeded decodes with.
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        object.insert(it.key(), QJsonObject{{QStringLiteral("report"),
                                             it->report.toJson(AnalyticsPerformanceDay::DateForm::referenceSeconds)},
                                            {QStringLiteral("delivered"), it->delivered}});
    QString encodingError;
    const std::optional<QByteArray> bytes = makeAnalyticsEncoder().encode(object, &encodingError);
    if (!bytes) return encodingError;
    return AtomicFile::write(services_.directory + QLatin1Char('/') + queueFileName, *bytes);
}

}  // namespace lumivex
