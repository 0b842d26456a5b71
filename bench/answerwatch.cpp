// Asks the running lumivex for a break's status over the session bus every 50 ms, on one connection,
// without waiting for the last answer first, until its standard input closes; then prints
//   worst <ms> answers <n> failures <n>
// where worst is the longest any question waited (one still unanswered at the end counts as far as
// it got). lumivex answers on its main thread, so a slow answer is its event loop standing still; a
// client of its own per question (gdbus, lumivexctl) would add its own start to every figure.
//   lumivex-bench-answerwatch [break name]      (Micro unless given)
// Each answer slower than 20 ms is printed as it comes: "slow <epoch seconds asked> <ms>".
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <map>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QString name = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Micro");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "answerwatch: no session bus\n");
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    qint64 worst = 0;
    int answers = 0;
    int failures = 0;
    quint64 lastQuestion = 0;
    std::map<quint64, qint64> waiting;  // question -> when it was asked (ms on `clock`)

    QTimer ask;
    ask.setTimerType(Qt::PreciseTimer);
    ask.setInterval(50);
    QObject::connect(&ask, &QTimer::timeout, [&] {
        auto call = QDBusMessage::createMethodCall(QStringLiteral("com.zarvo.lumivex"), QStringLiteral("/Intents"),
                                                   QStringLiteral("com.zarvo.lumivex.Intents"),
                                                   QStringLiteral("GetBreakStatus"));
        call << name;
        const quint64 question = ++lastQuestion;
        const qint64 asked = clock.elapsed();
        const double askedAt = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        waiting.emplace(question, asked);
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 60000));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [&, question, asked, askedAt](QDBusPendingCallWatcher* done) {
            const qint64 took = clock.elapsed() - asked;
            waiting.erase(question);
            worst = std::max(worst, took);
            ++answers;
            if (done->isError()) ++failures;
            if (took > 20) std::printf("slow %.3f %lld\n", askedAt, static_cast<long long>(took));
            std::fflush(stdout);
            done->deleteLater();
        });
    });
    ask.start();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char bytes[256];
        if (read(STDIN_FILENO, bytes, sizeof bytes) > 0) return;
        input.setEnabled(false);
        ask.stop();
        for (const auto& [question, asked] : waiting) worst = std::max(worst, clock.elapsed() - asked);
        std::printf("worst %lld answers %d failures %d\n", static_cast<long long>(worst), answers, failures);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return QCoreApplication::exec();
}
