#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace lumivex {

// What the theme editor asks of the desktop: the file manager, the default application, starting
// a program and the mail composer. Programs always get an argument list, never a shell line.
class ThemeEditorDesktop {
public:
    virtual ~ThemeEditorDesktop() = default;

    // Shows the item selected in the file manager.
    virtual void reveal(const QString& path) = 0;
    // Opens the folder itself in the file manager.
    virtual void openFolder(const QString& path) = 0;
    // Opens the file with the desktop's default application; false when nothing could be started.
    virtual bool openWithDefault(const QString& path) = 0;
    // Starts the program detached; false when it could not be started.
    virtual bool launch(const QString& program, const QStringList& arguments) = 0;
    // Runs the mail helper with the arguments and waits for it: its exit status, or none when it
    // is not installed or could not be started.
    virtual std::optional<int> runMail(const QStringList& arguments) = 0;

    // The session bus's file manager, else the folder opened; QProcess; "xdg-email" from PATH.
    static std::shared_ptr<ThemeEditorDesktop> system();
};

}  // namespace lumivex
