#pragma once

#include <QByteArray>
#include <QCollator>
#include <QString>

#include <optional>

namespace lumivex {

// File rules of the scripts folder, in one place: which names may be looked up or run, which files
// may be run, and the one atomic writer for the catalog caches and the manifest.
class ScriptFiles {
public:
    // A non-empty text without "\" or NUL whose "/"-separated components are all non-empty and do
    // not begin with ".": no absolute path, no "..", no hidden names.
    static bool isValidRelativePath(const QString& path);

    // The item `relativePath` names inside `folder`, once every symbolic link is resolved; none when
    // the name is not a valid relative path, nothing is there, or the item lies outside the folder
    // or is the folder itself.
    static std::optional<QString> resolveInside(const QString& folder, const QString& relativePath);

    // The file a script action may run: only "<file>" or "<subfolder>/<file>", resolved inside the
    // folder as above and a regular file. None with the reason otherwise.
    static std::optional<QString> resolveRunnable(const QString& folder, const QString& filename,
                                                  const QString& subfolder, QString* why = nullptr);

    // The order a file manager shows names in: letter case ignored, digits compared as numbers,
    // by the user's language (language-neutral rules in the C locale, which has none).
    static QCollator finderCollator();

    // Replaces the file with the bytes in one step (a temporary file renamed over it), creating
    // missing folders above it. The only place the scripts code writes a whole file.
    static bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);
};

}  // namespace lumivex
