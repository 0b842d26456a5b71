#include "platform/DesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextStream>

#include <algorithm>

namespace lumivex {

namespace {

QStringList dataFolders() {
    QStringList folders;
    const QString home = qEnvironmentVariable("XDG_DATA_HOME");
    folders << (home.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : home);
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty()) dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir)) folders << dir;
    folders.removeDuplicates();
    return folders;
}

// The program an Exec line starts: its first word, with the quoting of the entry format undone.
QString firstExecWord(const QString& exec) {
    const QString text = exec.trimmed();
    if (text.startsWith(QLatin1Char('"'))) {
        QString word;
        for (qsizetype i = 1; i < text.size(); ++i) {
            if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) word += text[++i];
            else if (text[i] == QLatin1Char('"')) return word;
            else word += text[i];
        }
        return word;
    }
    return text.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
}

}  // namespace

QStringList DesktopEntries::applicationFolders() {
    QStringList folders;
    for (const QString& data : dataFolders()) folders << data + QStringLiteral("/applications");
    return folders;
}

std::optional<DesktopEntries::Entry> DesktopEntries::read(const QString& filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
    QTextStream stream(&file);
    bool inMainGroup = false;
    bool application = false;
    bool hidden = false;
    Entry entry;
    entry.filePath = filePath;
    while (!stream.atEnd()) {
        const QString line = stream.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup) continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0) continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("Type")) application = value == QLatin1String("Application");
        else if (key == QLatin1String("Name")) entry.name = value;
        else if (key == QLatin1String("Icon")) entry.icon = value;
        else if (key == QLatin1String("Exec")) entry.exec = value;
        else if (key == QLatin1String("Hidden")) hidden = value == QLatin1String("true");
    }
    if (!application || hidden) return std::nullopt;
    return entry;
}

std::optional<DesktopEntries::Entry> DesktopEntries::entryForExecutable(const QString& executablePath) {
    if (executablePath.isEmpty()) return std::nullopt;
    const QString wantedName = QFileInfo(executablePath).fileName();
    const bool wantedIsPath = QDir::isAbsolutePath(executablePath);
    QSet<QString> seen;
    std::optional<Entry> byName;
    for (const QString& folder : applicationFolders()) {
        QDir dir(folder);
        QStringList files = dir.entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString& fileName : files) {
            // An entry of an earlier folder hides the one of the same name further down.
            if (seen.contains(fileName)) continue;
            seen.insert(fileName);
            const auto entry = read(dir.filePath(fileName));
            if (!entry) continue;
            const QString program = firstExecWord(entry->exec);
            if (program.isEmpty()) continue;
            if (QDir::isAbsolutePath(program)) {
                if (wantedIsPath ? QDir::cleanPath(program) == QDir::cleanPath(executablePath)
                                 : QFileInfo(program).fileName() == wantedName)
                    return entry;
            } else if (program == wantedName && !byName) {
                byName = entry;
            }
        }
    }
    return byName;
}

QString DesktopEntries::iconPath(const QString& icon) {
    if (icon.isEmpty()) return {};
    if (QDir::isAbsolutePath(icon)) return QFileInfo::exists(icon) ? icon : QString();
    // Bitmaps only: the largest fixed size wins, as the colour is taken from its pixels.
    static const QStringList sizes = {QStringLiteral("512x512"), QStringLiteral("256x256"), QStringLiteral("128x128"),
                                      QStringLiteral("96x96"),   QStringLiteral("64x64"),   QStringLiteral("48x48"),
                                      QStringLiteral("32x32"),   QStringLiteral("24x24"),   QStringLiteral("16x16")};
    for (const QString& data : dataFolders()) {
        for (const QString& size : sizes) {
            const QString candidate = QStringLiteral("%1/icons/hicolor/%2/apps/%3.png").arg(data, size, icon);
            if (QFileInfo::exists(candidate)) return candidate;
        }
    }
    for (const QString& extension : {QStringLiteral(".png"), QStringLiteral(".xpm")}) {
        const QString candidate = QStringLiteral("/usr/share/pixmaps/") + icon + extension;
        if (QFileInfo::exists(candidate)) return candidate;
    }
    return {};
}

}  // namespace lumivex
