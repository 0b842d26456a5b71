#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QAction;
class QMainWindow;

namespace lumivex {

// The calls the application shell makes into subsystems that join the program later (themes,
// messages, analytics, activity, usage statistics, the tray item). Each is optional: a missing one
// is skipped, so the shell runs before its neighbours exist.
struct ShellServices {
    // Theme library: load the catalog and install the shipped themes; reload (force); run a
    // "themes" developer testing URL.
    std::function<void()> bootstrapThemes;
    std::function<void(bool force)> reloadThemes;
    std::function<bool(const QUrl&)> themesTestingURL;
    // Messages engine: run a "messages" developer testing URL.
    std::function<bool(const QUrl&)> messagesTestingURL;
    // Analytics: run an "analytics" developer testing URL.
    std::function<bool(const QUrl&)> analyticsTestingURL;
    // Activity log: record the quit.
    std::function<void()> activityQuitting;
    // Usage statistics: made once when the launch completes.
    std::function<void()> startUsageStatistics;
    // Tray item: close its window after a command.
    std::function<void()> dismissStatusItemWindow;
    // Settings sidebar: select a page by its identifier.
    std::function<void(const QString& identifier)> selectSidebarItem;
};

// The settings window as the shell sees it: the window that carries the program's menu bar.
class SettingsWindowHost {
public:
    virtual ~SettingsWindowHost() = default;
    virtual QMainWindow* window() = 0;
    // Shows the window, raised and focused.
    virtual void showWindow() = 0;
    virtual void closeWindow() = 0;
    // With a taskbar entry (a normal window) or without one (tray only).
    virtual void setTaskbarEntry(bool shown) = 0;
    // Called after the break list or its states changed.
    virtual void reloadBreaks() {}
    // A menu command the window answers ("addBreak:", "viewOption:" ...); false when it is not one.
    virtual bool performCommand(const QString& command, QAction* sender) {
        (void)command;
        (void)sender;
        return false;
    }
    // Whether the item is enabled, for the commands the window answers; none for the others.
    virtual std::optional<bool> validateCommand(QAction* item, const QString& command) {
        (void)item;
        (void)command;
        return std::nullopt;
    }
    // Writes the edits still waiting for their delayed save (the quit).
    virtual void writePendingSaves() {}
};

}  // namespace lumivex
