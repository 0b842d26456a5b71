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

namespace lumivex {
namespace {

std::function<QDBusConnection()>& sessionBus() {
    static std::function<QDBusConnection()> connection = [] { return QDBusConnection::sessionBus(); };
    return connection;
}

class SystemThemeEditorDesktop final : public ThemeEditorDesktop {
public:
    void reveal(const QString& path) override {
        ask(QStringLiteral("ShowItems"), path, QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    }

    void openFolder(const QString& path) override { ask(QStringLiteral("ShowFolders"), path, QUrl::fromLocalFile(path)); }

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
        process->setStandardErrorFile(QProcess::nullDevice());
        auto pending = std::make_shared<std::function<void(MailStart)>>(std::move(done));
        const auto answer = [pending](MailStart start) {
            if (auto reply = std::exchange(*pending, {})) reply(start);
        };
        QObject::connect(process, &QProcess::errorOccurred, process, [process, answer](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart) return;
            answer(MailStart::unavailable);
            process->deleteLater();
        });
        QObject::connect(process, &QProcess::finished, process, [process, answer](int code, QProcess::ExitStatus status) {
            answer(status == QProcess::NormalExit && code == 0 ? MailStart::started : MailStart::failed);
            process->deleteLater();
        });
        QTimer::singleShot(mailStartMilliseconds, Qt::PreciseTimer, process, [answer] { answer(MailStart::started); });
        process->start(program, arguments);
    }

private:
    // Asks the session bus's file manager to show the path; a bus without one opens `fallback`
    // with the desktop's default application instead.
    static void ask(const QString& method, const QString& path, const QUrl& fallback) {
        auto bus = sessionBus()();
        if (!bus.isConnected()) {
            QDesktopServices::openUrl(fallback);
            return;
        }
        auto call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                   QStringLiteral("/org/freedesktop/FileManager1"),
                                                   QStringLiteral("org.freedesktop.FileManager1"), method);
        call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
        // Not awaited: the form goes on.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [fallback](QDBusPendingCallWatcher* finished) {
            if (finished->isError()) QDesktopServices::openUrl(fallback);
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
