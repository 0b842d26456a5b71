#pragma once
// The automation service on the session bus, as both the program and lumivexctl see it.

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QList>
#include <QMetaType>
#include <QString>

namespace lumivex::intentbus {

inline const QString serviceName = QStringLiteral("com.zarvo.lumivex");
inline const QString objectPath = QStringLiteral("/Intents");
inline const QString interfaceName = QStringLiteral("com.zarvo.lumivex.Intents");
// Every refusal of an intent; the message is the text shown to the user.
inline const QString unavailableError = QStringLiteral("com.zarvo.lumivex.Error.Unavailable");
inline const QString cancelledError = QStringLiteral("com.zarvo.lumivex.Error.Cancelled");

// A break as automation sees it, on the bus: (ssbbbs). The due date is ISO-8601 UTC, or empty
// when the break has none.
struct BreakRecord {
    QString id;
    QString name;
    bool isActive = false;
    bool isPaused = false;
    bool isEnabled = false;
    QString nextDueDate;
};

inline QDBusArgument& operator<<(QDBusArgument& argument, const BreakRecord& record) {
    argument.beginStructure();
    argument << record.id << record.name << record.isActive << record.isPaused << record.isEnabled
             << record.nextDueDate;
    argument.endStructure();
    return argument;
}

inline const QDBusArgument& operator>>(const QDBusArgument& argument, BreakRecord& record) {
    argument.beginStructure();
    argument >> record.id >> record.name >> record.isActive >> record.isPaused >> record.isEnabled >>
        record.nextDueDate;
    argument.endStructure();
    return argument;
}

// Case- and accent-blind form of a name, to find a break by what the user typed: decomposed,
// marks dropped, case folded.
inline QString folded(const QString& text) {
    QString result;
    for (const QChar c : text.normalized(QString::NormalizationForm_KD))
        if (!c.isMark()) result.append(c);
    return result.toCaseFolded();
}

}  // namespace lumivex::intentbus

Q_DECLARE_METATYPE(lumivex::intentbus::BreakRecord)

namespace lumivex::intentbus {

// Registers the record and its list with the bus's type system; call before using them.
inline void registerTypes() {
    qDBusRegisterMetaType<BreakRecord>();
    qDBusRegisterMetaType<QList<BreakRecord>>();
}

}  // namespace lumivex::intentbus
