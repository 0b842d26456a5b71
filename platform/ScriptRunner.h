#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace lumivex {

// One run of a user script: the executable and its argument vector (never a shell command line).
struct ScriptRequest {
    QString program;
    QStringList arguments;
    // The run is stopped (its whole process group) after this long.
    double timeoutSeconds = 30.0;
    // Bytes kept of each of standard output and standard error; the rest is read and dropped.
    qint64 outputLimit = 1024 * 1024;
};

struct ScriptOutcome {
    enum class Status { finished, failedToStart, crashed, timedOut };
    Status status = Status::failedToStart;
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
    bool outputTruncated = false;
    // Why the run failed, for the log; empty for a finished run.
    QString errorText;
};

// Runs user scripts: stdin from /dev/null, both pipes drained while the script runs.
class ScriptRunner {
public:
    using Completion = std::function<void(const ScriptOutcome&)>;
    virtual ~ScriptRunner() = default;
    // Returns at once; the completion runs later on the calling (main) thread, exactly once.
    virtual void run(const ScriptRequest& request, Completion completion) = 0;
};

}  // namespace lumivex
