#pragma once

#include "settings-ui/sidebar/SidebarContentModel.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

namespace lumivex {

// The 46-pixel row of buttons above the sidebar: Add, Pause or Resume, Actions and Help. Each
// button is the anchor its menu pops up under: it announces itself with "anchor" and a click sends
// its action with an empty identifier.
class SidebarHeaderView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 46;

    explicit SidebarHeaderView(SidebarContentModel* model, QWidget* parent = nullptr);

    QToolButton* button(const QString& action) const;
    // The image name the button shows now ("PopupPauseTemplate" ...).
    QString imageName(const QString& action) const;

private:
    void update();
    QToolButton* make(const QString& title, const QString& image, const QString& help, const QString& action);

    QPointer<SidebarContentModel> model_;
    QToolButton* add_;
    QToolButton* pause_;
    QToolButton* actions_;
    QToolButton* help_;
};

}  // namespace lumivex
