/*
 * Turns starting at login on and off by writing or removing one desktop entry in the autostart
 * folder, and reads the setting back from that same entry. setIsEnabled goes to registerEntry or
 * unregister; both hand a failure back as text, which setIsEnabled prints. isEnabled reads the
 * file anew at each call, so changes made by the desktop are seen.
 */
#include "app/LaunchAtLogin.h"

#include "platform/AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <cstdio>

namespace lumivex {

namespace {

const QString entryName = QStringLiteral("com.zarvo.lumivex.desktop");

// One argument of an Exec key: quoted, with the characters the desktop entry format reserves
// inside quotes escaped; then backslashes escaped once more for the string value itself.
QString quotedArgument(const QString& argument) {
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted.append(QLatin1Char('\\'));
        quoted.append(c);
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // The doubling must come after the escaping above. A $ becomes \$ and then \\$ in the file; a
    // backslash becomes two and then four.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // A "%" would be taken for a field code.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quoted;
}

void report(const char* verb, const QString& error) {
    std::printf("Failed to %s launch at login: %s\n", verb, qPrintable(error));
    std::fflush(stdout);
}

}  // namespace

LaunchAtLogin::LaunchAtLogin(QString autostartFolder, QString executable)
    : folder_(autostartFolder.isEmpty()
                  ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart")
                  : std::move(autostartFolder)),
      executable_(executable.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(executable)) {}

QString LaunchAtLogin::entryPath() const { return folder_ + QLatin1Char('/') + entryName; }

QString LaunchAtLogin::execLine() const { return quotedArgument(executable_) + QLatin1Char(' ') + autolaunchedArgument; }

bool LaunchAtLogin::isEnabled() const {
    if (!QFile::exists(entryPath())) return false;
    QSettings entry(entryPath(), QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    // A missing key reads as an empty string and so counts as not true.
    const auto isTrue = [&](const char* key) {
        return entry.value(QLatin1String(key)).toString().trimmed().compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
    };
    if (isTrue("Hidden")) return false;
    // An entry without this key counts as on. With it, a value other than true means off; letter
    // case and surrounding spaces do not matter.
    const QVariant gnomeEnabled = entry.value(QStringLiteral("X-GNOME-Autostart-enabled"));
    return !gnomeEnabled.isValid() || isTrue("X-GNOME-Autostart-enabled");
}

// An entry that is already gone counts as success, so error is written only when the removal
// itself fails.
bool LaunchAtLogin::unregister(QString* error) {
    QFile file(entryPath());
    if (!file.exists() || file.remove()) return true;
    *error = file.errorString();
    return false;
}

// The autostart folder may not exist yet, and the write needs it. For /usr/bin/app the Exec line
// reads "/usr/bin/app" --autolaunched.
bool LaunchAtLogin::registerEntry(QString* error) {
    if (!QDir().mkpath(folder_)) {
        *error = QStringLiteral("cannot create %1").arg(folder_);
        return false;
    }
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Lumivex\n"
                                         "Comment=Break reminder\n"
                                         "Exec=") +
                          execLine() +
                          QStringLiteral("\n"
                                         "Icon=com.zarvo.lumivex\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n");
    // The write answers a message on failure and nothing on success, hence the test for a value.
    if (const std::optional<QString> failure = AtomicFile::write(entryPath(), entry.toUtf8())) {
        *error = *failure;
        return false;
    }
    return true;
}

void LaunchAtLogin::setIsEnabled(bool enabled) {
    QString error;
    if (enabled) {
        // The new entry replaces an old one in a single step.
        if (!registerEntry(&error)) report("enable", error);
    } else if (!unregister(&error)) {
        report("disable", error);
    }
}

}  // namespace lumivex
