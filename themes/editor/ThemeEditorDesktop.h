#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QDBusConnection;

namespace lumivex {

// What the theme editor asks of the desktop: the file manager, the default application, starting
// a program and the mail composer. Programs always get an argument list, never a shell line.
class ThemeEditorDesktop {
public:
    virtual ~ThemeEditorDesktop() = default;

    // Shows the item selected in the file manager.
    virtual void reveal(const QString& path) = 0;
    // Opens the folder itself in the file manager, and answers on the main thread (perhaps before it
    // returns) whether a program took it.
    virtual void openFolder(const QString& path, std::function<void(bool opened)> done) = 0;
    // Opens the file with the desktop's default application; false when nothing could be started.
    virtual bool openWithDefault(const QString& path) = 0;
    // Starts the program detached; false when it could not be started.
    virtual bool launch(const QString& program, const QStringList& arguments) = 0;
    // How a start of the mail helper went.
    enum class MailStart { started, failed, unavailable };
    // Starts the mail helper with the arguments without waiting for it to end, and answers on the
    // main thread (perhaps before it returns): `unavailable` when it is not installed or could not
    // be started; `failed` when it ends with another status than 0; `started` when it ends with 0,
    // or still runs after `mailStartMilliseconds` (it returns once the mail program has the
    // message, or not at all while that program stays open). A helper still running then that
    // fails later is answered a second time, with `failed`: a slow helper may take seconds to find
    // that there is no mail program at all.
    virtual void startMail(const QStringList& arguments, std::function<void(MailStart)> done) = 0;
    static constexpr int mailStartMilliseconds = 3000;

    // The session bus's file manager, else the folder opened; QProcess; "xdg-email" from PATH.
    static std::shared_ptr<ThemeEditorDesktop> system();
    // The program's session-bus connection of the moment, for system(); Qt's own when none is set.
    static void setSessionBus(std::function<QDBusConnection()> connection);
};

}  // namespace lumivex
