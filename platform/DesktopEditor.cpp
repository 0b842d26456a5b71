/*
 * Chooses an application for a text file and builds the argument vector that opens the file in it.
 * editCommand checks the type, asks defaultApplication for an entry and fills the path into its
 * Exec words; openForEditing hands the result to the launcher or falls back to the folder, and
 * editorName follows the same choice. Nothing is cached here: the environment, the mimeapps.list
 * files and the desktop entries are read on each call.
 */
#include "platform/DesktopEditor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QTextStream>

namespace lumivex::DesktopEditor {

namespace {

QStringList envFolders(const char* variable, const QString& fallback) {
    // An empty variable counts as unset. Relative folders are dropped, so these entries do not
    // depend on the working directory.
    const QString value = qEnvironmentVariable(variable);
    QStringList folders;
    for (const QString& folder : (value.isEmpty() ? fallback : value).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(folder)) folders << folder;
    return folders;
}

// mimeapps.list files, most important first.
QStringList mimeappsLists() {
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty()) configHome = QDir::homePath() + QStringLiteral("/.config");
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty()) dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    QStringList lists{configHome + QStringLiteral("/mimeapps.list")};
    for (const QString& folder : envFolders("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")))
        lists << folder + QStringLiteral("/mimeapps.list");
    lists << dataHome + QStringLiteral("/applications/mimeapps.list");
    for (const QString& folder : envFolders("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")))
        lists << folder + QStringLiteral("/applications/mimeapps.list");
    return lists;
}

// The values of a key in a group of a desktop-style file, split at ";".
QStringList groupValues(const QString& path, const QString& group, const QString& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QTextStream stream(&file);
    bool inGroup = false;
    while (!stream.atEnd()) {
        const QString line = stream.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any other header ends the group, so the same key under [Added Associations], say, is
            // not taken.
            inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        if (!inGroup) continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    return {};
}

// inherits() accepts text/plain itself as well as types derived from it, such as text/x-csrc.
bool isText(const QMimeType& type) { return type.isValid() && type.inherits(QStringLiteral("text/plain")); }

}  // namespace

std::optional<DesktopEntry> defaultApplication(const QString& mimeType) {
    // An earlier list wins, and within a list the ids count in their written order; an id without
    // a usable entry or an Exec value is passed over. Only when no list yields one are the
    // entries' own MimeType keys searched, in the order of DesktopEntries::all().
    for (const QString& list : mimeappsLists())
        for (const QString& id : groupValues(list, QStringLiteral("Default Applications"), mimeType))
            if (auto entry = DesktopEntries::withId(id); entry && !entry->exec.isEmpty()) return entry;
    for (const DesktopEntry& entry : DesktopEntries::all())
        if (!entry.exec.isEmpty() && groupValues(entry.path, QStringLiteral("Desktop Entry"), QStringLiteral("MimeType")).contains(mimeType))
            return entry;
    return std::nullopt;
}

std::optional<QStringList> editCommand(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || info.suffix() == QLatin1String("desktop")) return std::nullopt;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    if (!isText(type)) return std::nullopt;
    auto entry = defaultApplication(type.name());
    // A text type without an application of its own goes to the one for plain text.
    if (!entry) entry = defaultApplication(QStringLiteral("text/plain"));
    if (!entry) return std::nullopt;
    QStringList command;
    bool placed = false;
    for (QString argument : QProcess::splitCommand(entry->exec)) {
        if (argument == QLatin1String("%f") || argument == QLatin1String("%F") || argument == QLatin1String("%u") ||
            argument == QLatin1String("%U")) {
            // Only the first file code places the path: "editor --wait %U" gives editor, --wait
            // and the path, and a further file code adds nothing.
            if (!placed) command << info.absoluteFilePath();
            placed = true;
            continue;
        }
        if (argument.size() == 2 && argument.startsWith(QLatin1Char('%')) && argument != QLatin1String("%%")) continue;
        argument.replace(QLatin1String("%%"), QLatin1String("%"));
        command << argument;
    }
    // Tested before the path is appended: a line of dropped codes such as "%i" would otherwise
    // leave the file in the program's place.
    if (command.isEmpty()) return std::nullopt;
    // A line without a file code, such as "editor -n", gets the path as its last argument.
    if (!placed) command << info.absoluteFilePath();
    return command;
}

QString editorName(const QString& path) {
    const QFileInfo info(path);
    // Asking editCommand first keeps the name empty whenever there is no command to open the file
    // with.
    if (!editCommand(path)) return {};
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    auto entry = defaultApplication(type.name());
    if (!entry) entry = defaultApplication(QStringLiteral("text/plain"));
    return entry ? entry->name : QString();
}

bool openForEditing(const QString& path, const Launcher& launch, const Reveal& reveal) {
    // editCommand returns no empty list, so first() has an element. A missing or failing launcher
    // leads on to the reveal, and the result is then false.
    if (const auto command = editCommand(path); command && launch && launch(command->first(), command->mid(1)))
        return true;
    if (reveal) reveal(QFileInfo(path).absolutePath());
    return false;
}

}  // namespace lumivex::DesktopEditor
