#pragma once

#include "core/widgets/ViewController.h"

#include <QComboBox>
#include <QSplitter>

namespace lumivex {

// The split view of the settings window: a press on its own background moves the window (the
// window manager draws no title bar over the sidebar).
class SettingsSplitView final : public QSplitter {
    Q_OBJECT
public:
    using QSplitter::QSplitter;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// A pop-up button of the panes: a press on it opens its menu and never moves the window.
class SettingsPopUpButton final : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// The settings window's content: the sidebar, then the detail container. It remembers the
// sidebar's width while the detail shows, so the compact (sidebar-only) presentation gives it back.
class SettingsSplitViewController final : public ViewController {
    Q_OBJECT
public:
    using ViewController::ViewController;

    SettingsSplitView* splitView();
    // The sidebar's width now; 0 without panes.
    double currentDividerPosition();
    double expandedDividerPosition() const { return expandedDividerPosition_; }
    void setExpandedDividerPosition(double position) { expandedDividerPosition_ = position; }
    bool isDetailCollapsed();
    void restoreSidebarWidth();
    void hideDetailPane(bool animated);
    void showDetailPane(bool animated);
    // Shows the settings window, raised and focused.
    void showWindow();

    // Adds the child's view as the next pane.
    void addSplitViewItem(ViewController* child);

protected:
    QWidget* loadView() override;

private:
    double expandedDividerPosition_ = 0;
};

}  // namespace lumivex
