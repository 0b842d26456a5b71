#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace lumivex::testkit {

// A program a test starts beside itself (a bus, an X server, a sound or speech server). The child
// runs nothing of this process's before it executes the program (posix_spawn): a test process has
// threads by then, and a child that ran our code or Qt's in between could take a lock another
// thread held at the fork. Its standard input is empty, its errors go nowhere, and its standard
// output is read here or goes nowhere too. It is stopped, if it still runs, when this goes away.
class ChildProcess {
public:
    enum class Output { read, discard };

    // Found on PATH. started() says whether it runs; failure() why not.
    ChildProcess(const QString& program, const QStringList& arguments, Output output = Output::read);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    const QString& failure() const { return failure_; }
    pid_t processId() const { return pid_; }

    // What it wrote up to its first line's end, trimmed; empty when it wrote none within the time.
    QByteArray readLine(int milliseconds);
    // Whether it ended within the time (and is reaped).
    bool waitForFinished(int milliseconds);
    // Its exit code once it ended by itself, else -1.
    int exitCode() const { return exitCode_; }
    bool running();

    // SIGTERM, and SIGKILL when it has not ended within the time.
    void stop(int milliseconds = 3000);
    void kill();

    // Runs the program to its end (at most the time) and gives its exit code, -1 when it did not end
    // by itself; what it wrote goes to `output`.
    static int run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr,
                   int milliseconds = 5000);

private:
    // Adds what the program wrote within the time to pending_; false once nothing came or it closed.
    bool readSome(int milliseconds);

    pid_t pid_ = -1;
    int output_ = -1;
    int exitCode_ = -1;
    QByteArray pending_;
    QString failure_;
};

}  // namespace lumivex::testkit
