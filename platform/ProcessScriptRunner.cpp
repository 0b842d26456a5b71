/*
 * Starts a script as a child process, collects its output and hands one result to a completion.
 * Output passes through take(), while the time limit, the output limit and terminate() all go
 * through stop(), which only kills and notes the reason. The end of the process then reaches the
 * finished handler, which settles the status before errorText() reads it. Both that handler and a
 * failed start end in finish(), which posts the completion to the event loop.
 */
#include "platform/ProcessScriptRunner.h"

#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <optional>

#include <unistd.h>

namespace lumivex {

namespace {

class ProcessScriptTask final : public ScriptTask, public std::enable_shared_from_this<ProcessScriptTask> {
public:
    ProcessScriptTask(const ScriptRun& run, ScriptRunner::Completion completion)
        : run_(run), completion_(std::move(completion)) {}

    void start() {
        // The connections keep the task alive until it has reported.
        auto self = shared_from_this();
        process_.setProgram(run_.program);
        process_.setArguments(run_.arguments);
        if (!run_.workingDirectory.isEmpty()) process_.setWorkingDirectory(run_.workingDirectory);
        if (run_.input.isEmpty()) process_.setStandardInputFile(QProcess::nullDevice());
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        // Its own process group, so stopping it also stops whatever the script started.
        process_.setChildProcessModifier([] { ::setpgid(0, 0); });
        QObject::connect(&process_, &QProcess::readyReadStandardOutput,
                         [this] { take(process_.readAllStandardOutput(), result_.standardOutput); });
        QObject::connect(&process_, &QProcess::readyReadStandardError,
                         [this] { take(process_.readAllStandardError(), result_.standardError); });
        QObject::connect(&process_, &QProcess::errorOccurred, [this, self](QProcess::ProcessError error) {
            // QProcess emits no finished signal after a failed start, so it is reported here.
            // Other errors are left to the finished handler, or a crash would be reported without
            // its exit code and last output.
            if (error != QProcess::FailedToStart) return;
            result_.status = ScriptResult::Status::failedToStart;
            finish(QStringLiteral("Unable to start %1: %2").arg(run_.program, process_.errorString()));
        });
        QObject::connect(&process_, &QProcess::finished, [this, self](int exitCode, QProcess::ExitStatus status) {
            // Bytes still buffered at exit are taken first, so that they count towards the limit
            // and reach the result.
            take(process_.readAllStandardOutput(), result_.standardOutput);
            take(process_.readAllStandardError(), result_.standardError);
            result_.exitCode = exitCode;
            // Our own SIGKILL also shows up as CrashExit, so a noted reason goes before the exit
            // status; otherwise a timeout would read as a crash.
            if (stoppedAs_) {
                result_.status = *stoppedAs_;
            } else {
                result_.status = status == QProcess::CrashExit ? ScriptResult::Status::crashed
                                                               : ScriptResult::Status::finished;
            }
            finish(errorText(exitCode));
        });
        // A negative or non-finite limit counts as 0. The default 60.0 becomes 60000 ms, and the
        // cap of 2.0e9 ms (about 23 days) keeps the cast within int.
        const double limit = std::isfinite(run_.timeLimit) ? std::max(run_.timeLimit, 0.0) : 0.0;
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] { stop(ScriptResult::Status::timedOut); });
        timer_.start(static_cast<int>(std::min(limit * 1000.0, 2.0e9)));
        process_.start();
        if (!run_.input.isEmpty()) {
            process_.write(run_.input);
            process_.closeWriteChannel();
        }
    }

    void terminate() override { stop(ScriptResult::Status::crashed); }
    // Turns false in finish(), shortly before the completion is called.
    bool isRunning() const override { return !done_; }

private:
    void stop(ScriptResult::Status why) {
        if (process_.state() == QProcess::NotRunning) return;
        // The first reason stays: a terminate() that follows a timeout does not change the
        // reported status.
        if (!stoppedAs_) stoppedAs_ = why;
        const qint64 pid = process_.processId();
        // A negative pid addresses the group the child made with setpgid(). A pid of 0 must not
        // get here, since kill(0) would hit our own group.
        if (pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
        // Reaches the child even if it has not made its group yet.
        process_.kill();
    }

    void take(const QByteArray& bytes, QByteArray& into) {
        if (bytes.isEmpty()) return;
        // Each stream has its own room. With a limit of 1000 and 900 bytes kept, a chunk of 300
        // adds 100 and drops 200; a chunk of exactly 100 fits and is no excess.
        const qint64 room = run_.outputLimit - into.size();
        if (bytes.size() <= room) {
            into.append(bytes);
            return;
        }
        if (room > 0) into.append(bytes.left(room));
        result_.outputLimitExceeded = true;
        if (run_.stopAtOutputLimit) stop(ScriptResult::Status::outputLimitExceeded);
    }

    QString errorText(int exitCode) const {
        switch (result_.status) {
        case ScriptResult::Status::timedOut:
            return QStringLiteral("The script did not finish within %1 seconds.").arg(run_.timeLimit);
        case ScriptResult::Status::outputLimitExceeded:
            return QStringLiteral("The script wrote more output than allowed.");
        case ScriptResult::Status::crashed:
            return stoppedAs_ ? QStringLiteral("The script was stopped.") : QStringLiteral("The script ended abnormally.");
        case ScriptResult::Status::failedToStart:
        case ScriptResult::Status::finished:
            break;
        }
        // Reached when the script ended by itself although its output was cut, so even exit status
        // 0 counts as a failure.
        if (result_.outputLimitExceeded) return QStringLiteral("The script wrote more output than allowed.");
        if (exitCode != 0) return QStringLiteral("The script failed with exit status %1.").arg(exitCode);
        return {};
    }

    void finish(const QString& error) {
        if (done_) return;
        done_ = true;
        timer_.stop();
        result_.error = error;
        auto completion = std::move(completion_);
        const ScriptResult result = result_;
        // Reported from the event loop: never inside run(), and after QProcess has finished its signal.
        auto self = shared_from_this();
        QTimer::singleShot(0, [self, completion, result] {
            // Drops the handlers that hold the task; they sit in its own process_, so it would
            // otherwise keep itself alive forever.
            self->process_.disconnect();
            if (completion) completion(result);
        });
    }

    ScriptRun run_;
    ScriptRunner::Completion completion_;
    QProcess process_;
    QTimer timer_;
    ScriptResult result_;
    std::optional<ScriptResult::Status> stoppedAs_;
    bool done_ = false;
};

}  // namespace

std::shared_ptr<ScriptTask> ProcessScriptRunner::run(const ScriptRun& run, Completion completion) {
    auto task = std::make_shared<ProcessScriptTask>(run, std::move(completion));
    // Not done in the constructor, because shared_from_this() needs a shared_ptr that already owns
    // the task.
    task->start();
    return task;
}

std::shared_ptr<ScriptRunner> ScriptRunner::system() {
    static const auto runner = std::make_shared<ProcessScriptRunner>();
    return runner;
}

}  // namespace lumivex
