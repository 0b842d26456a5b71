#pragma once

#include "platform/DesktopEntries.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace lumivex {

// Opens a file for editing in the application the desktop uses for its type, and never runs it:
// only text files are opened, with the application's command as an argument vector; anything
// else (an executable without a text type, a desktop entry, a type nobody edits) is revealed.
namespace DesktopEditor {

// The application of the type: the "Default Applications" of mimeapps.list in the XDG config and
// application folders, then the first desktop entry that lists the type.
std::optional<DesktopEntry> defaultApplication(const QString& mimeType);
// The program and arguments that open the text file; none when it is not one or nobody edits it.
std::optional<QStringList> editCommand(const QString& path);
// The editing application's name; empty when the file would be revealed.
QString editorName(const QString& path);

using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;
using Reveal = std::function<void(const QString& folder)>;
// Opens the file for editing, else reveals its folder; true when it was opened.
bool openForEditing(const QString& path, const Launcher& launch, const Reveal& reveal);

}  // namespace DesktopEditor
}  // namespace lumivex
