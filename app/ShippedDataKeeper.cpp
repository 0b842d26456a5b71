/*
 * Turns directory change events into one delayed check: each event restarts a single-shot timer,
 * and when it fires settled() runs the restoring actions and renews the watches.
 */
#include "app/ShippedDataKeeper.h"

#include "platform/Log.h"

#include <QFileInfo>

namespace lumivex {

namespace {

const QString soundsFolderName = QStringLiteral("Sounds");
const QString themesFolderName = QStringLiteral("Themes");

}  // namespace

ShippedDataKeeper::ShippedDataKeeper(QString groupFolderPath, Actions actions, int settleMilliseconds)
    : group_(std::move(groupFolderPath)), actions_(std::move(actions)) {
    while (group_.endsWith(QLatin1Char('/')) && group_.size() > 1) group_.chop(1);
    settle_.setSingleShot(true);
    settle_.setInterval(settleMilliseconds);
    connect(&settle_, &QTimer::timeout, this, [this] { settled(); });
    // Starting a running timer restarts it: with 1000 ms, events at 0, 400 and 900 ms give one
    // check at 1900 ms.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this](const QString&) { settle_.start(); });
    arm();
}

void ShippedDataKeeper::arm() {
    // A removed folder drops out of the watch: it is taken up again once it is back.
    for (const QString& path : {group_, group_ + QLatin1Char('/') + themesFolderName})
        if (QFileInfo(path).isDir() && !watcher_.directories().contains(path)) watcher_.addPath(path);
}

void ShippedDataKeeper::settled() {
    const QString sounds = group_ + QLatin1Char('/') + soundsFolderName;
    if (!QFileInfo(sounds).isDir() && actions_.installSounds) {
        log::line(QStringLiteral("The shipped sounds' folder %1 was removed; putting the sounds back").arg(sounds));
        actions_.installSounds();
    }
    if (actions_.checkThemes) actions_.checkThemes();
    // Comes after the actions, so that a folder they have just put back is already there to be
    // watched.
    arm();
}

}  // namespace lumivex
