// lumivexctl: runs one automation intent in the running Lumivex over the session bus, prints the
// intent's answer, and exits non-zero with the refusal's text when it is refused.
#include "app/IntentBus.h"
#include "app/IntentLimits.h"
#include "platform/desktop/SessionBusProbe.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QStringList>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

#include <unistd.h>

using lumivex::intentbus::BreakRecord;
using lumivex::intentlimits::maximumMinutes;
namespace bus = lumivex::intentbus;

namespace {

enum Exit { ok = 0, refused = 1, usage = 2, unreachable = 3 };

const QString usageText = QStringLiteral(
    "usage: lumivexctl <command> [arguments]\n"
    "  start [BREAK]                      start BREAK, or the break due next\n"
    "  pause [BREAK] [MINUTES|forever]    pause BREAK, or all breaks (30 minutes unless given)\n"
    "  resume [BREAK]                     resume BREAK, or all breaks\n"
    "  postpone [BREAK] [MINUTES]         postpone BREAK, or the running break (5 minutes)\n"
    "  make-due BREAK [MINUTES]           make BREAK due in MINUTES (5; 0 is now)\n"
    "  skip                               skip the running break\n"
    "  reset [BREAK]                      reset the schedule of BREAK, or of all breaks\n"
    "  status [BREAK]                     the state of BREAK, or of the current or next break\n"
    "  list                               every break\n"
    "  search TEXT                        the breaks whose names contain TEXT\n"
    "BREAK is a break's name or identifier. MINUTES is a whole number from 1 to %1 (365 days);\n"
    "make-due also takes 0.\n").arg(maximumMinutes);

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}
QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

// How long a call waits for Lumivex's answer: a little past the ten seconds the service may wait
// for Lumivex to finish starting.
constexpr int callTimeoutMs = 12000;
// How long the session bus has to answer a new connection.
constexpr int busAnswerMs = 2000;

// Qt connects to the bus on a thread of its own and waits for it without a time limit, and a bus
// that stops between our check and Qt's connection would hold the program forever: while the
// watchdog is armed, it ends the program with the unreachable status when its time is up.
const char* watchdogMessage = "";
void onWatchdog(int) {
    const ssize_t length = ssize_t(std::strlen(watchdogMessage));
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, watchdogMessage, size_t(length));
    ::_exit(unreachable);
}
class Watchdog {
public:
    Watchdog(unsigned seconds, const char* message) {
        watchdogMessage = message;
        struct sigaction action {};
        action.sa_handler = onWatchdog;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGALRM, &action, nullptr);
        ::alarm(seconds);
    }
    ~Watchdog() { ::alarm(0); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
};

class Client {
public:
    std::optional<QDBusMessage> call(const QString& method, const QVariantList& arguments) {
        if (!connected()) return std::nullopt;
        QDBusMessage message = QDBusMessage::createMethodCall(bus::serviceName, bus::objectPath, bus::interfaceName, method);
        message.setArguments(arguments);
        QDBusMessage reply;
        QElapsedTimer waited;
        waited.start();
        {
            const Watchdog watchdog(callTimeoutMs / 1000 + 5, "Lumivex cannot be reached: the session bus does not answer.\n");
            reply = QDBusConnection::sessionBus().call(message, QDBus::Block, callTimeoutMs);
        }
        if (reply.type() == QDBusMessage::ErrorMessage) {
            const QDBusError::ErrorType type = QDBusError(reply).type();
            if (reply.errorName() == bus::unavailableError || reply.errorName() == bus::cancelledError) {
                err() << reply.errorMessage() << '\n';
                exitCode = refused;
            } else if (type == QDBusError::NoReply || type == QDBusError::Timeout || type == QDBusError::TimedOut) {
                // The bus gives the same error when Lumivex ends (killed, say) while the call waits:
                // an answer that failed before its time was up is no timeout. The call's own timer is
                // a coarse one, which may fire up to a twentieth of its time early.
                if (waited.elapsed() < callTimeoutMs * 9 / 10)
                    err() << "Lumivex cannot be reached: it went away before it answered (after "
                          << QString::number(double(waited.elapsed()) / 1000.0, 'f', 1) << " seconds).\n";
                else
                    err() << "Lumivex cannot be reached: it did not answer within " << callTimeoutMs / 1000 << " seconds.\n";
                exitCode = unreachable;
            } else {
                err() << "Lumivex is not running or cannot be reached (" << reply.errorMessage() << ").\n";
                exitCode = unreachable;
            }
            return std::nullopt;
        }
        return reply;
    }

    std::optional<QList<BreakRecord>> records(const QString& method, const QVariantList& arguments = {}) {
        const auto reply = call(method, arguments);
        if (!reply || reply->arguments().isEmpty()) return std::nullopt;
        QList<BreakRecord> list;
        reply->arguments().constFirst().value<QDBusArgument>() >> list;
        return list;
    }

    // The identifier of the break a text names: an identifier as it is, else the one break whose
    // name reads the same (ignoring case and accents).
    static std::optional<QString> breakNamed(const QList<BreakRecord>& list, const QString& text) {
        // Identifiers are UUIDs, which compare without regard to case.
        for (const auto& record : list)
            if (record.id.compare(text, Qt::CaseInsensitive) == 0) return record.id;
        for (const auto& record : list)
            if (bus::folded(record.name) == bus::folded(text)) return record.id;
        return std::nullopt;
    }

    int exitCode = ok;

private:
    // The session bus, once: asked on a socket of our own first, so a bus that takes connections
    // but never answers (its daemon stopped) is found within busAnswerMs.
    bool connected() {
        if (checkedBus_) return busConnected_;
        checkedBus_ = true;
        if (lumivex::SessionBusProbe::ask({}, busAnswerMs) == lumivex::SessionBusProbe::Answer::silent) {
            err() << "Lumivex cannot be reached: the session bus does not answer.\n";
            exitCode = unreachable;
            return false;
        }
        const Watchdog watchdog(busAnswerMs / 1000 + 3, "Lumivex cannot be reached: the session bus does not answer.\n");
        if (!QDBusConnection::sessionBus().isConnected()) {
            err() << "Lumivex cannot be reached: there is no session bus.\n";
            exitCode = unreachable;
            return false;
        }
        busConnected_ = true;
        return true;
    }

    bool checkedBus_ = false;
    bool busConnected_ = false;
};

bool isWholeNumber(const QString& text, qint64* value) {
    bool ok = false;
    *value = text.toLongLong(&ok);
    return ok;
}

bool isForever(const QString& text) { return text == QStringLiteral("forever") || text == QStringLiteral("indefinitely"); }

// A text written where the minutes go: a number of any form, whole or not.
bool looksLikeNumber(const QString& text) {
    bool ok = false;
    text.toDouble(&ok);
    return ok;
}

void printRecord(const BreakRecord& record) {
    QStringList flags;
    if (record.isActive) flags << QStringLiteral("running");
    if (record.isPaused) flags << QStringLiteral("paused");
    flags << (record.isEnabled ? QStringLiteral("enabled") : QStringLiteral("disabled"));
    out() << record.name << '\t' << record.id << '\t' << flags.join(QLatin1Char(','))
          << '\t' << (record.nextDueDate.isEmpty() ? QStringLiteral("-") : record.nextDueDate) << '\n';
}

int fail(const QString& message) {
    err() << message << '\n' << usageText;
    return usage;
}

// What each command takes, for the message about an argument too many.
QString takes(const QString& command) {
    if (command == QStringLiteral("pause")) return QStringLiteral("takes at most a break and a number of minutes or forever");
    if (command == QStringLiteral("postpone")) return QStringLiteral("takes at most a break and a number of minutes");
    if (command == QStringLiteral("make-due")) return QStringLiteral("takes a break and at most a number of minutes");
    if (command == QStringLiteral("skip")) return QStringLiteral("takes no arguments: it skips the running break");
    if (command == QStringLiteral("list")) return QStringLiteral("takes no arguments");
    return QStringLiteral("takes at most a break");
}

int tooMany(const QString& command, const QString& argument) {
    return fail(QStringLiteral("\"%1\" is one argument too many: %2 %3.").arg(argument, command, takes(command)));
}

int badMinutes(const QString& command, const QString& argument) {
    return fail(QStringLiteral("\"%1\" is not a number of minutes: %2 takes a whole number from %3 to %4.")
                    .arg(argument, command, QString::number(command == QStringLiteral("make-due") ? 0 : 1),
                         QString::number(maximumMinutes)));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bus::registerTypes();
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == QStringLiteral("-h") || args.first() == QStringLiteral("--help")) {
        out() << usageText;
        return args.isEmpty() ? usage : ok;
    }
    const QString command = args.takeFirst();
    Client client;

    const bool takesBreak = command == QStringLiteral("start") || command == QStringLiteral("pause") ||
                            command == QStringLiteral("resume") || command == QStringLiteral("postpone") ||
                            command == QStringLiteral("make-due") || command == QStringLiteral("reset") ||
                            command == QStringLiteral("status");
    bool indefinitely = false;
    if (command == QStringLiteral("pause") && !args.isEmpty() && isForever(args.last())) {
        indefinitely = true;
        args.removeLast();
    }
    const bool takesMinutes = !indefinitely && (command == QStringLiteral("pause") || command == QStringLiteral("postpone") ||
                                                command == QStringLiteral("make-due"));
    if ((command == QStringLiteral("skip") || command == QStringLiteral("list")) && !args.isEmpty())
        return tooMany(command, args.first());

    // A break's name may hold spaces, so the break is a run of leading arguments; after it may come
    // the minutes. What follows a break that cannot be read as the command's minutes is a usage
    // error about that argument, not a break that "no longer exists"; words that name no break are
    // answered first as a break that does not exist, whatever follows them.
    const QString named = args.join(QLatin1Char(' '));
    std::optional<qint64> minutes;
    QString minutesArgument;
    QString breakId;
    if (takesBreak && !args.isEmpty()) {
        const auto list = client.records(QStringLiteral("SuggestedEntities"));
        if (!list) return client.exitCode;
        const auto leading = [&](qsizetype count) { return args.first(count).join(QLatin1Char(' ')); };
        bool found = false;
        // The usual form: a whole number last, after the break if there is one.
        if (qint64 value = 0; takesMinutes && isWholeNumber(args.last(), &value)) {
            const QString name = leading(args.size() - 1);
            const auto id = name.isEmpty() ? std::optional<QString>(QString()) : Client::breakNamed(*list, name);
            if (id) {
                found = true;
                breakId = *id;
                minutes = value;
                minutesArgument = args.last();
            }
        }
        if (!found) {
            if (const auto id = Client::breakNamed(*list, named)) {
                found = true;
                breakId = *id;
            }
        }
        // A break followed by something else: the longest leading run that names one.
        for (qsizetype count = args.size() - 1; !found && count > 0; --count) {
            const auto id = Client::breakNamed(*list, leading(count));
            if (!id) continue;
            found = true;
            breakId = *id;
            const QStringList rest = args.mid(count);
            // "forever" is complete: a word after it is the one too many.
            if (command == QStringLiteral("pause") && isForever(rest.first()) && rest.size() > 1)
                return tooMany(command, rest.at(1));
            if (!takesMinutes) return tooMany(command, rest.first());
            qint64 value = 0;
            if (!isWholeNumber(rest.first(), &value)) return badMinutes(command, rest.first());
            if (rest.size() > 1) return tooMany(command, rest.at(1));
            minutes = value;
            minutesArgument = rest.first();
        }
        if (!found) {
            // A lone number where the minutes go names no break: it is the minutes, wrongly written.
            if (takesMinutes && args.size() == 1 && looksLikeNumber(args.last())) return badMinutes(command, args.last());
            if (command == QStringLiteral("pause") && isForever(args.first()) && args.size() > 1)
                return tooMany(command, args.at(1));
            // Leading words that name no break: the service answers that the break does not
            // exist, whatever follows them. A whole number after them is the minutes, not part of
            // the name.
            qint64 value = 0;
            const bool minutesLast = takesMinutes && args.size() > 1 && isWholeNumber(args.last(), &value);
            breakId = minutesLast ? leading(args.size() - 1) : named;
        }
    }
    if (minutes) {
        const qint64 least = command == QStringLiteral("make-due") ? 0 : 1;
        if (*minutes < least || *minutes > maximumMinutes) return badMinutes(command, minutesArgument);
    }

    std::optional<QDBusMessage> reply;
    if (command == QStringLiteral("start")) {
        reply = client.call(QStringLiteral("StartBreak"), {breakId});
    } else if (command == QStringLiteral("pause")) {
        reply = client.call(QStringLiteral("PauseBreaks"),
                            {breakId, minutes.value_or(30), indefinitely});
    } else if (command == QStringLiteral("resume")) {
        reply = client.call(QStringLiteral("ResumeBreaks"), {breakId});
    } else if (command == QStringLiteral("postpone")) {
        reply = client.call(QStringLiteral("PostponeBreak"), {breakId, minutes.value_or(5)});
    } else if (command == QStringLiteral("make-due")) {
        if (breakId.isEmpty()) return fail(QStringLiteral("make-due needs a break."));
        reply = client.call(QStringLiteral("MakeBreakDueIn"), {breakId, minutes.value_or(5)});
    } else if (command == QStringLiteral("skip")) {
        reply = client.call(QStringLiteral("SkipCurrentBreak"), {});
    } else if (command == QStringLiteral("reset")) {
        reply = client.call(QStringLiteral("ResetBreakSchedule"), {breakId});
    } else if (command == QStringLiteral("status")) {
        reply = client.call(QStringLiteral("GetBreakStatus"), {breakId});
    } else if (command == QStringLiteral("list") || command == QStringLiteral("search")) {
        if (command == QStringLiteral("search") && named.isEmpty()) return fail(QStringLiteral("search needs a text."));
        const auto list = command == QStringLiteral("list")
                              ? client.records(QStringLiteral("SuggestedEntities"))
                              : client.records(QStringLiteral("EntitiesMatching"), {named});
        if (!list) return client.exitCode;
        // An empty answer is said, so a script can tell "nothing matched" from "nothing printed yet".
        if (list->isEmpty()) {
            err() << (command == QStringLiteral("list") ? QStringLiteral("There are no breaks in Lumivex.")
                                                        : QStringLiteral("No break's name contains \u201c%1\u201d.").arg(named))
                  << '\n';
            return command == QStringLiteral("list") ? ok : refused;
        }
        for (const auto& record : *list) printRecord(record);
        return ok;
    } else {
        err() << "unknown command: " << command << '\n' << usageText;
        return usage;
    }
    if (!reply) return client.exitCode;
    out() << reply->arguments().value(0).toString() << '\n';
    return ok;
}
