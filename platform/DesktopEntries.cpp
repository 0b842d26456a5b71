/*
 * Finds and parses desktop entries, matches them to programs and icons, and turns their Exec lines
 * into argument vectors. The folder order from dataFolders decides precedence for all(), withId()
 * and iconPath(), so changing it changes which entry or icon wins. read() turns one file into an
 * entry or rejects it, and the lookups build on it. An entry's exec stays a raw line until
 * programPath takes its first word or execArguments splits it and expands its codes. No state is
 * kept between calls apart from a constant list of icon sizes.
 */
#include "platform/DesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>

namespace lumivex::DesktopEntries {
namespace {

// The user's folder comes first so that its files take precedence over the system's.
// removeDuplicates keeps the first occurrence, so a folder named twice holds its higher rank.
QStringList dataFolders() {
    QStringList folders;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty()) home = QDir::homePath() + QStringLiteral("/.local/share");
    folders.append(home);
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty()) dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir)) folders.append(dir);
    folders.removeDuplicates();
    return folders;
}

QStringList applicationFolders() {
    QStringList folders;
    for (const QString& data : dataFolders()) folders.append(data + QStringLiteral("/applications"));
    return folders;
}

// Undoes the escapes of desktop-entry string values.
QString unescaped(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            out.append(value[i]);
            continue;
        }
        // The increment consumes the escaped character, so a doubled backslash gives one backslash
        // and does not start another escape. For example, "a\sb" becomes "a b", and an unknown
        // escape gives just its second character.
        const QChar next = value[++i];
        if (next == QLatin1Char('s')) out.append(QLatin1Char(' '));
        else if (next == QLatin1Char('n')) out.append(QLatin1Char('\n'));
        else if (next == QLatin1Char('t')) out.append(QLatin1Char('\t'));
        else out.append(next);
    }
    return out;
}

// The first word of an Exec line, honouring double quotes.
QString firstWord(const QString& exec) {
    const QString text = exec.trimmed();
    // The closing quote ends the word, so "/opt/My App/run" %U gives /opt/My App/run with its
    // space. Without a closing quote the rest of the text is taken.
    if (text.startsWith(QLatin1Char('"'))) {
        QString word;
        for (qsizetype i = 1; i < text.size(); ++i) {
            if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) word.append(text[++i]);
            else if (text[i] == QLatin1Char('"')) break;
            else word.append(text[i]);
        }
        return word;
    }
    return text.section(QLatin1Char(' '), 0, 0);
}

}  // namespace

std::optional<DesktopEntry> read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
    DesktopEntry entry;
    entry.path = path;
    // Only the last suffix is removed: org.videolan.vlc.desktop gives org.videolan.vlc.
    entry.id = QFileInfo(path).completeBaseName();
    bool inMainGroup = false;
    bool isApplication = false;
    bool hidden = false;
    QTextStream stream(&file);
    while (!stream.atEnd()) {
        const QString line = stream.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Other groups, such as desktop actions, may have their own Name and Exec, which would
            // overwrite those of the application.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup) continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0) continue;
        const QString key = line.left(equals).trimmed();
        // This undoes the escapes of the file format only. The quotes of an Exec value remain,
        // with their own backslash rule, for firstWord and execArguments. If a key is repeated,
        // its last value counts.
        const QString value = unescaped(line.mid(equals + 1).trimmed());
        if (key == QLatin1String("Type")) isApplication = value == QLatin1String("Application");
        else if (key == QLatin1String("Name")) entry.name = value;
        else if (key == QLatin1String("Exec")) entry.exec = value;
        else if (key == QLatin1String("TryExec")) entry.tryExec = value;
        else if (key == QLatin1String("Icon")) entry.icon = value;
        else if (key == QLatin1String("StartupWMClass")) entry.startupWMClass = value;
        else if (key == QLatin1String("MimeType")) entry.mimeTypes = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        else if (key == QLatin1String("Hidden")) hidden = value == QLatin1String("true");
    }
    // Decided after the whole file, as Type and Hidden may stand anywhere in the group. A file
    // without a Type is rejected too.
    if (!isApplication || hidden) return std::nullopt;
    return entry;
}

QList<DesktopEntry> all() {
    QList<DesktopEntry> entries;
    QSet<QString> seen;
    for (const QString& folder : applicationFolders()) {
        for (const QFileInfo& info : QDir(folder).entryInfoList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name)) {
            const QString id = info.completeBaseName();
            if (seen.contains(id)) continue;
            // Marked before reading, so a rejected file still hides later ones: an entry with
            // Hidden=true in the user's folder removes the system's entry of that id.
            seen.insert(id);
            if (auto entry = read(info.filePath())) entries.append(*entry);
        }
    }
    return entries;
}

std::optional<DesktopEntry> withId(const QString& id) {
    QString plain = id;
    if (plain.endsWith(QLatin1String(".desktop"))) plain.chop(8);
    // With a slash the id could lead out of the application folders.
    if (plain.isEmpty() || plain.contains(QLatin1Char('/'))) return std::nullopt;
    for (const QString& folder : applicationFolders()) {
        const QString path = folder + QLatin1Char('/') + plain + QStringLiteral(".desktop");
        // The first existing file decides even when read() rejects it, which matches the hiding in
        // all().
        if (QFileInfo::exists(path)) return read(path);
    }
    return std::nullopt;
}

std::optional<QString> programPath(const QString& exec) {
    const QString word = firstWord(exec);
    if (word.isEmpty()) return std::nullopt;
    const QString found = word.startsWith(QLatin1Char('/')) ? word : QStandardPaths::findExecutable(word);
    if (found.isEmpty()) return std::nullopt;
    // Links are resolved so that different names of one program compare equal. The result is empty
    // when the file does not exist, which also covers an absolute path taken over unchecked above.
    const QString resolved = QFileInfo(found).canonicalFilePath();
    if (resolved.isEmpty()) return std::nullopt;
    return resolved;
}

std::optional<DesktopEntry> forExecutable(const QString& executablePath) {
    // Empty when the executable does not exist; it then equals no program, since programPath
    // returns no empty path, and the comparisons with the path as given remain.
    const QString target = QFileInfo(executablePath).canonicalFilePath();
    const QString fileName = QFileInfo(executablePath).fileName();
    const auto entries = all();
    // Every entry's programs are tried before any window class, so a class that happens to equal
    // the file name cannot beat a real match further down the list.
    for (const auto& entry : entries) {
        for (const QString& exec : {entry.exec, entry.tryExec}) {
            if (exec.isEmpty()) continue;
            const auto program = programPath(exec);
            if (program && (*program == target || *program == executablePath)) return entry;
            // A program that is not installed (any more) still names its entry by its absolute path.
            const QString written = firstWord(exec);
            if (!program && QDir::isAbsolutePath(written) && QDir::cleanPath(written) == QDir::cleanPath(executablePath))
                return entry;
        }
    }
    for (const auto& entry : entries)
        if (!entry.startupWMClass.isEmpty() && entry.startupWMClass == fileName) return entry;
    return std::nullopt;
}

QString iconPath(const QString& icon) {
    if (icon.isEmpty()) return {};
    if (QDir::isAbsolutePath(icon)) return QFileInfo::exists(icon) ? icon : QString();
    // Bitmaps only: the largest fixed size wins, as colours are taken from its pixels.
    static const QStringList sizes = {QStringLiteral("512x512"), QStringLiteral("256x256"), QStringLiteral("128x128"),
                                      QStringLiteral("96x96"),   QStringLiteral("64x64"),   QStringLiteral("48x48"),
                                      QStringLiteral("32x32"),   QStringLiteral("24x24"),   QStringLiteral("16x16")};
    // Folder before size: a 48x48 icon in the user's folder wins over a 512x512 one in /usr/share.
    for (const QString& data : dataFolders()) {
        for (const QString& size : sizes) {
            // The three values go in with a single arg() call, so a "%1" inside a folder or icon
            // name is not replaced in turn.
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

std::optional<QStringList> execArguments(const DesktopEntry& entry, const QStringList& files) {
    // Split into words first (double quotes group, a backslash inside them escapes), then expand
    // the field codes of each word, so a file name never becomes several words.
    QStringList words;
    QString word;
    // Kept apart from the word's text, because an empty pair of quotes is a word too and must
    // yield an empty argument.
    bool inWord = false;
    bool quoted = false;
    const QString& exec = entry.exec;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == QLatin1Char('"')) quoted = false;
            else if (c == QLatin1Char('\\') && i + 1 < exec.size()) word.append(exec[++i]);
            else word.append(c);
        } else if (c == QLatin1Char('"')) {
            // A quote does not end the current word, so quoted and unquoted pieces that touch are
            // joined.
            quoted = true;
            inWord = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inWord) words.append(word);
            word.clear();
            inWord = false;
        } else {
            word.append(c);
            inWord = true;
        }
    }
    // An unclosed quote leaves the word boundaries unknown, so the line is refused instead of
    // guessed at.
    if (quoted) return std::nullopt;
    if (inWord) words.append(word);

    QStringList arguments;
    for (const QString& raw : words) {
        // Only a word that is exactly one of these codes can become several arguments. With the
        // files a and b, "app --open=%f %U" gives app, --open=a, a and b; with no files the %U
        // vanishes.
        if (raw == QLatin1String("%F") || raw == QLatin1String("%U")) {
            arguments.append(files);
            continue;
        }
        if (raw == QLatin1String("%i")) {
            // Adds two arguments, the option and the icon's name, or none when the entry has no
            // icon.
            if (!entry.icon.isEmpty()) arguments << QStringLiteral("--icon") << entry.icon;
            continue;
        }
        QString out;
        bool dropped = false;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw[i] != QLatin1Char('%') || i + 1 == raw.size()) {
                out.append(raw[i]);
                continue;
            }
            // Each code is consumed once and what it inserts is not scanned again, so a percent
            // sign in a file name stays literal. value(0) gives an empty string when there are no
            // files, so "--open=%f" then leaves "--open=".
            const QChar code = raw[++i];
            if (code == QLatin1Char('%')) out.append(QLatin1Char('%'));
            else if (code == QLatin1Char('f') || code == QLatin1Char('u')) out.append(files.value(0));
            else if (code == QLatin1Char('c')) out.append(entry.name);
            else if (code == QLatin1Char('k')) out.append(entry.path);
            else dropped = dropped || out.isEmpty();
        }
        // A word that was only a dropped code (or a file code with no file) goes away.
        if (out.isEmpty() && (dropped || raw.contains(QLatin1Char('%')))) continue;
        // Empty arguments do arrive here when the line has an empty pair of quotes, since such a
        // word contains no percent sign.
        arguments.append(out);
    }
    // The first argument is the program, so an empty one there leaves nothing to start.
    if (arguments.isEmpty() || arguments.first().isEmpty()) return std::nullopt;
    return arguments;
}

}  // namespace lumivex::DesktopEntries
