/*
 * Stores diagnostic reports as JSON files and posts them one after another. Public calls hop onto
 * the serial queue, where the consent state, the generation and the running pass are read and
 * changed without locks. A pass alternates between step, which posts one file through the main
 * queue, and answered, which decides on that file back on the serial queue, until the files run
 * out or endPass is reached early. setEnabled has to bring in a generation before enqueue or
 * upload will act for it.
 */
#include "analytics/DiagnosticQueue.h"

#include "analytics/AnalyticsEncoder.h"
#include "analytics/PrivateFolder.h"
#include "platform/AtomicFile.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/StoreFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <algorithm>

namespace lumivex {

namespace {

const QString diagnosticsPath = QStringLiteral("/diagnostics/");

void logQueueFailure() { log::line(QStringLiteral("Unable to queue diagnostic report")); }

// With these answers the server refuses the content itself, so sending the same bytes again would
// not help and the file is deleted. Others, such as 429 or 503, leave it for a later pass.
bool isFinalRefusal(int status) { return status == 400 || status == 413 || status == 415 || status == 422; }

}  // namespace

// State of one upload, shared by the blocks that carry it between the queues. The file list is a
// snapshot: a report queued during the pass waits for the next one. next is the index of the file
// to try after the current one.
struct DiagnosticQueue::Pass {
    qint64 generation = 0;
    QList<QFileInfo> files;
    int next = 0;
    Work done;
};

DiagnosticQueue::DiagnosticQueue(Services services) : services_(std::move(services)) {}

void DiagnosticQueue::finish(Work done) {
    if (done) services_.mainQueue->async(std::move(done));
}

QString DiagnosticQueue::fileFor(const QString& reportID) const {
    return services_.directory + QLatin1Char('/') + reportID + QStringLiteral(".json");
}

void DiagnosticQueue::setEnabled(bool enabled, qint64 generation, Work done) {
    services_.queue->async([self = shared_from_this(), enabled, generation, done = std::move(done)]() mutable {
        // An equal generation is accepted, an older one is not: at generation 3 a late call with 2
        // changes nothing. Its completion still runs, so a caller waiting on it can go on.
        if (generation >= self->generation_) {
            self->generation_ = generation;
            self->enabled_ = enabled;
            // Nothing reads or writes the folder before it is first enabled.
            if (enabled && !self->opened_) {
                StoreFolder::openRecords(self->services_.directory, QStringLiteral(".json"));
                self->opened_ = true;
            }
            if (!enabled) {
                // The request is cancelled on the main queue because the client belongs to the
                // main thread. The exchange clears request_ at the same time, so it is not
                // cancelled twice.
                if (auto request = std::exchange(self->request_, nullptr))
                    self->services_.mainQueue->async([request] { request->cancel(); });
                QDir(self->services_.directory).removeRecursively();
            }
        }
        self->finish(std::move(done));
    });
}

void DiagnosticQueue::enqueue(DiagnosticReport report, QString edition, qint64 generation, Work done) {
    services_.queue->async([self = shared_from_this(), report = std::move(report), edition = std::move(edition), generation,
                            done = std::move(done)]() mutable {
        // Runs the completion on every way out below, including the early returns for refused,
        // duplicate and failed reports.
        const auto end = qScopeGuard([&] { self->finish(std::move(done)); });
        if (!self->enabled_ || generation != self->generation_) return;
        const auto made = makeAppDiagnostic(report, edition);
        if (std::holds_alternative<std::monostate>(made)) return;
        if (std::holds_alternative<QString>(made)) return logQueueFailure();
        const AppDiagnostic& record = std::get<AppDiagnostic>(made);
        const std::optional<QByteArray> data = makeAnalyticsEncoder().encode(record.toJson());
        if (!data) return logQueueFailure();
        if (data->size() > sizeLimit) return;
        const QString path = self->fileFor(record.reportID);
        // The name is a hash of the content, so an existing file holds this same report. Leaving
        // it alone also keeps its modification time, and with it its place in the order.
        if (QFileInfo::exists(path)) return;
        if (makePrivateFolder(self->services_.directory)) return logQueueFailure();
        if (AtomicFile::write(path, *data)) return logQueueFailure();
        const QList<QFileInfo> files = self->queuedFiles();
        // The list is newest first, so the files beyond the limit are the oldest: with 21 files,
        // index 20 is removed.
        for (qsizetype i = fileLimit; i < files.size(); ++i) QFile::remove(files[i].absoluteFilePath());
    });
}

QList<QFileInfo> DiagnosticQueue::queuedFiles() const {
    QList<QFileInfo> files;
    for (const QFileInfo& info : QDir(services_.directory).entryInfoList(QDir::Files | QDir::Hidden))
        if (info.suffix() == QLatin1String("json")) files << info;
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime left = a.lastModified();
        const QDateTime right = b.lastModified();
        // Files without a valid time sort last, which makes them the first to be pruned and the
        // last to be sent.
        if (left.isValid() != right.isValid()) return left.isValid();
        return left > right;
    });
    return files;
}

void DiagnosticQueue::upload(qint64 generation, Work done) {
    services_.queue->async([self = shared_from_this(), generation, done = std::move(done)]() mutable {
        // Only one pass runs at a time. A call made during a pass does not wait for it; its
        // completion is queued at once.
        if (!self->enabled_ || generation != self->generation_ || self->uploading_) return self->finish(std::move(done));
        self->uploading_ = true;
        auto pass = std::make_shared<Pass>();
        pass->generation = generation;
        pass->files = self->queuedFiles();
        pass->done = std::move(done);
        self->step(pass);
    });
}

void DiagnosticQueue::endPass(const std::shared_ptr<Pass>& pass) {
    // Cleared before the completion is queued, so an upload started from there is not turned away.
    uploading_ = false;
    finish(std::move(pass->done));
}

// Deletes unusable files in the loop and returns after handing over the first usable one.
// uploading_ stays true across that gap, and answered calls back in for the next file.
void DiagnosticQueue::step(const std::shared_ptr<Pass>& pass) {
    while (pass->next < pass->files.size()) {
        // Checked again for each file, since consent can change while a request is under way.
        if (!enabled_ || generation_ != pass->generation) return endPass(pass);
        const QString path = pass->files[pass->next++].absoluteFilePath();
        QString error;
        const std::optional<QByteArray> bytes = Files::readAll(path, &error);
        std::optional<AppDiagnostic> record;
        if (bytes) {
            try {
                const QJsonValue value = parseAnalyticsJSON(*bytes);
                if (value.isObject()) record = AppDiagnostic::decode(JsonReader(value.toObject()));
            } catch (const DecodingError&) {
            }
        }
        const double now = services_.clock->now().timeIntervalSince1970();
        // The test for a missing record must come first, as the others read through record and
        // bytes; a record exists only if bytes does. A file that could not be read or decoded is
        // therefore deleted too. The age limit of 2592000 seconds is 30 days, counted from the end
        // of the report.
        if (!record || record->schemaVersion != 1 || record->product != QLatin1String("lumivex") ||
            bytes->size() > sizeLimit || record->endedAt < now - ageLimit) {
            QFile::remove(path);
            continue;
        }
        HttpsClient::Request request;
        request.url = services_.site.url(diagnosticsPath, false);
        request.maximumBytes = 1 << 20;
        request.timeoutMilliseconds = requestTimeoutMilliseconds;
        request.headers = {{"Content-Type", "application/json"}};
        auto cancellation = std::make_shared<HttpsClient::Cancellation>();
        // Set before the post is handed over, so setEnabled can cancel the request from that
        // moment on.
        request_ = cancellation;
        const std::weak_ptr<DiagnosticQueue> weak = weak_from_this();
        // The blocks hold the queue weakly, so a slow request does not keep it alive; if it is
        // gone, the answer is dropped. The body is copied because bytes ends with this call.
        services_.mainQueue->async([weak, client = services_.client, request, body = *bytes, cancellation, pass,
                                    reportID = record->reportID, path] {
            client->post(request, body, cancellation, [weak, pass, reportID, path](const HttpsClient::Response& response) {
                const auto self = weak.lock();
                if (!self) return;
                self->services_.queue->async([self, pass, reportID, path, response] { self->answered(pass, reportID, path, response); });
            });
        });
        return;
    }
    endPass(pass);
}

void DiagnosticQueue::answered(const std::shared_ptr<Pass>& pass, const QString& reportID, const QString& path,
                               const HttpsClient::Response& response) {
    if (response.failure != HttpsClient::Failure::none) return endPass(pass);
    request_ = nullptr;
    // Consent may have changed while the answer was on its way, so the state is compared with the
    // pass once more before the file is touched.
    if (!enabled_ || generation_ != pass->generation || !response.isHttp || response.overLimit) return endPass(pass);
    if (response.status == 200) {
        QJsonValue value;
        try {
            value = parseAnalyticsJSON(response.body);
        } catch (const DecodingError&) {
            return endPass(pass);
        }
        const QJsonObject answer = value.toObject();
        // Status 200 alone does not prove delivery. The file goes only when the answer says
        // accepted and repeats this reportID; otherwise it stays and the pass ends.
        if (answer.value(QStringLiteral("accepted")).toBool() && answer.value(QStringLiteral("reportID")).isString() &&
            answer.value(QStringLiteral("reportID")).toString() == reportID) {
            QFile::remove(path);
            return step(pass);
        }
        return endPass(pass);
    }
    if (isFinalRefusal(response.status)) {
        QFile::remove(path);
        return step(pass);
    }
    endPass(pass);
}

}  // namespace lumivex
