#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace lumivex {

// One program to run: the executable and its arguments, never through a shell.
struct ScriptRun {
    QString program;
    QStringList arguments;
    QString workingDirectory;
    // Seconds before the program is killed.
    double timeLimit = 60.0;
    // Bytes of standard output (and of standard error) kept; more kills the program.
    qint64 outputLimit = 1024 * 1024;
    // Written to the program's standard input, which is then closed.
    QByteArray input;
};

struct ScriptResult {
    // Empty when the program ran and exited with status 0; otherwise why it failed.
    QString error;
    int exitCode = -1;
    bool timedOut = false;
    bool outputLimitExceeded = false;
    QByteArray standardOutput;
    QByteArray standardError;

    bool succeeded() const { return error.isEmpty(); }
};

// A running program; destroying the handle does not stop it.
class ScriptTask {
public:
    virtual ~ScriptTask() = default;
    virtual void terminate() = 0;
    virtual bool isRunning() const = 0;
};

// Runs user scripts. Main thread only; the completion is called once, on the main thread.
class ScriptRunner {
public:
    using Completion = std::function<void(const ScriptResult&)>;

    virtual ~ScriptRunner() = default;
    virtual std::shared_ptr<ScriptTask> run(const ScriptRun& run, Completion completion) = 0;

    // QProcess with an argument list.
    static std::shared_ptr<ScriptRunner> system();
};

}  // namespace lumivex
