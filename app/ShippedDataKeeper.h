#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace lumivex {

// Puts back what ships with the program when the user's copy goes while it runs (the data folder
// removed, its "Sounds" or "Themes" folder, the theme library's state): the sounds are installed
// again and the theme library checks what it lost. Only the data folder and the library folder are
// watched, so the events come when an entry of theirs goes, never while the program idles; a burst
// of removals is looked at once, after it settles.
class ShippedDataKeeper final : public QObject {
public:
    struct Actions {
        // The "Sounds" folder is gone: install the shipped sounds again.
        std::function<void()> installSounds;
        // Something of the theme library may be gone: it checks and puts back.
        std::function<void()> checkThemes;
    };

    ShippedDataKeeper(QString groupFolderPath, Actions actions, int settleMilliseconds = 1000);

private:
    void arm();
    void settled();

    QString group_;
    Actions actions_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
};

}  // namespace lumivex
