#include "themes/editor/ThemeEditorDesktop.h"

#include "platform/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace lumivex {
namespace {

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

    std::optional<int> runMail(const QStringList& arguments) override {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
        if (program.isEmpty()) return std::nullopt;
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForStarted()) return std::nullopt;
        // xdg-email returns once the composer has the message; a composer that never answers
        // should not hold the editor for ever.
        if (!process.waitForFinished(60'000)) {
            process.kill();
            process.waitForFinished();
            return std::nullopt;
        }
        if (process.exitStatus() != QProcess::NormalExit) return std::nullopt;
        return process.exitCode();
    }

private:
    // Asks the session bus's file manager to show the path; a bus without one opens `fallback`
    // with the desktop's default application instead.
    static void ask(const QString& method, const QString& path, const QUrl& fallback) {
        auto bus = QDBusConnection::sessionBus();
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

std::shared_ptr<ThemeEditorDesktop> ThemeEditorDesktop::system() { return std::make_shared<SystemThemeEditorDesktop>(); }

}  // namespace lumivex
