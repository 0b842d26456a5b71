/*
 * Compares a text fingerprint of the calendar files (path, size, modification time) with the last
 * one, and builds a new store when they differ.
 */
#include "platform/desktop/IcsEventStoreCache.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace lumivex {

QStringList IcsEventStoreCache::signature() const {
    QStringList parts;
    const auto add = [&](const QFileInfo& file) {
        parts.append(file.absoluteFilePath() + QLatin1Char('\t') + QString::number(file.size()) + QLatin1Char('\t') +
                     QString::number(file.lastModified().toMSecsSinceEpoch()));
    };
    for (const QString& path : paths_) {
        const QFileInfo info(path);
        if (info.isDir())
            for (const QFileInfo& file : QDir(path).entryInfoList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name))
                add(file);
        else
            add(info);
    }
    return parts;
}

std::shared_ptr<IcsEventStore> IcsEventStoreCache::current() {
    // Taken before the files are read, so a change made during the reading shows up at the next
    // call.
    QStringList now = signature();
    if (!store_ || now != lastSignature_) {
        store_ = std::make_shared<IcsEventStore>(paths_);
        lastSignature_ = std::move(now);
    }
    return store_;
}

}  // namespace lumivex
