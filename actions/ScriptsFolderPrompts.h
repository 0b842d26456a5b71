#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace lumivex {

// The questions and messages of the scripts folder flows, shown on the caller's window.
class ScriptsFolderPrompts {
public:
    virtual ~ScriptsFolderPrompts() = default;

    // "Replace Missing Scripts Folder?" with "Replace Folder" and "Cancel"; true for "Replace Folder".
    virtual void askToReplaceMissingFolder(QObject* window, std::function<void(bool replace)> answer) = 0;
    // A folder chooser opened on `shownFolder` with the prompt "Allow" and the message; none when
    // the user cancels.
    virtual void chooseFolder(QObject* window, const QString& shownFolder, const QString& message,
                              std::function<void(std::optional<QString> chosen)> answer) = 0;
    // An alert with the message and informative text; does not wait for the user.
    virtual void showAlert(QObject* window, const QString& message, const QString& informative) = 0;
    // Shows the folder in the file manager.
    virtual void reveal(const QString& path) = 0;
};

}  // namespace lumivex
