#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace lumivex::testkit {

// What a child process saw: its log lines and dumps, and what its body reported as wrong.
struct ChildRun {
    bool finished = false;  // the body ran to its end and the child exited normally
    bool skipped = false;   // the child could not set up what the run needs (see runOnFullTmpfs)
    QString skipReason;
    QStringList log;        // journal lines, errors and dumps, in order
    QStringList errors;     // error-severity journal lines only
    QStringList problems;   // reported by the body; empty when all was as expected

    bool logged(const QString& fragment) const;
};

// Runs `body` in a forked child (so it may crash or stop the process without harm), its log
// captured. A child that does not return from `body` comes back with `finished` false.
ChildRun runInChildProcess(const std::function<QStringList()>& body);

// Runs `body` in a forked child in which no file may grow beyond `limitBytes`, with SIGXFSZ
// ignored, so that a write past the limit fails with EFBIG as on a full disk. Needs no root.
ChildRun runWithFileSizeLimit(qint64 limitBytes, const std::function<QStringList()>& body);

// Inside runWithFileSizeLimit: lets files grow again (a disk that has room once more).
void liftFileSizeLimit();

// Runs `body` in a forked child that sees a tiny, empty tmpfs mounted on `folder` (a mount of its
// own, which nobody else sees). Needs the right to mount (root in the test containers); the run
// comes back skipped otherwise.
ChildRun runOnTinyTmpfs(const QString& folder, const std::function<QStringList()>& body);

// Inside runOnTinyTmpfs: remounts the tmpfs on `folder` read-only (nothing in it can be written,
// renamed or removed, not even by root) or writable again. Answers whether it could.
bool setReadOnly(const QString& folder, bool readOnly);

// Fills the file system holding `folder` until no byte more fits (a filler file in `folder`).
// Answers whether it is full.
bool fillFileSystem(const QString& folder);

}  // namespace lumivex::testkit
