// lumivexctl: runs one automation intent in the running Lumivex over the session bus, prints the
// intent's answer, and exits non-zero with the refusal's text when it is refused.
#include "app/IntentBus.h"

#include <QCoreApplication>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <optional>

using lumivex::intentbus::BreakRecord;
namespace bus = lumivex::intentbus;

namespace {

enum Exit { ok = 0, refused = 1, usage = 2, unreachable = 3 };

const char* const usageText =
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
    "BREAK is a break's name or identifier.\n";

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}
QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

class Client {
public:
    Client() : interface_(bus::serviceName, bus::objectPath, bus::interfaceName, QDBusConnection::sessionBus()) {
        // The service may wait up to ten seconds for Lumivex to finish starting.
        interface_.setTimeout(30000);
    }

    std::optional<QDBusMessage> call(const QString& method, const QVariantList& arguments) {
        if (!QDBusConnection::sessionBus().isConnected()) {
            err() << "Lumivex cannot be reached: there is no session bus.\n";
            exitCode = unreachable;
            return std::nullopt;
        }
        QDBusMessage reply = interface_.callWithArgumentList(QDBus::Block, method, arguments);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            if (reply.errorName() == bus::unavailableError || reply.errorName() == bus::cancelledError) {
                err() << reply.errorMessage() << '\n';
                exitCode = refused;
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

    // The identifier of the break the user named: an identifier as it is, else the one break whose
    // name reads the same (ignoring case and accents); otherwise the text itself, which the service
    // then reports as a break that does not exist.
    std::optional<QString> breakIdentifier(const QString& text) {
        const auto list = records(QStringLiteral("SuggestedEntities"));
        if (!list) return std::nullopt;
        for (const auto& record : *list)
            if (record.id == text) return record.id;
        for (const auto& record : *list)
            if (bus::folded(record.name) == bus::folded(text)) return record.id;
        return text;
    }

    int exitCode = ok;

private:
    QDBusInterface interface_;
};

bool isMinutes(const QString& text, qint64* minutes) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (ok) *minutes = value;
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

int fail(const char* message) {
    err() << message << '\n' << usageText;
    return usage;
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

    // The optional break is every argument but a trailing number of minutes, joined by spaces.
    std::optional<qint64> minutes;
    bool indefinitely = false;
    const bool takesMinutes = command == QStringLiteral("pause") || command == QStringLiteral("postpone") ||
                              command == QStringLiteral("make-due");
    if (takesMinutes && !args.isEmpty()) {
        if (command == QStringLiteral("pause") &&
            (args.last() == QStringLiteral("forever") || args.last() == QStringLiteral("indefinitely"))) {
            indefinitely = true;
            args.removeLast();
        } else if (qint64 value = 0; isMinutes(args.last(), &value)) {
            minutes = value;
            args.removeLast();
        }
    }
    const QString named = args.join(QLatin1Char(' '));
    QString breakId;
    if (!named.isEmpty() && command != QStringLiteral("search")) {
        const auto identifier = client.breakIdentifier(named);
        if (!identifier) return client.exitCode;
        breakId = *identifier;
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
        if (named.isEmpty()) return fail("make-due needs a break.");
        reply = client.call(QStringLiteral("MakeBreakDueIn"), {breakId, minutes.value_or(5)});
    } else if (command == QStringLiteral("skip")) {
        if (!named.isEmpty()) return fail("skip takes no break: it skips the running one.");
        reply = client.call(QStringLiteral("SkipCurrentBreak"), {});
    } else if (command == QStringLiteral("reset")) {
        reply = client.call(QStringLiteral("ResetBreakSchedule"), {breakId});
    } else if (command == QStringLiteral("status")) {
        reply = client.call(QStringLiteral("GetBreakStatus"), {breakId});
    } else if (command == QStringLiteral("list") || command == QStringLiteral("search")) {
        if (command == QStringLiteral("search") && named.isEmpty()) return fail("search needs a text.");
        const auto list = command == QStringLiteral("list")
                              ? client.records(QStringLiteral("SuggestedEntities"))
                              : client.records(QStringLiteral("EntitiesMatching"), {named});
        if (!list) return client.exitCode;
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
