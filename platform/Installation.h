#pragma once
// Where this installation keeps its programs and the data they ship. The same programs run from
// their build folder and installed under any prefix (~/.local, /usr/local, /usr), so every place is
// found from the running executable's own folder and never from PATH.

#include <QString>

namespace lumivex::Installation {

// Names a folder of shipped data for programs that are neither installed nor in their build folder
// (tests). It is asked last, so it never redirects an installed program.
inline constexpr char dataFolderVariable[] = "LUMIVEX_DATA_DIR";

// What the answers below are worked out from; `current()` is the running program's.
struct Layout {
    QString executableFolder;   // the running program's folder
    QString buildFolder;        // the build folder the programs were built in
    QString sourceDataFolder;   // the shipped data in that build's source tree
    QString commandsFolder;     // relative to the prefix: lumivex, lumivexctl
    QString helpersFolder;      // relative to the prefix: lumivex-break
    QString dataFolder;         // relative to the prefix: the shipped data
    QString environmentFolder;  // the value of LUMIVEX_DATA_DIR
};
Layout current();

// The folder of the data the programs ship: sounds, scripts and their catalogs, themes. In this
// order: "<prefix>/share/lumivex" when the program runs installed, the source tree's resources
// folder when it runs inside its build folder, the absolute folder named by LUMIVEX_DATA_DIR.
// Empty when none of them exists.
QString sharedDataPath(const Layout& layout);
// The running program's, worked out once; its absence is logged once.
QString sharedDataPath();

// Where a program of this installation lies: installed, "<prefix>/libexec/lumivex" for a helper
// and "<prefix>/bin" for a command; anywhere else (the build folder's bin/) beside the running
// program. An installed program counts only together with its shared data, so a program copied
// out of a build folder into some bin/ still looks beside itself.
enum class ProgramKind { command, helper };
QString programPath(const QString& name, ProgramKind kind, const Layout& layout);
QString programPath(const QString& name, ProgramKind kind);

}  // namespace lumivex::Installation
