#pragma once

#include "settings-ui/sidebar/SidebarContentModel.h"
#include "settings-ui/sidebar/SidebarHostingView.h"

#include <QPointer>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace lumivex {



// The sidebar's content as its list controller reaches it: the model and the view that shows it
// (the header above the list of rows). Main thread only.
class SidebarContentController {
public:
    SidebarContentController(bool statusView, SidebarContentModel::ActionHandler actionHandler,
                             SidebarContentModel::MoveHandler moveHandler);
    ~SidebarContentController();
    SidebarContentController(const SidebarContentController&) = delete;
    SidebarContentController& operator=(const SidebarContentController&) = delete;

    SidebarContentModel& model() const { return *model_; }
    // Owned here until it is placed in a parent widget.
    SidebarHostingView* view() const;

    void updateRows(const QList<QVariantMap>& rows, const std::optional<QString>& selectedIdentifier, bool paused,
                    bool hidePause, bool statusView);
    void revealIdentifier(const QString& identifier);
    void clearHover();

private:
    std::unique_ptr<SidebarContentModel> model_;
    QPointer<SidebarHostingView> view_;
};

}  // namespace lumivex
