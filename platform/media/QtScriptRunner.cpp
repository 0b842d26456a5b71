/*
 * Runs a program through QProcess without blocking and reports its output, exit code and error
 * once, from the event loop. run() makes a task and starts it; the process's signals then collect
 * output through take() and end in finish(), which hands the result to the completion. The time
 * limit, the output limit and terminate() merely kill the process: the result still comes by way
 * of its finished signal.
 */
#include "platform/media/QtScriptRunner.h"

#include <QProcess>
#include <QTimer>

#include <cmath>

namespace lumivex {

namespace {

class QtScriptTask final : public ScriptTask, public std::enable_shared_from_this<QtScriptTask> {
public:
    QtScriptTask(const ScriptRun& run, ScriptRunner::Completion completion)
        : run_(run), completion_(std::move(completion)) {}

    void start() {
        // The two handlers that can end the task hold it, so it lives on even if the caller drops
        // the returned pointer. The disconnect in finish() releases it.
        auto self = shared_from_this();
        process_.setProgram(run_.program);
        process_.setArguments(run_.arguments);
        if (!run_.workingDirectory.isEmpty()) process_.setWorkingDirectory(run_.workingDirectory);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
            take(process_.readAllStandardOutput(), result_.standardOutput);
        });
        QObject::connect(&process_, &QProcess::readyReadStandardError, [this] {
            take(process_.readAllStandardError(), result_.standardError);
        });
        QObject::connect(&process_, &QProcess::errorOccurred, [this, self](QProcess::ProcessError error) {
            // Other errors are left to the finished signal, which does not come when the start
            // failed.
            if (error == QProcess::FailedToStart) finish(QStringLiteral("Unable to start %1: %2").arg(run_.program, process_.errorString()));
        });
        QObject::connect(&process_, &QProcess::finished, [this, self](int exitCode, QProcess::ExitStatus status) {
            // Fetches what was not yet read; this may itself pass the output limit, so it comes
            // before the tests below.
            take(process_.readAllStandardOutput(), result_.standardOutput);
            take(process_.readAllStandardError(), result_.standardError);
            result_.exitCode = exitCode;
            // A killed process counts as crashed, so our own reasons for killing it must be tested
            // first.
            if (result_.timedOut)
                finish(QStringLiteral("The script did not finish within %1 seconds.").arg(run_.timeLimit));
            else if (result_.outputLimitExceeded)
                finish(QStringLiteral("The script wrote more output than allowed."));
            else if (status == QProcess::CrashExit)
                finish(QStringLiteral("The script ended abnormally."));
            else if (exitCode != 0)
                finish(QStringLiteral("The script failed with exit status %1.").arg(exitCode));
            else
                finish({});
        });
        // NaN, infinite and negative limits count as 0. A limit of 1.5 becomes 1500 ms; the cap of
        // 2.0e9 keeps the value within an int.
        const double limit = std::isfinite(run_.timeLimit) ? std::max(run_.timeLimit, 0.0) : 0.0;
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            result_.timedOut = true;
            process_.kill();
        });
        timer_.start(static_cast<int>(std::min(limit * 1000.0, 2.0e9)));
        process_.start();
        if (!run_.input.isEmpty()) process_.write(run_.input);
        // Closes once the input is written; a program that reads to the end of its input would
        // otherwise wait until the time limit.
        process_.closeWriteChannel();
    }

    void terminate() override {
        if (process_.state() != QProcess::NotRunning) process_.kill();
    }
    // Turns false in finish(), shortly before the completion is called.
    bool isRunning() const override { return !done_; }

private:
    void take(const QByteArray& bytes, QByteArray& into) {
        if (bytes.isEmpty() || result_.outputLimitExceeded) return;
        // The limit holds for each stream by itself. With a limit of 10 and 8 bytes held, 5 more
        // add 2 and kill the process; exactly 10 is still allowed.
        if (into.size() + bytes.size() > run_.outputLimit) {
            into.append(bytes.left(run_.outputLimit - into.size()));
            result_.outputLimitExceeded = true;
            process_.kill();
            return;
        }
        into.append(bytes);
    }

    void finish(const QString& error) {
        if (done_) return;
        done_ = true;
        timer_.stop();
        result_.error = error;
        // Moved out so that the task no longer holds what the completion captured, which may be
        // the task itself.
        auto completion = std::move(completion_);
        const ScriptResult result = result_;
        // Reported from the event loop, after QProcess has finished its own signal.
        auto self = shared_from_this();
        QTimer::singleShot(0, [self, completion, result] {
            if (completion) completion(result);
            // Drops the handlers and with them their hold on the task.
            self->process_.disconnect();
        });
    }

    ScriptRun run_;
    ScriptRunner::Completion completion_;
    QProcess process_;
    QTimer timer_;
    ScriptResult result_;
    bool done_ = false;
};

}  // namespace

std::shared_ptr<ScriptTask> QtScriptRunner::run(const ScriptRun& run, Completion completion) {
    auto task = std::make_shared<QtScriptTask>(run, std::move(completion));
    task->start();
    return task;
}

std::shared_ptr<ScriptRunner> ScriptRunner::system() {
    static const auto runner = std::make_shared<QtScriptRunner>();
    return runner;
}

}  // namespace lumivex
