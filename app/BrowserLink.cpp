/*
 * Runs the opener as a child process and judges it by its signals: a failed start, or a bad end
 * early on, is logged and passed to the callback. Success is not reported.
 */
#include "app/BrowserLink.h"

#include "platform/Log.h"

#include <QElapsedTimer>
#include <QProcess>

#include <memory>

namespace lumivex {

QString linkFailureText(const QUrl& address) {
    return QStringLiteral("Lumivex could not open %1.").arg(address.toDisplayString());
}

void openLink(const QUrl& address, std::function<void(const QString& why)> failed, const QString& opener) {
    // No parent: a browser that the opener became lives on when Lumivex quits.
    auto* process = new QProcess;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    // Shared by the copies of fail in both handlers, so one link reports at most one failure.
    auto told = std::make_shared<bool>(false);
    const auto fail = [address, failed, told](const QString& why) {
        if (*told) return;
        *told = true;
        log::line(QStringLiteral("%1 %2").arg(linkFailureText(address), why));
        if (failed) failed(why);
    };
    QObject::connect(process, &QProcess::errorOccurred, process, [process, opener, fail](QProcess::ProcessError error) {
        // Other errors, such as a crash, are left to the finished handler; after a failed start
        // that signal never comes, so the object is released here.
        if (error != QProcess::FailedToStart) return;
        fail(QStringLiteral("%1 could not be started: %2").arg(opener, process->errorString()));
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, opener, fail, started](int status, QProcess::ExitStatus exit) {
                         process->deleteLater();
                         // The window of 10.0 seconds gives 10000 ms: an exit at 10001 ms is
                         // ignored whatever its status.
                         if (started->elapsed() > qint64(failureWindow * 1000)) return;
                         if (exit == QProcess::NormalExit && status == 0) return;
                         QString said = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
                         if (said.size() > 300) said = said.left(300) + QStringLiteral("…");
                         fail(said.isEmpty() ? QStringLiteral("%1 ended with status %2.").arg(opener).arg(status)
                                             : said);
                     });
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardOutputFile(QProcess::nullDevice());
    // The address goes as a single argument, with no shell to interpret it.
    process->start(opener, {address.toString(QUrl::FullyEncoded)});
}

}  // namespace lumivex
