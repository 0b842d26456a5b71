/*
 * Translates between the typed messages and the JSON objects that travel in frames. encode writes
 * the type name and then the fields of the held alternative; decode looks up the type, reads the
 * fields through Fields and returns either a message or an error text. A new message type needs a
 * branch in both read and encode with the same keys, and one that carries a request id also needs
 * its place in requestId, setRequestId and the error path of decode.
 */
#include "model/ipc/Messages.h"

#include "core/JsonReader.h"

#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace lumivex::ipc {
namespace {

// Joins several lambdas into one callable with an overload for each message type, so std::visit
// picks by type. An alternative without a matching lambda does not compile.
template <typename... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Written out for compilers without C++20's deduction for aggregates (clang 14 builds the fuzzers).
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// An absent value becomes JSON null here and in the two helpers below; optionalString reads null
// back as absent. An empty text stays an empty text, so the two remain distinct.
QJsonValue text(const std::optional<QString>& value) { return value ? QJsonValue(*value) : QJsonValue(); }
// A document travels as one JSON string holding its UTF-8 text, not as a nested object, and
// Fields::document turns it back into bytes.
QJsonValue bytes(const std::optional<QByteArray>& value) {
    return value ? QJsonValue(QString::fromUtf8(*value)) : QJsonValue();
}
QJsonValue date(const std::optional<Date>& value) { return value ? QJsonValue(value->toISOString()) : QJsonValue(); }
// JSON has no infinity or NaN: a length that is no finite number travels as null.
QJsonValue seconds(double value) { return std::isfinite(value) ? QJsonValue(value) : QJsonValue(); }

// Reads the fields of one message; the first wrong field stops it with its name.
class Fields {
public:
    // Keeps only a reference, so the object must outlive the reader.
    explicit Fields(const QJsonObject& object) : object_(object) {}

    QString string(const QString& key) {
        const QJsonValue value = object_.value(key);
        // The comma records the error and then returns a placeholder. Reading goes on with such
        // placeholders after a failure, and decode discards the whole message once error() is set.
        if (!value.isString()) return fail(key, QStringLiteral("a text")), QString();
        return value.toString();
    }
    std::optional<QString> optionalString(const QString& key) {
        const QJsonValue value = object_.value(key);
        // A missing key gives an undefined value, which counts as absent just like null. A value
        // of another type, such as a number, falls through to string() and becomes an error.
        if (value.isNull() || value.isUndefined()) return std::nullopt;
        return string(key);
    }
    std::optional<QByteArray> document(const QString& key) {
        const auto value = optionalString(key);
        if (!value) return std::nullopt;
        return value->toUtf8();
    }
    bool boolean(const QString& key) {
        const QJsonValue value = object_.value(key);
        if (!value.isBool()) return fail(key, QStringLiteral("true or false")), false;
        return value.toBool();
    }
    // Whole numbers only, in the exact 64-bit range.
    qint64 integer(const QString& key) {
        // A conversion failure arrives as an exception; it is turned into the same kind of
        // recorded error as for the other fields, so that no exception of this type leaves the
        // reader.
        try {
            return JsonReader::toInteger(object_.value(key), key);
        } catch (const DecodingError&) {
            return fail(key, QStringLiteral("a whole number")), 0;
        }
    }
    // A number, or null for one that is not finite.
    double seconds(const QString& key) {
        const QJsonValue value = object_.value(key);
        // Infinity is encoded as null and comes back as infinity. NaN also travels as null, so it
        // too arrives as infinity. A missing key is undefined, not null, and fails the next check.
        if (value.isNull()) return std::numeric_limits<double>::infinity();
        if (!value.isDouble()) return fail(key, QStringLiteral("a number or null")), 0;
        return value.toDouble();
    }
    // A length that is missing or not a finite number of seconds, zero or more, tells nothing: a peer
    // that does not know the field, or a bad one, still gets its message through.
    std::optional<double> optionalSeconds(const QString& key) const {
        // Unlike seconds(), this records no error: -1, null, a text and a missing key all give no
        // value, while 0 is kept as a real length.
        const QJsonValue value = object_.value(key);
        if (!value.isDouble()) return std::nullopt;
        const double seconds = value.toDouble();
        if (!std::isfinite(seconds) || seconds < 0) return std::nullopt;
        return seconds;
    }
    std::optional<Date> optionalDate(const QString& key) {
        const auto value = optionalString(key);
        if (!value) return std::nullopt;
        const auto parsed = Date::fromISOString(*value);
        // A text that does not parse makes the message fail; without the recorded error it would
        // look the same as an absent date.
        if (!parsed) fail(key, QStringLiteral("an ISO-8601 date"));
        return parsed;
    }

    const QString& error() const { return error_; }

private:
    void fail(const QString& key, const QString& expected) {
        // Only the first error is kept, so the report names the first wrong field in reading
        // order.
        if (error_.isEmpty()) error_ = QStringLiteral("\"%1\" must be %2").arg(key, expected);
    }

    const QJsonObject& object_;
    QString error_;
};

// Builds the message whose type name matches. Braced initializers are evaluated from left to
// right, so fields are read, and errors found, in the written order. With an unknown name, known
// is false and the returned Hello is a mere placeholder that decode must not use.
Message read(const QString& type, Fields& f, bool* known) {
    *known = true;
    if (type == Hello::type) return Hello{f.integer(QStringLiteral("protocol")), f.string(QStringLiteral("program"))};
    if (type == StartBreak::type) {
        StartBreak m;
        m.breakDocument = f.document(QStringLiteral("break"));
        m.state = f.document(QStringLiteral("state"));
        m.duration = f.seconds(QStringLiteral("duration"));
        m.endDate = f.optionalDate(QStringLiteral("endDate"));
        m.isPreview = f.boolean(QStringLiteral("isPreview"));
        m.settings = f.document(QStringLiteral("settings"));
        m.message = f.document(QStringLiteral("message"));
        return m;
    }
    if (type == FlashScreen::type)
        return FlashScreen{f.integer(QStringLiteral("id")), f.document(QStringLiteral("options"))};
    if (type == StopBreak::type) return StopBreak{f.integer(QStringLiteral("deferMinutes"))};
    if (type == EndStaleBreak::type) return EndStaleBreak{f.integer(QStringLiteral("id"))};
    if (type == StartingBreak::type) return StartingBreak{f.string(QStringLiteral("breakIdentifier"))};
    if (type == BeginningBreak::type) return BeginningBreak{f.string(QStringLiteral("breakIdentifier"))};
    if (type == EndingBreak::type)
        return EndingBreak{f.string(QStringLiteral("breakIdentifier")), f.boolean(QStringLiteral("finished"))};
    // The length is optional here and in ServedBreak, so a message without a usable one is still
    // accepted.
    if (type == EndedBreak::type)
        return EndedBreak{f.string(QStringLiteral("breakIdentifier")), f.integer(QStringLiteral("deferMinutes")),
                          f.optionalSeconds(QStringLiteral("shownSeconds"))};
    if (type == ServedBreak::type)
        return ServedBreak{f.string(QStringLiteral("breakIdentifier")), f.optionalSeconds(QStringLiteral("shownSeconds"))};
    if (type == ClickedMessage::type) return ClickedMessage{f.string(QStringLiteral("messageIdentifier"))};
    if (type == DismissedMessage::type) return DismissedMessage{f.string(QStringLiteral("messageIdentifier"))};
    if (type == PerformManualAction::type)
        return PerformManualAction{f.integer(QStringLiteral("id")), f.string(QStringLiteral("actionIdentifier")),
                                   f.string(QStringLiteral("breakIdentifier"))};
    if (type == Quitting::type) return Quitting{f.string(QStringLiteral("reason"))};
    if (type == Reply::type) return Reply{f.integer(QStringLiteral("re")), f.optionalString(QStringLiteral("error"))};
    *known = false;
    return Hello{};
}

}  // namespace

QString typeOf(const Message& message) {
    return std::visit([](const auto& m) { return std::decay_t<decltype(m)>::type; }, message);
}

// Gives the id only for messages that expect an answer. HelperConnection uses it to note which
// received requests are still open. Reply is left out on purpose: its re names an earlier request
// and does not start a new one.
std::optional<qint64> requestId(const Message& message) {
    if (const auto* flash = std::get_if<FlashScreen>(&message)) return flash->id;
    if (const auto* action = std::get_if<PerformManualAction>(&message)) return action->id;
    if (const auto* stale = std::get_if<EndStaleBreak>(&message)) return stale->id;
    return std::nullopt;
}

// At most one branch applies, since a message holds a single alternative. Other types are left
// unchanged.
void setRequestId(Message& message, qint64 id) {
    if (auto* flash = std::get_if<FlashScreen>(&message)) flash->id = id;
    if (auto* action = std::get_if<PerformManualAction>(&message)) action->id = id;
    if (auto* stale = std::get_if<EndStaleBreak>(&message)) stale->id = id;
}

QJsonObject encode(const Message& message) {
    QJsonObject o;
    o.insert(QStringLiteral("type"), typeOf(message));
    std::visit(Overloaded{
                   [&](const Hello& m) {
                       o.insert(QStringLiteral("protocol"), m.protocol);
                       o.insert(QStringLiteral("program"), m.program);
                   },
                   [&](const StartBreak& m) {
                       o.insert(QStringLiteral("break"), bytes(m.breakDocument));
                       o.insert(QStringLiteral("state"), bytes(m.state));
                       // A break without a finite length is sent as null here, because JSON
                       // numbers cannot express infinity.
                       o.insert(QStringLiteral("duration"), seconds(m.duration));
                       o.insert(QStringLiteral("endDate"), date(m.endDate));
                       o.insert(QStringLiteral("isPreview"), m.isPreview);
                       o.insert(QStringLiteral("settings"), bytes(m.settings));
                       o.insert(QStringLiteral("message"), bytes(m.message));
                   },
                   [&](const FlashScreen& m) {
                       o.insert(QStringLiteral("id"), m.id);
                       o.insert(QStringLiteral("options"), bytes(m.options));
                   },
                   [&](const StopBreak& m) { o.insert(QStringLiteral("deferMinutes"), m.deferMinutes); },
                   [&](const EndStaleBreak& m) { o.insert(QStringLiteral("id"), m.id); },
                   [&](const StartingBreak& m) { o.insert(QStringLiteral("breakIdentifier"), m.breakIdentifier); },
                   [&](const BeginningBreak& m) { o.insert(QStringLiteral("breakIdentifier"), m.breakIdentifier); },
                   [&](const EndingBreak& m) {
                       o.insert(QStringLiteral("breakIdentifier"), m.breakIdentifier);
                       o.insert(QStringLiteral("finished"), m.finished);
                   },
                   [&](const EndedBreak& m) {
                       o.insert(QStringLiteral("breakIdentifier"), m.breakIdentifier);
                       o.insert(QStringLiteral("deferMinutes"), m.deferMinutes);
                       // Left out entirely when there is no finite length, rather than sent as
                       // null. optionalSeconds treats both alike.
                       if (m.shownSeconds && std::isfinite(*m.shownSeconds))
                           o.insert(QStringLiteral("shownSeconds"), *m.shownSeconds);
                   },
                   [&](const ServedBreak& m) {
                       o.insert(QStringLiteral("breakIdentifier"), m.breakIdentifier);
                       if (m.shownSeconds && std::isfinite(*m.shownSeconds))
                           o.insert(QStringLiteral("shownSeconds"), *m.shownSeconds);
                   },
                   [&](const ClickedMessage& m) { o.insert(QStringLiteral("messageIdentifier"), m.messageIdentifier); },
                   [&](const DismissedMessage& m) {
                       o.insert(QStringLiteral("messageIdentifier"), m.messageIdentifier);
                   },
                   [&](const PerformManualAction& m) {
                       o.insert(QStringLiteral("id"), m.id);
                       o.insert(QStringLiteral("actionIdentifier"), m.actionIdentifier);
                       o.insert(QStringLiteral("breakIdentifier"), m.breakIdentifier);
                   },
                   [&](const Quitting& m) { o.insert(QStringLiteral("reason"), m.reason); },
                   [&](const Reply& m) {
                       o.insert(QStringLiteral("re"), m.re);
                       // The key is present on success too, with null as its value, which the
                       // other side reads as no error.
                       o.insert(QStringLiteral("error"), text(m.error));
                   },
               },
               message);
    return o;
}

// Exactly one of message and error is filled in. Failures are returned rather than thrown, and the
// caller decides what they mean: before the hello they end the connection, afterwards they are
// logged.
Decoded decode(const QJsonObject& object) {
    Decoded result;
    const QJsonValue type = object.value(QStringLiteral("type"));
    if (!type.isString()) {
        result.error = QStringLiteral("\"type\" must be a text");
        return result;
    }
    Fields fields(object);
    bool known = false;
    Message message = read(type.toString(), fields, &known);
    // No requestId is set for an unknown type, even when the object has an "id", so the sender
    // gets no answer to it.
    if (!known) {
        result.unknownType = true;
        result.error = QStringLiteral("unknown message type \"%1\"").arg(type.toString());
        return result;
    }
    if (!fields.error().isEmpty()) {
        result.error = QStringLiteral("%1: %2").arg(type.toString(), fields.error());
        // The id is taken from the raw object, since the message itself is discarded. For a
        // FlashScreen with id 7 and options 5, the error says that "options" must be a text,
        // requestId becomes 7, and the sender's request 7 is answered with that error instead of
        // waiting until the connection closes.
        const QJsonValue id = object.value(QStringLiteral("id"));
        if (id.isDouble() && (type.toString() == FlashScreen::type || type.toString() == PerformManualAction::type ||
                              type.toString() == EndStaleBreak::type))
            result.requestId = id.toInteger();
        return result;
    }
    result.message = std::move(message);
    return result;
}

}  // namespace lumivex::ipc
