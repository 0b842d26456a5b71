/*
 * Runs test bodies in forked children whose limits and mounts can be changed without touching the
 * parent, and brings their findings back through a pipe, which neither a file size limit nor a
 * full file system holds up. The public run functions wrap the body in a setup step and hand it to
 * runInChild, which forks, captures the log, serialises the outcome and decodes it in the parent.
 * A setup that fails fills the skip reason and never calls the body. The remaining helpers act on
 * the calling process, so they belong inside a body.
 */
#include "platform/testing/FullDisk.h"

#include "platform/testing/LogCapture.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QIODevice>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumivex::testkit {
namespace {

// Must differ from 0 (body returned) and 3 (result could not be sent), since the parent tells the
// outcomes apart by exit status alone.
constexpr int skipExitCode = 77;

// A pipe may take only part of a large message, so this goes on from the first unwritten byte and
// retries when a signal interrupts.
bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += n;
    }
    return true;
}

// Forks; the child runs `body` with its log captured and sends back what it saw.
ChildRun runInChild(const std::function<QStringList(QString& skipReason)>& body) {
    ChildRun run;
    int channel[2];
    if (::pipe(channel) != 0) {
        run.problems << QStringLiteral("pipe failed");
        return run;
    }
    // Text still in the stdio buffers would be copied into the child and could then be printed
    // twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        run.problems << QStringLiteral("fork failed");
        return run;
    }
    if (pid == 0) {
        ::close(channel[0]);
        QStringList problems, lines, errors;
        QString skipReason;
        {
            LogCapture capture;
            problems = body(skipReason);
            lines = capture.lines();
            // The capture keeps dumps in a list of their own, so they follow the journal lines
            // here whatever order they were written in.
            lines << capture.dumps();
            errors = capture.errors();
        }
        QByteArray message;
        QDataStream stream(&message, QIODevice::WriteOnly);
        // The parent reads these four values back in the same order; change both sides together.
        stream << skipReason << lines << errors << problems;
        // The child leaves through _exit, so exit handlers and static destructors inherited from
        // the parent do not run a second time.
        const bool sent = writeAll(channel[1], message);
        ::_exit(!sent ? 3 : skipReason.isEmpty() ? 0 : skipExitCode);
    }
    ::close(channel[1]);
    // The parent's write end has to be closed by now, or read would never report the end. Reading
    // comes before waitpid because a child with more output than the pipe holds would block, and
    // neither process would go on.
    QByteArray message;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        message.append(buffer, n);
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    QDataStream stream(message);
    // A child that died before sending leaves an empty message, so these fields come out empty and
    // only the exit status tells what happened.
    stream >> run.skipReason >> run.log >> run.errors >> run.problems;
    // Exit 77 gives skipped and finished both true, 0 gives finished alone, and 3 or death by a
    // signal gives neither.
    run.skipped = WIFEXITED(status) && WEXITSTATUS(status) == skipExitCode;
    run.finished = WIFEXITED(status) && (WEXITSTATUS(status) == 0 || run.skipped);
    return run;
}

}  // namespace

bool ChildRun::logged(const QString& fragment) const {
    for (const QString& line : log)
        if (line.contains(fragment)) return true;
    return false;
}

ChildRun runInChildProcess(const std::function<QStringList()>& body) {
    return runInChild([&](QString&) { return body(); });
}

ChildRun runWithFileSizeLimit(qint64 limitBytes, const std::function<QStringList()>& body) {
    return runInChild([&](QString& skipReason) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit is lowered. The hard limit stays, which lets liftFileSizeLimit raise
        // the soft one again without privileges.
        limit.rlim_cur = rlim_t(limitBytes);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            skipReason = QStringLiteral("cannot lower the file size limit");
            return QStringList();
        }
        return body();
    });
}

void liftFileSizeLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

ChildRun runOnTinyTmpfs(const QString& folder, const std::function<QStringList()>& body) {
    return runInChild([&](QString& skipReason) {
        // A mount namespace of our own, so that nothing is mounted outside this child.
        const QByteArray mountPoint = QFile::encodeName(folder);
        // The new namespace starts with copies of the parent's mounts, which may still propagate
        // changes back, so they are made private before the tmpfs is mounted.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=256k,mode=0700") != 0) {
            skipReason = QStringLiteral("cannot mount a tmpfs here: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return QStringList();
        }
        return body();
    });
}

bool setReadOnly(const QString& folder, bool readOnly) {
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    return ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", flags, "size=256k,mode=0700") == 0;
}

bool fillFileSystem(const QString& folder) {
    const int fd = ::open(QFile::encodeName(QDir(folder).filePath(QStringLiteral(".filler"))).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const QByteArray block(4096, 'x');
    bool full = false;
    for (;;) {
        const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Another error, such as EFBIG under a size limit, does not mean a full disk: it skips
            // the byte loop and answers false.
            full = errno == ENOSPC;
            break;
        }
    }
    // Then byte by byte, so that not even a small file finds room in a partly used block.
    while (full) {
        const ssize_t n = ::write(fd, "x", 1);
        if (n < 0) break;
    }
    ::close(fd);
    return full;
}

}  // namespace lumivex::testkit
