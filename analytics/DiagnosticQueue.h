#pragma once

#include "analytics/AppDiagnostic.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/MakerSite.h"
#include "platform/network/HttpsClient.h"

#include <QFileInfo>

#include <memory>

namespace lumivex {

// The diagnostic reports waiting to be sent: one file per report, named by its reportID, in a private
// folder. Its operations run one at a time on its own serial queue (requests go out through the
// main thread's HTTPS client); completions come back on the main queue. A consent state of an
// older generation is never applied, and turning consent off removes the folder.
class DiagnosticQueue : public std::enable_shared_from_this<DiagnosticQueue> {
public:
    struct Services {
        std::shared_ptr<Clock> clock;
        std::shared_ptr<MainQueue> mainQueue;
        std::shared_ptr<SerialQueue> queue;
        // A client without cache or cookies; used on the main thread only.
        std::shared_ptr<HttpsClient> client;
        MakerSite site;
        // "<data home>/Zarvo/Lumivex/Diagnostics"
        QString directory;
    };
    static constexpr int fileLimit = 20;
    static constexpr qint64 sizeLimit = 524288;
    static constexpr double ageLimit = 2592000.0;
    static constexpr int requestTimeoutMilliseconds = 30'000;

    explicit DiagnosticQueue(Services services);

    void setEnabled(bool enabled, qint64 generation, Work done = {});
    void enqueue(DiagnosticReport report, QString edition, qint64 generation, Work done = {});
    // One pass over the queue, newest first, stopping at the first report that may go later.
    void upload(qint64 generation, Work done = {});
    // The queued files, newest first (by modification time). Call on the queue, or in tests.
    QList<QFileInfo> queuedFiles() const;

private:
    struct Pass;
    void step(const std::shared_ptr<Pass>& pass);
    void answered(const std::shared_ptr<Pass>& pass, const QString& reportID, const QString& path,
                  const HttpsClient::Response& response);
    void endPass(const std::shared_ptr<Pass>& pass);
    void finish(Work done);
    QString fileFor(const QString& reportID) const;

    Services services_;
    bool enabled_ = false;
    // Whether the folder was opened (and cleared of what killed saves left).
    bool opened_ = false;
    bool uploading_ = false;
    qint64 generation_ = 0;
    std::shared_ptr<HttpsClient::Cancellation> request_;
};

}  // namespace lumivex
