#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace lumivex {

// One run of a user script: the executable and its argument vector, never a shell command line.
struct ScriptRun {
    QString program;
    QStringList arguments;
    QString workingDirectory;
    // The run is stopped (its whole process group) after this long.
    double timeLimit = 60.0;
    // Bytes kept of each of standard output and standard error.
    qint64 outputLimit = 1024 * 1024;
    // Past the limit the program is stopped; otherwise the rest is read and dropped while it runs on.
    // Either way the run counts as failed.
    bool stopAtOutputLimit = true;
    // Written to standard input, which is then closed; without input, standard input is /dev/null.
    QByteArray input;
};

struct ScriptResult {
    enum class Status { finished, failedToStart, crashed, timedOut, outputLimitExceeded };
    Status status = Status::failedToStart;
    // Empty when the program exited with status 0 within both limits; otherwise why it failed.
    QString error;
    int exitCode = -1;
    // The output went past the limit (and was cut there), whether or not the program was stopped.
    bool outputLimitExceeded = false;
    QByteArray standardOutput;
    QByteArray standardError;

    bool succeeded() const { return error.isEmpty(); }
    bool timedOut() const { return status == Status::timedOut; }
};

// A running program; destroying the handle does not stop it.
class ScriptTask {
public:
    virtual ~ScriptTask() = default;
    // Stops the program and whatever it started (its process group).
    virtual void terminate() = 0;
    virtual bool isRunning() const = 0;
};

// Runs user scripts. Main thread only: run() returns at once and the completion is called exactly
// once, later, on the main thread, with both pipes drained while the program ran.
class ScriptRunner {
public:
    using Completion = std::function<void(const ScriptResult&)>;

    virtual ~ScriptRunner() = default;
    virtual std::shared_ptr<ScriptTask> run(const ScriptRun& run, Completion completion) = 0;

    // Child processes through QProcess (ProcessScriptRunner).
    static std::shared_ptr<ScriptRunner> system();

    // Whether a user's script file may be run: owned by this user and writable by nobody else (group
    // or others), so nobody else can change what runs. Otherwise false with the reason in `why`.
    static bool isSafeToRun(const QString& path, QString* why = nullptr);
};

}  // namespace lumivex
