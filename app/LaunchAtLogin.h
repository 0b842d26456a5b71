#pragma once

#include <QString>

namespace lumivex {

// Starting the program when the user logs in: an XDG autostart entry
// ("$XDG_CONFIG_HOME/autostart/com.zarvo.lumivex.desktop") that runs this executable with
// --autolaunched. The entry is the setting: nothing else is stored.
class LaunchAtLogin {
public:
    static inline const QString autolaunchedArgument = QStringLiteral("--autolaunched");

    // The user's autostart folder and this program's executable, unless given.
    explicit LaunchAtLogin(QString autostartFolder = {}, QString executable = {});

    QString entryPath() const;
    // Enabled when our entry is there and not switched off (Hidden=true) by the desktop.
    bool isEnabled() const;
    // Failures are printed ("Failed to enable launch at login: ...") and not reported: read
    // isEnabled again for the real state.
    void setIsEnabled(bool enabled);

    // The Exec line of the entry: the executable quoted as desktop entries require, then the flag.
    QString execLine() const;

    // The program's own, over the real folders.
    static bool enabled() { return LaunchAtLogin().isEnabled(); }
    static void setEnabled(bool on) { LaunchAtLogin().setIsEnabled(on); }

private:
    bool unregister(QString* error);
    bool registerEntry(QString* error);

    QString folder_;
    QString executable_;
};

}  // namespace lumivex
