/*
 * Puts the panes side by side in a splitter and keeps the sidebar's width steady while the detail
 * pane is hidden and shown again. Dragging the divider and hiding the detail both store the width
 * in expandedDividerPosition_; restoreSidebarWidth() applies it after each hide or show. The
 * splitter is made in loadView(), and the other methods reach it through view().
 */
#include "settings-ui/SettingsSplitViewController.h"

#include "platform/Log.h"

#include <QDebug>
#include <numeric>
#include <QMouseEvent>
#include <QWindow>

namespace lumivex {

void SettingsSplitView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && childAt(event->position().toPoint()) == nullptr)
        if (QWindow* handle = window()->windowHandle()) {
            handle->startSystemMove();
            return;
        }
    QSplitter::mousePressEvent(event);
}

void SettingsPopUpButton::mousePressEvent(QMouseEvent* event) {
    QString text;
    QDebug(&text).nospace() << event;
    // Routine: kept in the journal for whoever follows the program there, not on the terminal.
    log::debug(QStringLiteral("mouseDown: %1").arg(text));
    QComboBox::mousePressEvent(event);
}

QWidget* SettingsSplitViewController::loadView() {
    auto* split = new SettingsSplitView(Qt::Horizontal);
    split->setChildrenCollapsible(false);
    split->setHandleWidth(1);
    // With the detail hidden the sidebar's width says nothing about the divider, so only moves
    // made while both panes show are remembered.
    connect(split, &QSplitter::splitterMoved, this, [this] {
        if (!isDetailCollapsed()) expandedDividerPosition_ = currentDividerPosition();
    });
    return split;
}

SettingsSplitView* SettingsSplitViewController::splitView() { return static_cast<SettingsSplitView*>(view()); }

void SettingsSplitViewController::addSplitViewItem(ViewController* child) {
    addChildViewController(child);
    splitView()->addWidget(child->view());
    // The count already includes the pane just added: the first gets stretch 0 and keeps its width
    // as the window grows, later ones get 1 and take the extra space.
    splitView()->setStretchFactor(splitView()->count() - 1, splitView()->count() == 1 ? 0 : 1);
}

double SettingsSplitViewController::currentDividerPosition() {
    return splitView()->count() == 0 ? 0 : splitView()->widget(0)->width();
}

bool SettingsSplitViewController::isDetailCollapsed() {
    const int count = splitView()->count();
    // A lone pane never counts as collapsed, and isHidden() asks about the pane itself, so closing
    // the window over a shown detail is no collapse.
    return count > 1 && splitView()->widget(count - 1)->isHidden();
}

void SettingsSplitViewController::restoreSidebarWidth() {
    if (splitView()->count() == 0) return;
    double width = expandedDividerPosition_;
    QWidget* sidebar = splitView()->widget(0);
    // Nothing remembered yet: the present width serves, then the size hint; with none of them
    // positive the sizes stay untouched.
    if (width <= 0) width = sidebar->width();
    if (width <= 0) width = sidebar->sizeHint().width();
    if (width <= 0) return;
    QList<int> sizes = splitView()->sizes();
    // With 260 remembered and sizes of 300 and 480, the total of 780 is shared out as 260 and 520.
    // A total below the remembered width is raised to it, which leaves the detail 0 and never a
    // negative size.
    const int total = std::max(int(width), std::accumulate(sizes.begin(), sizes.end(), 0));
    sizes[0] = int(width);
    if (sizes.size() > 1) sizes.last() = std::max(0, total - int(width));
    splitView()->setSizes(sizes);
}

void SettingsSplitViewController::hideDetailPane(bool animated) {
    (void)animated;
    const int count = splitView()->count();
    if (count < 2) return;
    // Read before hide(), while the divider still stands between two panes; a second hide in a row
    // skips this and keeps the width stored by the first.
    if (!isDetailCollapsed()) expandedDividerPosition_ = currentDividerPosition();
    splitView()->widget(count - 1)->hide();
    restoreSidebarWidth();
}

void SettingsSplitViewController::showDetailPane(bool animated) {
    (void)animated;
    const int count = splitView()->count();
    if (count < 2) return;
    splitView()->widget(count - 1)->show();
    restoreSidebarWidth();
}

void SettingsSplitViewController::showWindow() {
    QWidget* window = view()->window();
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace lumivex
