#pragma once

#include "platform/Date.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <variant>

namespace lumivex::ipc {

// The messages between lumivex and lumivex-break: one type per request of the main program, one per
// progress report of the helper, plus the hello that opens each direction and the reply to a request
// that expects one. Every message is one JSON object whose "type" names it; the fields below travel
// under their own names. Documents (break, run state, settings, teaser, flash options) travel as a
// JSON string holding exactly the bytes the stores write, so key order and 64-bit integers arrive
// unchanged and a document that does not decode is still delivered to be refused; a missing one is null.

inline constexpr int protocolVersion = 1;
inline const QString mainProgramName = QStringLiteral("lumivex");
inline const QString helperProgramName = QStringLiteral("lumivex-break");

// {"type":"hello","protocol":1,"program":"lumivex"}
struct Hello {
    static inline const QString type = QStringLiteral("hello");
    qint64 protocol = protocolVersion;
    QString program;
};

// ---- Requests of the main program ----

// Show this break now, replacing any break being shown.
struct StartBreak {
    static inline const QString type = QStringLiteral("startBreak");
    std::optional<QByteArray> breakDocument;  // "break"
    std::optional<QByteArray> state;          // "state"
    // "duration": seconds; null on the wire stands for a length that is not a finite number.
    double duration = 0;
    std::optional<Date> endDate;  // "endDate": ISO-8601 UTC or null
    bool isPreview = false;       // "isPreview"
    std::optional<QByteArray> settings;       // "settings"
    std::optional<QByteArray> message;        // "message": the teaser, or null
};

// Flash every screen once; answered by a reply when the flash is over.
struct FlashScreen {
    static inline const QString type = QStringLiteral("flashScreen");
    qint64 id = 0;
    std::optional<QByteArray> options;  // "options": the flash action's JSON
};

// End the break being shown with this result.
struct StopBreak {
    static inline const QString type = QStringLiteral("stopBreak");
    qint64 deferMinutes = 0;
};

// A main program that has just started ends the break an earlier one left showing: that one is gone
// (only one runs at a time), so nobody would end it. Answered by a reply once the break is ending.
struct EndStaleBreak {
    static inline const QString type = QStringLiteral("endStaleBreak");
    qint64 id = 0;
};

// ---- Progress reports of the helper ----

struct StartingBreak {
    static inline const QString type = QStringLiteral("startingBreak");
    QString breakIdentifier;
};

struct BeginningBreak {
    static inline const QString type = QStringLiteral("beginningBreak");
    QString breakIdentifier;
};

struct EndingBreak {
    static inline const QString type = QStringLiteral("endingBreak");
    QString breakIdentifier;
    bool finished = false;
};

struct EndedBreak {
    static inline const QString type = QStringLiteral("endedBreak");
    QString breakIdentifier;
    qint64 deferMinutes = 0;
    // "shownSeconds": how long the break was on screen by the window's own clock, which counts none of
    // the time either program stood still; absent from an older window, and then not sent.
    std::optional<double> shownSeconds;
};

// The break's length has been served and it waits in overtime for the user to end it: from now on it
// counts done however it ends.
struct ServedBreak {
    static inline const QString type = QStringLiteral("servedBreak");
    QString breakIdentifier;
    // "shownSeconds": how long it has been on screen so far, as in EndedBreak.
    std::optional<double> shownSeconds;
};

struct ClickedMessage {
    static inline const QString type = QStringLiteral("clickedMessage");
    QString messageIdentifier;
};

struct DismissedMessage {
    static inline const QString type = QStringLiteral("dismissedMessage");
    QString messageIdentifier;
};

// Run a manual action of the break; answered by a reply whose error is null (or empty) on success.
struct PerformManualAction {
    static inline const QString type = QStringLiteral("performManualAction");
    qint64 id = 0;
    QString actionIdentifier;
    QString breakIdentifier;
};

// The helper is quitting (its idle limit, or the quit after a break): it takes nothing more on this
// connection, which it closes next. A break sent and not yet reported started was not taken: a
// fresh helper is to be reached for it. The reason says why it quits and what it was doing.
struct Quitting {
    static inline const QString type = QStringLiteral("quitting");
    QString reason;
};

// The one answer to a request: {"type":"reply","re":<id>,"error":null|"<text>"}.
struct Reply {
    static inline const QString type = QStringLiteral("reply");
    qint64 re = 0;
    std::optional<QString> error;
};

using Message = std::variant<Hello, StartBreak, FlashScreen, StopBreak, EndStaleBreak, StartingBreak, BeginningBreak,
                             EndingBreak, EndedBreak, ServedBreak, ClickedMessage, DismissedMessage, PerformManualAction, Quitting,
                             Reply>;

// The "type" of a message.
QString typeOf(const Message& message);
// The id of a message that expects a reply; none for the others.
std::optional<qint64> requestId(const Message& message);
// Gives a request its id (others are unchanged).
void setRequestId(Message& message, qint64 id);

QJsonObject encode(const Message& message);

// What decoding an object gave: a message, a type this program does not know, or a malformed message.
struct Decoded {
    std::optional<Message> message;
    bool unknownType = false;
    QString error;                   // why it could not be decoded
    std::optional<qint64> requestId; // the "id" of a request that could not be decoded, to refuse it
};
Decoded decode(const QJsonObject& object);

}  // namespace lumivex::ipc
