#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace lumivex {

class ActionsManager;
struct Actions;
class ScriptsManager;
class ShortcutsService;
class UserDefaults;
class UuidSource;

// What the Actions page works with, made once by the program (and by each test).
struct ActionsPageServices {
    std::shared_ptr<ActionsManager> actions;
    std::shared_ptr<ScriptsManager> scripts;
    std::shared_ptr<ShortcutsService> shortcuts;
    std::shared_ptr<UuidSource> uuids;
    // The installed speech voices as attribute dictionaries, sorted by locale and gender.
    std::function<QList<QVariantMap>(bool includeAll)> voices;
    // Whether the speech engine has listed its voices (it does so in the background), and a call once
    // it has; none: always listed.
    std::function<bool()> voicesListed;
    std::function<void(std::function<void()>)> whenVoicesListed;
    // Opens a file for editing, never running it; false when it could not (it is revealed then).
    std::function<bool(const QString& path)> openForEditing;
    // The name of the application that edits the file; empty when there is none.
    std::function<QString(const QString& path)> editorName;
    // The folder of the user's commands that shortcuts name; none without one.
    std::function<std::optional<QString>()> shortcutsFolder;
    std::shared_ptr<UserDefaults> defaults;
    // Opens a folder in the file manager.
    std::function<void(const QString& folder)> revealFolder;
};

// The program's: the built actions, voices from the speech performer, scripts and commands opened
// in the desktop's text editor (revealed when there is none), folders opened in the file manager.
std::shared_ptr<ActionsPageServices> makeActionsPageServices(const Actions& actions,
                                                             std::shared_ptr<UserDefaults> defaults);

}  // namespace lumivex
