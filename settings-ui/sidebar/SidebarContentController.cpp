/*
 * Pairs the sidebar's model with the widget that draws it and forwards the list controller's calls
 * to the model.
 */
#include "settings-ui/sidebar/SidebarContentController.h"

#include "settings-ui/sidebar/SidebarHostingView.h"

namespace lumivex {

SidebarContentController::SidebarContentController(bool statusView, SidebarContentModel::ActionHandler actionHandler,
                                                   SidebarContentModel::MoveHandler moveHandler)
    : model_(std::make_unique<SidebarContentModel>(statusView, std::move(actionHandler), std::move(moveHandler))),
      view_(new SidebarHostingView(model_.get())) {}

// view_ is a QPointer, so it is already null when a parent widget has deleted the view, and the
// delete then does nothing.
SidebarContentController::~SidebarContentController() {
    // The view reads the model: it goes first.
    delete view_.data();
}

SidebarHostingView* SidebarContentController::view() const { return view_; }

void SidebarContentController::updateRows(const QList<QVariantMap>& rows,
                                          const std::optional<QString>& selectedIdentifier, bool paused, bool hidePause,
                                          bool statusView) {
    model_->setStatusView(statusView);
    QList<SidebarContentRow> converted;
    converted.reserve(rows.size());
    for (const QVariantMap& row : rows) converted.append(SidebarContentRow::fromDictionary(row));
    // Safe to call in the middle of a break drag: the model then decides whether the dragged order
    // stays or the drag is cancelled.
    model_->applyRows(converted);
    model_->setSelectedIdentifier(selectedIdentifier);
    model_->setPaused(paused);
    model_->setHidePause(hidePause);
}

void SidebarContentController::revealIdentifier(const QString& identifier) { model_->requestReveal(identifier); }

// Also abandons a running break drag without reporting a move, which puts the breaks back in the
// order they had when it began.
void SidebarContentController::clearHover() {
    model_->setHoveredIdentifier(std::nullopt);
    model_->endDrag(false);
}

}  // namespace lumivex
