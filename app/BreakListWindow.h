#pragma once

#include "app/SchedulerControl.h"
#include "app/ShellServices.h"

#include <QMainWindow>

#include <memory>

class QLabel;
class QTreeWidget;

namespace lumivex {

// The window that carries the menu bar until the settings window joins the program: it lists
// the breaks with their schedule and state, and says what this build cannot do yet.
class BreakListWindow final : public QMainWindow, public SettingsWindowHost {
    Q_OBJECT
public:
    BreakListWindow(std::shared_ptr<SchedulerControl> scheduler, QString notice);

    QMainWindow* window() override { return this; }
    void showWindow() override;
    void closeWindow() override { close(); }
    void setTaskbarEntry(bool shown) override;
    void reloadBreaks() override;

    QTreeWidget* breakList() const { return list_; }

private:
    std::shared_ptr<SchedulerControl> scheduler_;
    QTreeWidget* list_;
    QLabel* notice_;
};

}  // namespace lumivex
