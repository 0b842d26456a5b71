#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace lumivex {

// The one way this program writes a file it keeps.
//
// A save goes to a new temporary file beside the target ("<name>.XXXXXX"), every write, the sync
// and the close are checked, the size on disk is compared with what was meant, and only then does
// a rename put it in place; the folder is synced after the rename so that a power cut keeps the
// new file. A save that fails at any step leaves the old file exactly as it was, removes its
// temporary file, logs the reason to the journal and answers it; the caller keeps its change in
// memory and tries again at its next save.
//
// A target that is a symbolic link is never written through: the link is kept beside it as
// "<name>.link" (then "<name>.link-2", ...) and a regular file takes its place.
class AtomicFile {
public:
    // Nothing on success; else "FileWriteError: <path>: <reason>", already logged as an error.
    // A file whose saves keep failing is logged at its first failure only (the retries go to the
    // journal's debug lines), and once more when it saves again. A regular file that already holds
    // `bytes` is not written at all.
    static std::optional<QString> write(const QString& path, const QByteArray& bytes);
    // Whether the latest write() on this thread failed on a file whose previous save had failed
    // too: its callers need not report it again.
    static bool lastFailureRepeated();

    // Copies a regular file to a new file at `target` through write(). The source is never read
    // through a symbolic link, so what a link points to is never pulled into a copy.
    static std::optional<QString> copy(const QString& source, const QString& target);

    // Removes what killed saves left in `folder` beside the files whose names `isOwnName` accepts:
    // regular files named exactly "<name>.XXXXXX" (six letters, never "backup") whose save is not
    // still running (a running save holds a lock on its temporary file, in this program or
    // another). Logs and answers the names removed. Stores do this as they open, via StoreFolder.
    static QStringList removeLeftovers(const QString& folder, const std::function<bool(const QString&)>& isOwnName);
    // Whether `fileName` has the form of such a leftover of `ownName`.
    static bool isLeftoverName(const QString& fileName, const QString& ownName);
    // The name of the file whose leftover `fileName` would be, if it has that form.
    static std::optional<QString> leftoverOwnName(const QString& fileName);

    // Whether the directory entry at `path` itself is a symbolic link.
    static bool isSymLink(const QString& path);
    // Whether anything, a dangling link included, is at `path`.
    static bool entryExists(const QString& path);
};

}  // namespace lumivex
