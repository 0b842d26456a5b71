/*
 * Works out, from the folder of the running executable, where the shipped data and the sibling
 * programs lie. One test decides whether the program counts as installed, and both the data lookup
 * and the program lookup ask it first, so they agree on the prefix. The functions that take a
 * Layout depend only on its fields and the file system; the overloads without one fill it from the
 * running process. The data path is then kept for the life of the process, while a program path is
 * worked out anew at each call.
 */
#include "platform/Installation.h"

#include "platform/Log.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

// The build system gives this file the folders it installs into (relative to the prefix) and the
// build and source folders of this build.
#if !defined(LUMIVEX_INSTALL_BINDIR) || !defined(LUMIVEX_INSTALL_HELPERDIR) || !defined(LUMIVEX_INSTALL_DATADIR) || \
    !defined(LUMIVEX_BUILD_DIR) || !defined(LUMIVEX_SOURCE_DATA_DIR)
#error "cmake/Install.cmake defines the installation folders for this file"
#endif

namespace lumivex::Installation {
namespace {

bool isFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

// The prefix of an installed program: its folder is "<prefix>/<commands or helpers folder>" and
// "<prefix>/<data folder>" exists.
std::optional<QString> installedPrefix(const Layout& layout) {
    const QString folder = QDir::cleanPath(layout.executableFolder);
    for (const QString& relative : {layout.commandsFolder, layout.helpersFolder}) {
        if (relative.isEmpty() || layout.dataFolder.isEmpty()) continue;
        // The leading slash makes whole folder names match: with "bin", "/usr/local/bin" gives the
        // prefix "/usr/local", while "/opt/mybin" is passed over.
        const QString suffix = QLatin1Char('/') + QDir::cleanPath(relative);
        if (!folder.endsWith(suffix)) continue;
        QString prefix = folder.left(folder.size() - suffix.size());
        // A program in "/bin" leaves nothing before the suffix; its prefix is the root.
        if (prefix.isEmpty()) prefix = QStringLiteral("/");
        if (isFolder(QDir(prefix).filePath(layout.dataFolder))) return prefix;
    }
    return std::nullopt;
}

bool insideBuildFolder(const Layout& layout) {
    // Canonical paths resolve links on both sides and are empty for a folder that does not exist.
    // An empty build folder must be ruled out, since every absolute path starts with the lone "/"
    // it would leave. That slash also keeps "/src/build2" out of "/src/build".
    const QString build = QFileInfo(layout.buildFolder).canonicalFilePath();
    const QString folder = QFileInfo(layout.executableFolder).canonicalFilePath();
    return !build.isEmpty() && !folder.isEmpty() && (folder == build || folder.startsWith(build + QLatin1Char('/')));
}

}  // namespace

Layout current() {
    Layout layout;
    // The kernel's own record of our executable: no argv[0] guessing, and links already resolved.
    layout.executableFolder = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).path();
    layout.buildFolder = QStringLiteral(LUMIVEX_BUILD_DIR);
    layout.sourceDataFolder = QStringLiteral(LUMIVEX_SOURCE_DATA_DIR);
    layout.commandsFolder = QStringLiteral(LUMIVEX_INSTALL_BINDIR);
    layout.helpersFolder = QStringLiteral(LUMIVEX_INSTALL_HELPERDIR);
    layout.dataFolder = QStringLiteral(LUMIVEX_INSTALL_DATADIR);
    layout.environmentFolder = qEnvironmentVariable(dataFolderVariable);
    return layout;
}

QString sharedDataPath(const Layout& layout) {
    if (const auto prefix = installedPrefix(layout)) return QDir::cleanPath(QDir(*prefix).filePath(layout.dataFolder));
    if (insideBuildFolder(layout) && isFolder(layout.sourceDataFolder)) return QDir::cleanPath(layout.sourceDataFolder);
    // A relative value is ignored, as its meaning would change with the working directory.
    if (QDir::isAbsolutePath(layout.environmentFolder) && isFolder(layout.environmentFolder))
        return QDir::cleanPath(layout.environmentFolder);
    return {};
}

QString sharedDataPath() {
    // Even an empty answer is kept, so data installed later, or a changed variable, is noticed
    // only after a restart.
    static const QString path = [] {
        const Layout layout = current();
        QString found = sharedDataPath(layout);
        if (found.isEmpty())
            log::error(QStringLiteral("No shipped sounds and scripts: %1 is neither installed with them nor in its "
                                      "build folder, and %2 names no folder")
                           .arg(layout.executableFolder, QLatin1String(dataFolderVariable)));
        return found;
    }();
    return path;
}

// Builds the path without checking that a program is there; the caller learns that when it starts
// it.
QString programPath(const QString& name, ProgramKind kind, const Layout& layout) {
    if (const auto prefix = installedPrefix(layout)) {
        const QString& folder = kind == ProgramKind::helper ? layout.helpersFolder : layout.commandsFolder;
        return QDir::cleanPath(QDir(*prefix).filePath(folder) + QLatin1Char('/') + name);
    }
    return QDir::cleanPath(layout.executableFolder + QLatin1Char('/') + name);
}

QString programPath(const QString& name, ProgramKind kind) { return programPath(name, kind, current()); }

}  // namespace lumivex::Installation
