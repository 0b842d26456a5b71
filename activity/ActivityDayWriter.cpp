#include "activity/ActivityDayWriter.h"

#include "activity/ActivityCalendar.h"
#include "activity/ActivityDay.h"
#include "activity/ActivityStoreFiles.h"
#include "model/break/Break.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/StoreFolder.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace lumivex {

namespace {

// The day object a file holds; none when there is no file. `unusable` says why a file that is there
// cannot be read as one (it must then not be written over as it is).
std::optional<QJsonObject> heldDay(const QString& path, QString& unusable) {
    const ActivityStoreFiles::ReadResult file = ActivityStoreFiles::read(path);
    if (!file.bytes) {
        if (!file.missing) unusable = QStringLiteral("could not be read");
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*file.bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        unusable = QStringLiteral("could not be read");
        return std::nullopt;
    }
    const QJsonValue version = document.object().value(QStringLiteral("version"));
    if (version.isDouble() && version.toDouble() > 1) {
        unusable = QStringLiteral("was written by a newer version");
        return std::nullopt;
    }
    return document.object();
}

QJsonArray objectsOf(const QJsonObject& day) {
    QJsonArray objects;
    for (const QJsonValue& element : day.value(QStringLiteral("activity")).toArray())
        if (element.isObject()) objects.append(element);
    return objects;
}

// The day to write: what is recorded, and what the file holds that it does not (a stretch of the
// same date in another zone, a run before this one, the other day object of this date), each entry
// once. Read the way a day is read, so both sides tell entries apart alike.
QJsonObject unionWith(const QJsonObject& held, const QJsonObject& recorded) {
    const Date date = ActivityCalendar::dateFromJSON(recorded.value(QStringLiteral("date"))).value_or(Date());
    const ActivityDayPtr heldDay = ActivityDay::unloaded(date);
    std::vector<bool> dated;
    heldDay->setJSON(held, heldDay->date(), nullptr, &dated);
    const ActivityDayPtr recordedDay = ActivityDay::unloaded(date);
    recordedDay->setJSON(recorded, recordedDay->date());
    const auto items = ActivityDay::unionOf(*heldDay->activity(), *recordedDay->activity(), ActivityDay::UnionOrder::byStart, dated);
    if (items.size() == recordedDay->activity()->size()) return recorded;
    const QJsonArray recordedObjects = objectsOf(recorded);
    QJsonArray entries;
    // The file's own entries as a day reads them (a duration out of range bounded), not as they
    // stand: what is written then reads back the same, and writing it again changes nothing.
    for (const ActivityDay::UnionItem& item : items)
        entries.append(item.recorded ? recordedObjects.at(static_cast<qsizetype>(item.index))
                                     : QJsonValue(heldDay->activity()->at(item.index)->json()));
    QJsonObject day = recorded;
    day.insert(QStringLiteral("activity"), entries);
    return day;
}

}  // namespace

void ActivityDayWriter::Lock::lock() {
    if (mutex_.try_lock()) return;
    ++waiting_;
    mutex_.lock();
    --waiting_;
}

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

void ActivityDayWriter::write(quint64 ticket, const QString& path, const QJsonObject& json, Date at) {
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
    QJsonObject day = json;
    if (const auto backup = backups_.constFind(path); backup != backups_.constEnd()) {
        // Tried again at the next save.
        if (!Break::keepBackup(path, *backup)) return;
        backups_.erase(backup);
        // The day was read from that very file, mended: it replaces it, the backup keeps the original.
    } else {
        QString unusable;
        if (const auto held = heldDay(path, unusable)) {
            day = unionWith(*held, json);
        } else if (!unusable.isEmpty() && !ActivityStoreFiles::keepAside(path, QStringLiteral("unreadable"), unusable, at)) {
            protectedPaths_.insert(path);
            return;
        }
    }
    if (const auto failure = ActivityStoreFiles::write(path, QJsonDocument(day).toJson(QJsonDocument::Indented))) {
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
