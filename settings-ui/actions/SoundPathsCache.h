#pragma once

#include "model/break/SoundAction.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumivex {

// The sound files of each sound folder, listed once per run (files added later show after the
// next launch). Main thread only.
class SoundPathsCache {
public:
    // Matched in any letter case.
    static const QStringList& extensions();
    static SoundPathsCache& shared();

    // The full paths of the sound files in the folder and its subfolders, in the file manager's
    // order of their paths inside the folder. Links to folders are not followed and what cannot be
    // read is skipped, so a loop or a link out of the folder lists nothing more.
    QStringList paths(const QString& folder);
    // The same without the cache.
    static QStringList scan(const QString& folder);

private:
    QHash<QString, QStringList> cache_;
};

// One entry of a sound pop-up menu.
struct SoundMenuEntry {
    enum class Kind { item, separator, title };
    Kind kind = Kind::item;
    QString title;
    Break::SoundAction::Source source = Break::SoundAction::Source::beep;
    // For an item: the path inside the source's folder ("stereo/bell.oga"); none for the others.
    std::optional<QString> filename;
    // The "folder" symbol (Reveal Sounds).
    bool folderSymbol = false;
};

namespace SoundMenus {

// The folders of the four sources of a sound action, in menu order.
QList<Break::SoundAction::Source> soundSources();
// The sound action's menu: "System Beep", the chosen music file, "Choose Sound or Music File…",
// then a titled section per source folder, the group's ending with "Reveal Sounds".
QList<SoundMenuEntry> soundActionMenu(const Break::SoundAction& sound, SoundPathsCache& cache);
// The notification's menu: "None" (no name), "Default" (empty name), then one untitled section
// per system folder (the system's, the local administrator's and the user's).
QList<SoundMenuEntry> notificationMenu(SoundPathsCache& cache);

}  // namespace SoundMenus
}  // namespace lumivex
