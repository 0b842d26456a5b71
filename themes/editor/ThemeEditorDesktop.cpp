/*
 * Carries out the theme editor's desktop requests: paths go to the session bus's file manager,
 * files to their default application, programs to a detached process and mail to xdg-email.
 * Showing an item and opening a folder share one helper, which falls back to the default
 * application when the bus or its file manager fails. The mail start is a race between the
 * helper's end, a failed start and a timer, which share one record holding the callback. Later
 * answers come through signals, so an event loop has to run, though some arrive before the call
 * returns.
 */
#include "themes/editor/ThemeEditorDesktop.h"

#include "platform/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace lumivex {
namespace {

// One holder for the whole program, handed out by reference so that setSessionBus can replace what
// is in it. ask calls it anew for each request and so picks up a connection set later.
std::function<QDBusConnection()>& sessionBus() {
    static std::function<QDBusConnection()> connection = [] { return QDBusConnection::sessionBus(); };
    return connection;
}

class SystemThemeEditorDesktop final : public ThemeEditorDesktop {
public:
    void reveal(const QString& path) override {
        // The fallback is the folder around the item: the default application for the path itself
        // would open a file instead of showing where it lies.
        ask(QStringLiteral("ShowItems"), path, QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    }

    void openFolder(const QString& path, std::function<void(bool opened)> done) override {
        ask(QStringLiteral("ShowFolders"), path, QUrl::fromLocalFile(path), std::move(done));
    }

    bool openWithDefault(const QString& path) override { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

    bool launch(const QString& program, const QStringList& arguments) override {
        return QProcess::startDetached(program, arguments);
    }

    void startMail(const QStringList& arguments, std::function<void(MailStart)> done) override {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
        if (program.isEmpty()) return done(MailStart::unavailable);
        // Never waited for: a mail program that stays open keeps the helper running as long. The
        // process lets itself go once it has ended, however late.
        auto* process = new QProcess;
        process->setStandardOutputFile(QProcess::nullDevice());
        struct Run {
            std::function<void(MailStart)> done;
            bool answered = false;
            QByteArray errors;
        };
        auto run = std::make_shared<Run>();
        run->done = std::move(done);
        // What the helper says on failure goes to the log, within reason.
        QObject::connect(process, &QProcess::readyReadStandardError, process, [process, run] {
            const QByteArray more = process->readAllStandardError();
            // Keeps the first 4096 bytes: with 4000 held, a further 200 add 96. The pipe is still
            // emptied, whatever is kept.
            run->errors.append(more.left(std::max<qsizetype>(0, 4096 - run->errors.size())));
        });
        QObject::connect(process, &QProcess::errorOccurred, process, [process, run](QProcess::ProcessError error) {
            // A helper that did not start emits no finished signal, so the answer and the cleanup
            // happen here; other errors leave both to that handler.
            if (error != QProcess::FailedToStart) return;
            if (auto reply = std::exchange(run->done, {})) reply(MailStart::unavailable);
            process->deleteLater();
        });
        QObject::connect(process, &QProcess::finished, process, [process, run](int code, QProcess::ExitStatus status) {
            const bool ok = status == QProcess::NormalExit && code == 0;
            if (!ok) {
                const QString said = QString::fromLocal8Bit(run->errors).trimmed();
                log::line(QStringLiteral("Unable to open a pre-filled email: xdg-email %1%2")
                              .arg(status == QProcess::NormalExit ? QStringLiteral("ended with status %1").arg(code)
                                                                  : QStringLiteral("crashed"),
                                   said.isEmpty() ? QString() : QStringLiteral(": ") + said.section(QLatin1Char('\n'), -1)));
            }
            // A late failure is told too; a late success was already taken for one.
            if (auto reply = std::exchange(run->done, {}); reply && (!run->answered || !ok))
                reply(ok ? MailStart::started : MailStart::failed);
            process->deleteLater();
        });
        // The process is the timer's context, so a helper that ended and was deleted earlier
        // cancels it. The callback is called but kept, which lets a later failure be told through
        // it.
        QTimer::singleShot(mailStartMilliseconds, Qt::PreciseTimer, process, [run] {
            if (run->answered || !run->done) return;
            run->answered = true;
            run->done(MailStart::started);
        });
        process->start(program, arguments);
    }

private:
    // Asks the session bus's file manager to show the path; a bus without one opens `fallback`
    // with the desktop's default application instead. `done` hears whether either took it.
    static void ask(const QString& method, const QString& path, const QUrl& fallback,
                    std::function<void(bool opened)> done = {}) {
        auto bus = sessionBus()();
        if (!bus.isConnected()) {
            const bool opened = QDesktopServices::openUrl(fallback);
            if (done) done(opened);
            return;
        }
        auto call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                   QStringLiteral("/org/freedesktop/FileManager1"),
                                                   QStringLiteral("org.freedesktop.FileManager1"), method);
        call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
        // Not awaited: the form goes on.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [fallback, done = std::move(done)](QDBusPendingCallWatcher* finished) {
            // The reply's content is not read: no error within 5000 milliseconds counts as opened,
            // while an error or a timeout tries the fallback, whose own result is then the answer.
            const bool opened = !finished->isError() || QDesktopServices::openUrl(fallback);
            if (done) done(opened);
            finished->deleteLater();
        });
    }
};

}  // namespace

void ThemeEditorDesktop::setSessionBus(std::function<QDBusConnection()> connection) {
    sessionBus() = std::move(connection);
}

std::shared_ptr<ThemeEditorDesktop> ThemeEditorDesktop::system() { return std::make_shared<SystemThemeEditorDesktop>(); }

}  // namespace lumivex
