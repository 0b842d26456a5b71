#include "platform/LinuxDiagnosticSource.h"

#include "platform/CrashMarker.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace lumivex {

// Pings the main loop from its own thread; the loop's answer tells how long it was away.
struct LinuxDiagnosticSource::Watchdog {
    using SteadyClock = std::chrono::steady_clock;

    Watchdog(double limit, DiagnosticReport::Environment environment,
             std::shared_ptr<std::function<void(const DiagnosticReport&)>> deliver)
        : limit_(limit), environment_(std::move(environment)), deliver_(std::move(deliver)) {
        thread_ = std::thread([this] { run(); });
    }
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void run() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (!outstanding_->load()) {
                outstanding_->store(true);
                const auto sentAt = SteadyClock::now();
                const double sentWall = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [outstanding = outstanding_, sentAt, sentWall, limit = limit_, environment = environment_,
                     deliver = std::weak_ptr(deliver_)] {
                        outstanding->store(false);
                        const double waited = std::chrono::duration<double>(SteadyClock::now() - sentAt).count();
                        if (waited <= limit) return;
                        const auto handler = deliver.lock();
                        if (!handler || !*handler) return;
                        DiagnosticReport report;
                        report.kind = DiagnosticReport::Kind::hang;
                        report.environment = environment;
                        report.start = Date::fromTimeIntervalSince1970(sentWall);
                        report.end = Date::fromTimeIntervalSince1970(sentWall + waited);
                        report.hangSeconds = waited;
                        (*handler)(report);
                    },
                    Qt::QueuedConnection);
            }
            wake_.wait_for(lock, std::chrono::milliseconds(100));
        }
    }

    const double limit_;
    const DiagnosticReport::Environment environment_;
    const std::shared_ptr<std::function<void(const DiagnosticReport&)>> deliver_;
    std::shared_ptr<std::atomic<bool>> outstanding_ = std::make_shared<std::atomic<bool>>(false);
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

LinuxDiagnosticSource::LinuxDiagnosticSource(Options options) : options_(std::move(options)) {}

LinuxDiagnosticSource::~LinuxDiagnosticSource() { stop(); }

QString LinuxDiagnosticSource::markerPath() const { return options_.folder + QStringLiteral("/crash.marker"); }

bool LinuxDiagnosticSource::installCrashHandler() { return CrashMarker::install(markerPath()); }

void LinuxDiagnosticSource::start(std::function<void(const DiagnosticReport&)> diagnostics,
                                  std::function<void(const MetricReport&)> metrics) {
    (void)metrics;
    stop();
    diagnostics_ = std::make_shared<std::function<void(const DiagnosticReport&)>>(std::move(diagnostics));
    // A crash of an earlier run: reported once, then gone.
    if (auto crash = CrashMarker::read(markerPath(), options_.home, options_.environment)) {
        QFile::remove(markerPath());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [deliver = std::weak_ptr(diagnostics_), report = *crash] {
                if (const auto handler = deliver.lock(); handler && *handler) (*handler)(report);
            },
            Qt::QueuedConnection);
    }
    if (QCoreApplication::instance())
        watchdog_ = std::make_unique<Watchdog>(options_.hangLimit, options_.environment, diagnostics_);
}

void LinuxDiagnosticSource::stop() {
    watchdog_.reset();
    diagnostics_.reset();
}

}  // namespace lumivex
