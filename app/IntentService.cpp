#include "app/IntentService.h"

#include "platform/Log.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace lumivex {

namespace {

intentbus::BreakRecord record(const LumivexBreakEntity& entity) {
    return {entity.id, entity.name, entity.isActive, entity.isPaused, entity.isEnabled,
            entity.nextDueDate ? entity.nextDueDate->toISOString() : QString()};
}

}  // namespace

IntentService::IntentService(std::shared_ptr<LumivexIntents> intents, QObject* parent)
    : QObject(parent), intents_(std::move(intents)) {
    intentbus::registerTypes();
}

IntentService::~IntentService() { unregister(); }

bool IntentService::registerOn(QDBusConnection connection) {
    if (!connection.isConnected()) {
        log::line(QStringLiteral("Automation is not available: no session bus (%1)").arg(connection.lastError().message()));
        return false;
    }
    if (!connection.registerObject(intentbus::objectPath, this, QDBusConnection::ExportAllSlots)) {
        log::line(QStringLiteral("Automation is not available: %1 is taken").arg(intentbus::objectPath));
        return false;
    }
    if (!connection.registerService(intentbus::serviceName)) {
        connection.unregisterObject(intentbus::objectPath);
        log::line(QStringLiteral("Automation is not available: %1 is owned by another program")
                      .arg(intentbus::serviceName));
        return false;
    }
    connection_ = connection;
    return true;
}

void IntentService::unregister() {
    if (!connection_) return;
    connection_->unregisterService(intentbus::serviceName);
    connection_->unregisterObject(intentbus::objectPath);
    connection_.reset();
}

std::optional<QString> IntentService::chosen(const QString& breakId) {
    return breakId.isEmpty() ? std::nullopt : std::optional(breakId);
}

LumivexIntents::Done IntentService::replyLater() {
    setDelayedReply(true);
    return [connection = connection(), request = message()](const IntentResult& result) {
        QDBusMessage reply;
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
