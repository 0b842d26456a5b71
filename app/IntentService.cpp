/*
 * Exports the automation intents on a D-Bus connection and turns their results into D-Bus replies.
 * registerOn exports the object first and then asks the bus for the name; unregister undoes both,
 * and the destructor calls it. A call arrives at a slot, which passes its arguments and a callback
 * from replyLater to LumivexIntents and returns an empty value that is not sent. Once the intent
 * has run, the callback builds the real reply from the result and sends it.
 */
#include "app/IntentService.h"

#include "platform/Log.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace lumivex {

namespace {

// D-Bus has no null value, so a break without a due date carries an empty string. The values
// follow the field order of BreakRecord.
intentbus::BreakRecord record(const LumivexBreakEntity& entity) {
    return {entity.id, entity.name, entity.isActive, entity.isPaused, entity.isEnabled,
            entity.nextDueDate ? entity.nextDueDate->toISOString() : QString()};
}

}  // namespace

IntentService::IntentService(std::shared_ptr<LumivexIntents> intents, QObject* parent)
    : QObject(parent), intents_(std::move(intents)) {
    // The break record type has to be known to QtDBus before a slot that uses it is exported, so
    // this comes ahead of any registerOn.
    intentbus::registerTypes();
}

IntentService::~IntentService() { unregister(); }

// A true result tells only that the request for the name went out; whether it was granted comes
// later through done. On the two early failures done hears false before this returns. If the
// service is destroyed while the answer is pending, done is not called.
bool IntentService::registerOn(QDBusConnection connection, std::function<void(bool)> done) {
    // A connection of before (the bus came back since) is left for the new one.
    unregister();
    if (!connection.isConnected()) {
        log::line(QStringLiteral("Automation is not available: no session bus (%1)").arg(connection.lastError().message()));
        if (done) done(false);
        return false;
    }
    if (!connection.registerObject(intentbus::objectPath, this, QDBusConnection::ExportAllSlots)) {
        log::line(QStringLiteral("Automation is not available: %1 is taken").arg(intentbus::objectPath));
        if (done) done(false);
        return false;
    }
    connection_ = connection;
    // The name is asked for without waiting for the bus's answer (the program goes on starting);
    // a caller that comes first is told the service is unknown, as before it started.
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("RequestName"));
    // Not queued behind another owner: a second program would wait for ever.
    constexpr uint doNotQueue = 4;
    // RequestName takes a string and an unsigned 32-bit number, so the flag must stay a uint for
    // the signature to match.
    request << intentbus::serviceName << doNotQueue;
    auto* call = new QDBusPendingCallWatcher(connection.asyncCall(request), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, call, connection, done] {
        call->deleteLater();
        const QDBusPendingReply<uint> reply = *call;
        // 1: now the owner; 4: already was.
        const bool owned = !reply.isError() && (reply.value() == 1 || reply.value() == 4);
        if (!owned) {
            if (reply.isError())
                log::line(QStringLiteral("Automation is not available: %1").arg(reply.error().message()));
            else
                log::line(QStringLiteral("Automation is not available: %1 is owned by another program")
                              .arg(intentbus::serviceName));
            // By the time of a refusal registerOn may have moved on to another connection, so the
            // object is withdrawn only if the refused one is still in use.
            if (connection_ && connection_->name() == connection.name()) {
                connection_->unregisterObject(intentbus::objectPath);
                connection_.reset();
            }
        }
        if (done) done(owned);
    });
    return true;
}

void IntentService::unregister() {
    if (!connection_) return;
    if (connection_->isConnected()) {
        // Given back without waiting for the answer.
        QDBusMessage release = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"));
        release << intentbus::serviceName;
        connection_->send(release);
    }
    connection_->unregisterObject(intentbus::objectPath);
    connection_.reset();
}

std::optional<QString> IntentService::chosen(const QString& breakId) {
    return breakId.isEmpty() ? std::nullopt : std::optional(breakId);
}

LumivexIntents::Done IntentService::replyLater() {
    // QtDBus then sends nothing for the slot's own return value; the caller waits until the
    // callback sends a reply.
    setDelayedReply(true);
    // The context's connection and message are valid only while the slot runs, so the callback
    // keeps copies.
    return [connection = connection(), request = message()](const IntentResult& result) {
        QDBusMessage reply;
        // Cancellation and errors are looked at first, because the entity read for GetBreakStatus
        // is set only when the intent succeeded. The shape of a success is chosen by the called
        // method's name, so renaming a slot can need a change here too.
        if (result.cancelled)
            reply = request.createErrorReply(intentbus::cancelledError, QStringLiteral("Cancelled."));
        else if (result.error)
            reply = request.createErrorReply(intentbus::unavailableError, *result.error);
        else if (request.member() == QStringLiteral("GetBreakStatus"))
            reply = request.createReply(QVariantList{result.dialog, QVariant::fromValue(record(*result.entity))});
        else if (request.member().contains(QStringLiteral("Entities"))) {
            QList<intentbus::BreakRecord> records;
            for (const auto& entity : result.entities) records.append(record(entity));
            reply = request.createReply(QVariant::fromValue(records));
        } else
            reply = request.createReply(result.dialog);
        connection.send(reply);
    };
}

QString IntentService::StartBreak(const QString& breakId) {
    intents_->startBreak(chosen(breakId), replyLater());
    return {};
}

QString IntentService::PauseBreaks(const QString& breakId, qint64 minutes, bool indefinitely) {
    intents_->pauseBreaks(chosen(breakId), minutes, indefinitely, replyLater());
    return {};
}

QString IntentService::ResumeBreaks(const QString& breakId) {
    intents_->resumeBreaks(chosen(breakId), replyLater());
    return {};
}

QString IntentService::PostponeBreak(const QString& breakId, qint64 minutes) {
    intents_->postponeBreak(chosen(breakId), minutes, replyLater());
    return {};
}

QString IntentService::MakeBreakDueIn(const QString& breakId, qint64 minutes) {
    intents_->makeBreakDueIn(chosen(breakId), minutes, replyLater());
    return {};
}

QString IntentService::SkipCurrentBreak() {
    intents_->skipCurrentBreak(replyLater());
    return {};
}

QString IntentService::ResetBreakSchedule(const QString& breakId) {
    intents_->resetBreakSchedule(chosen(breakId), replyLater());
    return {};
}

// The out parameter stays untouched; the sentence and the record go out together in the delayed
// reply, in that order.
QString IntentService::GetBreakStatus(const QString& breakId, intentbus::BreakRecord&) {
    intents_->getBreakStatus(chosen(breakId), replyLater());
    return {};
}

QList<intentbus::BreakRecord> IntentService::Entities(const QStringList& identifiers) {
    intents_->entities(identifiers, replyLater());
    return {};
}

QList<intentbus::BreakRecord> IntentService::SuggestedEntities() {
    intents_->suggestedEntities(replyLater());
    return {};
}

QList<intentbus::BreakRecord> IntentService::EntitiesMatching(const QString& text) {
    intents_->entitiesMatching(text, replyLater());
    return {};
}

}  // namespace lumivex
