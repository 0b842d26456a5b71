/*
 * Starts a program with posix_spawn, reads its standard output through a pipe, and signals and
 * reaps it. The constructor leaves a pid and the pipe's read end, or only a failure text. Reading
 * gathers bytes in one buffer from which lines are cut, while every question about the program's
 * life goes through one non-blocking waitpid that clears the pid once the child is gone. Calls
 * with a time limit turn it into a steady-clock deadline, so nested waits share one budget.
 */
#include "platform/testing/ChildProcess.h"

#include <QFile>
#include <QStandardPaths>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lumivex::testkit {
namespace {

using Steady = std::chrono::steady_clock;

// Whole milliseconds left, rounded down and never negative, because poll() takes a negative
// timeout as "wait forever".
int remaining(Steady::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

// Each early return leaves pid_ and output_ at -1, so the destructor and the other methods then
// find nothing to stop, read or close.
ChildProcess::ChildProcess(const QString& program, const QStringList& arguments, Output output) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        failure_ = QStringLiteral("%1 is not installed").arg(program);
        return;
    }
    int channel[2];
    // Close-on-exec keeps both ends out of other programs this process executes. A stray copy of
    // the write end would keep the reader from ever seeing the end of output.
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        failure_ = QStringLiteral("no pipe for %1").arg(program);
        return;
    }
    // Everything the child needs is made before it starts: it only executes the program.
    std::vector<QByteArray> words{QFile::encodeName(path)};
    for (const QString& argument : arguments) words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    // argv points into the buffers of words, so words must stay alive and unchanged until
    // posix_spawn has returned.
    for (QByteArray& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The duplicate on standard output does not inherit close-on-exec, so it survives the exec
    // while the original ends close.
    if (output == Output::read) ::posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
    else ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Signals blocked or ignored here (a test may do either) are not the program's.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    // posix_spawn returns the error number itself, which is why errno is not consulted below.
    const int error = ::posix_spawn(&pid, argv.front(), &actions, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(channel[1]);
    if (error != 0) {
        ::close(channel[0]);
        failure_ = QStringLiteral("%1 did not start: %2").arg(program, QString::fromLocal8Bit(std::strerror(error)));
        return;
    }
    pid_ = pid;
    // With Output::discard the program holds no write end, so reading soon meets the end of the
    // pipe and closes it.
    output_ = channel[0];
}

ChildProcess::~ChildProcess() {
    stop();
    if (output_ >= 0) ::close(output_);
}

// With 0 milliseconds it still polls once and takes bytes that are already there. An interrupted
// call is retried against the same deadline.
bool ChildProcess::readSome(int milliseconds) {
    const auto deadline = Steady::now() + std::chrono::milliseconds(milliseconds);
    while (output_ >= 0) {
        pollfd ready{output_, POLLIN, 0};
        const int n = ::poll(&ready, 1, remaining(deadline));
        if (n < 0 && errno == EINTR) continue;
        // A timeout leaves the pipe open for a later call, whereas end of file or a read error
        // below closes it for good.
        if (n <= 0) return false;
        char buffer[512];
        const ssize_t got = ::read(output_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        pending_.append(buffer, got);
        return true;
    }
    if (output_ >= 0) ::close(output_);
    output_ = -1;
    return false;
}

QByteArray ChildProcess::readLine(int milliseconds) {
    const auto deadline = Steady::now() + std::chrono::milliseconds(milliseconds);
    while (!pending_.contains('\n') && readSome(remaining(deadline))) {
    }
    // With "42\nab" pending, this returns "42" and keeps "ab" for the next call. Without a newline
    // the partial text stays in pending_.
    const qsizetype end = pending_.indexOf('\n');
    if (end < 0) return {};
    const QByteArray line = pending_.left(end).trimmed();
    pending_.remove(0, end + 1);
    return line;
}

bool ChildProcess::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == 0) return true;
    // An exit with code 3 gives 3; death by a signal gives -1.
    if (done == pid_) exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // A reaped pid may be reused by the system, so it is forgotten at once. From here started() is
    // false too.
    pid_ = -1;
    return false;
}

bool ChildProcess::waitForFinished(int milliseconds) {
    const auto deadline = Steady::now() + std::chrono::milliseconds(milliseconds);
    // The child is checked before the clock, so a limit of 0 still reaps one that has already
    // ended.
    while (running()) {
        if (Steady::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void ChildProcess::stop(int milliseconds) {
    // This check also guards the signals below: kill() with pid -1 would address every process we
    // may signal.
    if (!running()) return;
    // One a test left stopped could not end.
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    if (!waitForFinished(milliseconds)) kill();
}

void ChildProcess::kill() {
    if (!running()) return;
    ::kill(pid_, SIGKILL);
    waitForFinished(5000);
}

int ChildProcess::run(const QString& program, const QStringList& arguments, QByteArray* output, int milliseconds) {
    ChildProcess child(program, arguments);
    if (!child.started()) return -1;
    const auto deadline = Steady::now() + std::chrono::milliseconds(milliseconds);
    // Read to its end, so a program with much to say is not held up on a full pipe.
    while (child.output_ >= 0 && remaining(deadline) > 0) child.readSome(remaining(deadline));
    // Copied before the wait, so the caller gets the partial output even when the program overruns
    // its time. In that case the destructor of child stops it, which can add to the time this call
    // takes.
    if (output) *output = child.pending_;
    if (!child.waitForFinished(remaining(deadline))) return -1;
    return child.exitCode();
}

}  // namespace lumivex::testkit
