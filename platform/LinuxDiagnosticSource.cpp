/*
 * Gathers diagnostics about this program from inside it: a crash left by an earlier run, hangs of
 * the main loop, and CPU time and bytes written. start() keeps the handlers in shared pointers,
 * queues any crash report, sets up hang detection and begins periodic checks of the counters. The
 * totals live in a JSON file, so a period can span several runs. Crash and hang reports are queued
 * with weak pointers to the handler, so those still waiting when stop() lets go of it are dropped;
 * counter reports call their handlers directly.
 */
#include "platform/LinuxDiagnosticSource.h"

#include "platform/AtomicFile.h"
#include "platform/CrashMarker.h"
#include "platform/Files.h"
#include "platform/StoreFolder.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QMetaObject>
#include <QThread>

#include <chrono>

#include <sys/resource.h>

namespace lumivex {

// Measures each stretch of work of the main loop: a stretch starts with the first event the loop
// delivers after it was ready to wait, and ends when it is ready to wait again. A stretch longer than
// the limit is a hang, reported as it ends. This costs a clock reading at each end of a stretch and
// never wakes anything: a watchdog that pings the loop would wake the machine while it rests.
// (The dispatcher's awake() cannot mark the start: with the GLib loop, timers and sockets are handled
// after aboutToBlock() without an awake() between.)
class LinuxDiagnosticSource::HangMonitor final : public QObject {
public:
    using SteadyClock = std::chrono::steady_clock;

    HangMonitor(double limit, DiagnosticReport::Environment environment,
                std::shared_ptr<std::function<void(const DiagnosticReport&)>> deliver)
        : limit_(limit), environment_(std::move(environment)), deliver_(std::move(deliver)) {
        // Filters of the application object see every event of the main thread, and only those.
        QCoreApplication::instance()->installEventFilter(this);
        // Without a dispatcher no stretch would ever end and no hang be reported. The direct
        // connection reads the clock at the moment the loop is ready to wait, not in a later turn.
        if (auto* dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread()))
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &HangMonitor::aboutToWait,
                    Qt::DirectConnection);
    }

    // Only the first event of a stretch reads the clock; later ones cost a test of busy_.
    // Returning false lets every event go on to its receiver.
    bool eventFilter(QObject*, QEvent*) override {
        if (!busy_) {
            busy_ = true;
            busySince_ = SteadyClock::now();
        }
        return false;
    }

private:
    void aboutToWait() {
        // The loop can get ready to wait again without having delivered an event; there is then no
        // stretch to measure.
        if (!busy_) return;
        busy_ = false;
        const double length = std::chrono::duration<double>(SteadyClock::now() - busySince_).count();
        if (length <= limit_) return;
        DiagnosticReport report;
        report.kind = DiagnosticReport::Kind::hang;
        report.environment = environment_;
        // The length comes from the steady clock, which a change of the system time does not
        // disturb; the wall clock only places it. With a limit of 2, a stretch of 3.5 seconds
        // ending at 1000.0 is reported as 996.5 to 1000.0.
        const double end = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        report.start = Date::fromTimeIntervalSince1970(end - length);
        report.end = Date::fromTimeIntervalSince1970(end);
        report.hangSeconds = length;
        // Handed over from the loop, not from inside its dispatcher.
        QMetaObject::invokeMethod(
            this,
            [deliver = std::weak_ptr(deliver_), report] {
                // The locked pointer keeps the handler alive while it runs, even if it stops the
                // source.
                if (const auto handler = deliver.lock(); handler && *handler) (*handler)(report);
            },
            Qt::QueuedConnection);
    }

    const double limit_;
    const DiagnosticReport::Environment environment_;
    // A second owner of the handler beside the source: the weak pointers expire only when both
    // have let go.
    const std::shared_ptr<std::function<void(const DiagnosticReport&)>> deliver_;
    bool busy_ = false;
    // Meaningful only while busy_ is true.
    SteadyClock::time_point busySince_;
};

namespace {

// CPU seconds and logical bytes written by this process so far.
std::pair<double, double> processCounters() {
    // User and system time together: 2.5 s and 1.25 s give 3.75. Either counter stays zero when it
    // cannot be read.
    struct rusage usage {};
    double cpu = 0;
    if (::getrusage(RUSAGE_SELF, &usage) == 0)
        cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // The kernel's wchar counts bytes handed to write calls, whether or not they reached a disk.
    double written = 0;
    QFile io(QStringLiteral("/proc/self/io"));
    if (io.open(QIODevice::ReadOnly))
        for (const QByteArray& line : io.readAll().split('\n'))
            if (line.startsWith("wchar:")) written = line.mid(6).trimmed().toDouble();
    return {cpu, written};
}

}  // namespace

// The readings at the last check, so that the next one adds only the growth since. The timer lives
// here too, so dropping this object ends the checks.
struct LinuxDiagnosticSource::Metrics {
    double lastCpu = 0;
    double lastWritten = 0;
    QTimer timer;
};

LinuxDiagnosticSource::LinuxDiagnosticSource(Options options) : options_(std::move(options)) {}

QString LinuxDiagnosticSource::metricsPath() const { return options_.folder + QStringLiteral("/metrics.json"); }

// One round: loads the period's totals, adds this run's growth, reports what is due and saves the
// result. With `deliver` false nothing is reported and no flag is set, so whatever is due waits
// for the next delivering check. Needs counters_ to exist.
void LinuxDiagnosticSource::checkMetrics(bool deliver) {
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    QJsonObject state;
    QString error;
    // A missing or damaged file gives an empty object, and the defaults below then begin a new
    // period now with zero totals.
    if (const auto bytes = Files::readAll(metricsPath(), &error)) state = QJsonDocument::fromJson(*bytes).object();
    double periodStart = state.value(QStringLiteral("periodStart")).toDouble(now);
    double cpu = state.value(QStringLiteral("cpuSeconds")).toDouble();
    double written = state.value(QStringLiteral("writtenBytes")).toDouble();
    bool cpuReported = state.value(QStringLiteral("cpuReported")).toBool();
    bool diskReported = state.value(QStringLiteral("diskReported")).toBool();
    if (periodStart > now) periodStart = now;  // a clock set back

    const auto [runCpu, runWritten] = processCounters();
    // With 100 s in the file, 40 s at the last check and 46.5 s now, the total becomes 106.5 s.
    cpu += std::max(0.0, runCpu - counters_->lastCpu);
    written += std::max(0.0, runWritten - counters_->lastWritten);
    counters_->lastCpu = runCpu;
    counters_->lastWritten = runWritten;

    const DiagnosticReport::Environment& environment = options_.environment;
    // The handler runs in the middle of the check, before the new state is saved.
    const auto deliverDiagnostic = [this](DiagnosticReport report) {
        if (diagnostics_ && *diagnostics_) (*diagnostics_)(report);
    };
    // At most one report per period: the flag is saved with the totals, so a restart within the
    // period does not repeat it.
    if (deliver && cpu > cpuReportSeconds && !cpuReported) {
        DiagnosticReport report;
        report.kind = DiagnosticReport::Kind::cpuException;
        report.start = Date::fromTimeIntervalSince1970(periodStart);
        report.end = Date::fromTimeIntervalSince1970(now);
        report.environment = environment;
        report.totalCPUSeconds = cpu;
        report.totalSampledSeconds = now - periodStart;
        cpuReported = true;
        deliverDiagnostic(report);
    }
    // Has a flag of its own, so a CPU report does not hold back a disk report.
    if (deliver && written > diskReportBytes && !diskReported) {
        DiagnosticReport report;
        report.kind = DiagnosticReport::Kind::diskWriteException;
        report.start = Date::fromTimeIntervalSince1970(periodStart);
        report.end = Date::fromTimeIntervalSince1970(now);
        report.environment = environment;
        report.totalBytesWritten = written;
        diskReported = true;
        deliverDiagnostic(report);
    }
    // The next period starts now, not at the old start plus one period: after a long time switched
    // off, one report covers the whole gap instead of several empty ones following.
    if (deliver && now - periodStart >= metricPeriodSeconds) {
        MetricReport report;
        report.start = Date::fromTimeIntervalSince1970(periodStart);
        report.end = Date::fromTimeIntervalSince1970(now);
        report.environment = MetricReport::Environment{false, environment.applicationVersion,
                                                       environment.applicationBuildVersion, environment.osVersion,
                                                       environment.platformArchitecture};
        report.fullDayEntry = std::vector<MetricReport::Result>{{MetricReport::Result::Kind::cpuTime, cpu},
                                                                {MetricReport::Result::Kind::logicalDiskWrites, written}};
        if (metrics_ && *metrics_) (*metrics_)(report);
        periodStart = now;
        // Only the period's totals go back to zero. The last readings in counters_ stay, or the
        // next check would count this run's use again.
        cpu = written = 0;
        cpuReported = diskReported = false;
    }
    const QJsonObject next{{QStringLiteral("periodStart"), periodStart},
                           {QStringLiteral("cpuSeconds"), cpu},
                           {QStringLiteral("writtenBytes"), written},
                           {QStringLiteral("cpuReported"), cpuReported},
                           {QStringLiteral("diskReported"), diskReported}};
    (void)AtomicFile::write(metricsPath(), QJsonDocument(next).toJson(QJsonDocument::Compact));
}

LinuxDiagnosticSource::~LinuxDiagnosticSource() { stop(); }

QString LinuxDiagnosticSource::markerPath() const { return options_.folder + QStringLiteral("/crash.marker"); }

// Uses the same path that start() reads, which is how a crash in one run is found by the next.
bool LinuxDiagnosticSource::installCrashHandler() { return CrashMarker::install(markerPath()); }

void LinuxDiagnosticSource::start(std::function<void(const DiagnosticReport&)> diagnostics,
                                  std::function<void(const MetricReport&)> metrics) {
    // Starting again first saves the running totals and lets go of the earlier handlers.
    stop();
    diagnostics_ = std::make_shared<std::function<void(const DiagnosticReport&)>>(std::move(diagnostics));
    metrics_ = std::make_shared<std::function<void(const MetricReport&)>>(std::move(metrics));
    // A crash of an earlier run: reported once, then gone.
    if (auto crash = CrashMarker::read(markerPath(), options_.home, options_.environment)) {
        // Removed before the report is even queued, so the next run does not report the same crash
        // again.
        QFile::remove(markerPath());
        // Queued, so the handler is not called until start() has returned to the event loop.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [deliver = std::weak_ptr(diagnostics_), report = *crash] {
                if (const auto handler = deliver.lock(); handler && *handler) (*handler)(report);
            },
            Qt::QueuedConnection);
    }
    // The loop of the main thread only; a source started elsewhere reports no hangs.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        hangs_ = std::make_unique<HangMonitor>(options_.hangLimit, options_.environment, diagnostics_);
    // Must come before the first check, which reads it. That check runs at once, so a period that
    // ran out while the program was off is reported from within start().
    counters_ = std::make_unique<Metrics>();
    StoreFolder::openFile(metricsPath());
    checkMetrics(true);
    counters_->timer.setInterval(metricCheckMilliseconds);
    QObject::connect(&counters_->timer, &QTimer::timeout, &counters_->timer, [this] { checkMetrics(true); });
    counters_->timer.start();
}

void LinuxDiagnosticSource::stop() {
    // Saves the growth since the last timer tick while the counters still exist. Calling stop()
    // again finds no counters and changes nothing.
    if (counters_) checkMetrics(false);
    counters_.reset();
    hangs_.reset();
    diagnostics_.reset();
    metrics_.reset();
}

}  // namespace lumivex
