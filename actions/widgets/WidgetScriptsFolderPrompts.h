#pragma once

#include "actions/ScriptsFolderPrompts.h"

namespace lumivex {

// The scripts folder questions as Qt Widgets dialogs, window-modal on the caller's window when it
// is a widget; none of them blocks the event loop.
class WidgetScriptsFolderPrompts final : public ScriptsFolderPrompts {
public:
    void askToReplaceMissingFolder(QObject* window, std::function<void(bool replace)> answer) override;
    void chooseFolder(QObject* window, const QString& shownFolder, const QString& message,
                      std::function<void(std::optional<QString> chosen)> answer) override;
    void showAlert(QObject* window, const QString& message, const QString& informative) override;
    void reveal(const QString& path) override;
};

}  // namespace lumivex
