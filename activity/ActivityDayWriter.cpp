#include "activity/ActivityDayWriter.h"

#include "activity/ActivityStoreFiles.h"
#include "model/break/Break.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/StoreFolder.h"

#include <QDir>
#include <QJsonDocument>

namespace lumivex {

quint64 ActivityDayWriter::takeTicket() {
    std::lock_guard lock(mutex_);
    return nextTicket_++;
}

void ActivityDayWriter::keepAsideBeforeWriting(const QString& path, const QString& label, const QString& why, Date at) {
    std::lock_guard lock(mutex_);
    asides_.insert(path, Aside{label, why, at});
}

void ActivityDayWriter::backUpBeforeWriting(const QString& path, const QString& why) {
    std::lock_guard lock(mutex_);
    backups_.insert(path, why);
}

void ActivityDayWriter::write(quint64 ticket, const QString& path, const QJsonObject& json) {
    // Held through the write: a save at quitting waits for one still running on the queue.
    std::lock_guard lock(mutex_);
    if (ticket < firstValidTicket_ || writtenTickets_.value(path, 0) > ticket) return;
    if (protectedPaths_.contains(path)) {
        log::line(QStringLiteral("Not saving %1 over a file that could not be moved aside").arg(path));
        return;
    }
    if (const auto aside = asides_.constFind(path); aside != asides_.constEnd()) {
        if (!ActivityStoreFiles::keepAside(path, aside->label, aside->why, aside->at)) {
            protectedPaths_.insert(path);
            return;
        }
        asides_.erase(aside);
        backups_.remove(path);
    }
    if (const auto backup = backups_.constFind(path); backup != backups_.constEnd()) {
        // Tried again at the next save.
        if (!Break::keepBackup(path, *backup)) return;
        backups_.erase(backup);
    }
    if (const auto failure = ActivityStoreFiles::write(path, QJsonDocument(json).toJson(QJsonDocument::Indented))) {
        if (!AtomicFile::lastFailureRepeated()) log::dump(*failure);
        return;
    }
    writtenTickets_.insert(path, ticket);
}

void ActivityDayWriter::removeFolder(const QString& folder) {
    std::lock_guard lock(mutex_);
    QDir(folder).removeRecursively();
    firstValidTicket_ = nextTicket_;
    writtenTickets_.clear();
    asides_.clear();
    backups_.clear();
    protectedPaths_.clear();
}

void ActivityDayWriter::openMonthFolder(const QString& folder, const QString& suffix) {
    std::lock_guard lock(mutex_);
    StoreFolder::openRecords(folder, suffix);
}

}  // namespace lumivex
