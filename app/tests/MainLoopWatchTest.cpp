// A client of the running program's automation service for the main-loop end-to-end script: one
// connection, asking for a break's status every 50 ms, so that what is measured is the program's
// answer and not a client's start. Skipped unless the script names its files.
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace lumivex {
namespace mainloopwatch {

void writeText(const QString& path, const QByteArray& text) {
    QFile file(path + QStringLiteral(".part"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    QFile::remove(path);
    ASSERT_TRUE(file.rename(path));
}

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// The script names a folder (LUMIVEX_ANSWERS_DIR). "started" appears there once the first answer
// came; while the file "phase" names a phase, the answers count for it, and when it names another
// (or none) "worst-<phase>" says "<ms> ms (answer <n> of <count>)" of its slowest; "stop" ends it.
TEST(MainLoopWatch, AsksForAStatusThroughThePhasesTheScriptNames) {
    const QString folder = qEnvironmentVariable("LUMIVEX_ANSWERS_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "run by the main-loop end-to-end script";
    QDBusInterface intents(QStringLiteral("com.zarvo.lumivex"), QStringLiteral("/Intents"),
                           QStringLiteral("com.zarvo.lumivex.Intents"), QDBusConnection::sessionBus());
    intents.setTimeout(30000);
    const auto ask = [&] { return intents.call(QStringLiteral("GetBreakStatus"), QStringLiteral("Micro")); };
    const QDBusMessage first = ask();
    ASSERT_NE(first.type(), QDBusMessage::ErrorMessage) << first.errorMessage().toStdString();
    writeText(folder + QStringLiteral("/started"), "started\n");
    QString phase;
    qint64 worst = 0;
    int when = 0, count = 0;
    const auto report = [&] {
        if (phase.isEmpty()) return;
        writeText(folder + QStringLiteral("/worst-") + phase,
                  QStringLiteral("%1 ms (answer %2 of %3)\n").arg(worst).arg(when).arg(count).toUtf8());
    };
    while (!QFile::exists(folder + QStringLiteral("/stop"))) {
        const QString now = readText(folder + QStringLiteral("/phase"));
        if (now != phase) {
            report();
            phase = now;
            worst = 0;
            when = count = 0;
        }
        QElapsedTimer timer;
        timer.start();
        const QDBusMessage answer = ask();
        const qint64 ms = timer.elapsed();
        if (!phase.isEmpty()) {
            EXPECT_NE(answer.type(), QDBusMessage::ErrorMessage) << answer.errorMessage().toStdString();
            ++count;
            if (ms > worst) {
                worst = ms;
                when = count;
            }
        }
        QThread::msleep(50);
    }
    report();
}

}  // namespace mainloopwatch
}  // namespace lumivex
