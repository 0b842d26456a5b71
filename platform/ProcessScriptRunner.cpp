#include "platform/ProcessScriptRunner.h"

#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <unistd.h>

namespace lumivex {

struct ProcessScriptRunner::Run {
    ScriptOutcome outcome;
    Completion completion;
    qint64 limit = 0;
    bool timedOut = false;
    bool delivered = false;

    void keep(QByteArray& into, const QByteArray& chunk) {
        const qint64 room = limit - into.size();
        if (chunk.size() > room) outcome.outputTruncated = true;
        if (room > 0) into.append(chunk.left(room));
    }
    void deliver() {
        if (delivered) return;
        delivered = true;
        completion(outcome);
    }
};

ProcessScriptRunner::ProcessScriptRunner() = default;

ProcessScriptRunner::~ProcessScriptRunner() { *alive_ = false; }

void ProcessScriptRunner::run(const ScriptRequest& request, Completion completion) {
    auto run = std::make_shared<Run>();
    run->completion = std::move(completion);
    run->limit = request.outputLimit;

    auto* process = new QProcess();
    process->setProgram(request.program);
    process->setArguments(request.arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // Its own process group, so a timeout also stops whatever the script started.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
    auto* timer = new QTimer(process);
    timer->setSingleShot(true);

    const auto alive = alive_;
    QObject::connect(process, &QProcess::readyReadStandardOutput, process,
                     [process, run] { run->keep(run->outcome.standardOutput, process->readAllStandardOutput()); });
    QObject::connect(process, &QProcess::readyReadStandardError, process,
                     [process, run] { run->keep(run->outcome.standardError, process->readAllStandardError()); });
    QObject::connect(timer, &QTimer::timeout, process, [process, run] {
        run->timedOut = true;
        const qint64 pid = process->processId();
        if (pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
        process->kill();
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, run, alive](int exitCode, QProcess::ExitStatus exitStatus) {
                         run->keep(run->outcome.standardOutput, process->readAllStandardOutput());
                         run->keep(run->outcome.standardError, process->readAllStandardError());
                         auto& outcome = run->outcome;
                         outcome.exitCode = exitCode;
                         if (run->timedOut) {
                             outcome.status = ScriptOutcome::Status::timedOut;
                             outcome.errorText = QStringLiteral("stopped after the time limit");
                         } else if (exitStatus == QProcess::CrashExit) {
                             outcome.status = ScriptOutcome::Status::crashed;
                             outcome.errorText = QStringLiteral("the script crashed");
                         } else {
                             outcome.status = ScriptOutcome::Status::finished;
                         }
                         process->deleteLater();
                         if (*alive) run->deliver();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, run, alive](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        run->outcome.status = ScriptOutcome::Status::failedToStart;
        run->outcome.errorText = process->errorString();
        process->deleteLater();
        // Never inside run(): QProcess may report this while starting.
        QTimer::singleShot(0, [run, alive] {
            if (*alive) run->deliver();
        });
    });

    timer->start(static_cast<int>(request.timeoutSeconds * 1000.0));
    process->start(QIODevice::ReadOnly);
}

}  // namespace lumivex
