/*
 * Gives a settings page its view, its lifecycle hooks and its saving. Building the view also puts
 * an event filter on it, which turns show, resize and hide events into the layout and disappear
 * hooks. Control upkeep is passed to the pane that hosts the page. A delayed reload belongs to the
 * page itself, while a save waits in the context's shared pending saves, keyed by the page. The
 * context must not be null, as the constructor already reads its queue.
 */
#include "settings-ui/base/AbstractPageController.h"

#include "settings-ui/base/AbstractDetailController.h"
#include "settings-ui/base/SettingsHighlighter.h"
#include "settings-ui/base/SettingsHost.h"
#include "settings-ui/base/WheelGuard.h"

#include <QApplication>
#include <QEvent>

namespace lumivex {

// The queue is read through context_ because the parameter has been moved from by then. This
// relies on context_ being declared ahead of delayedReload_.
AbstractPageController::AbstractPageController(std::shared_ptr<SettingsContext> context, QObject* parent)
    : ViewController(parent), context_(std::move(context)), delayedReload_(context_->queue) {}

AbstractPageController::~AbstractPageController() = default;

AbstractDetailController* AbstractPageController::detailController() const {
    ViewController* container = parentViewController();
    return container ? qobject_cast<AbstractDetailController*>(container->parentViewController()) : nullptr;
}

QWidget* AbstractPageController::window() { return isViewLoaded() ? view()->window() : nullptr; }

std::shared_ptr<SettingsBridge> AbstractPageController::settings() const {
    return context_->host ? context_->host->settings() : nullptr;
}

QWidget* AbstractPageController::loadView() {
    auto* view = new QWidget;
    buildView(view);
    // The wheel scrolls the pane's pages; their controls take it once they have focus.
    WheelGuard::install(view);
    view->installEventFilter(this);
    return view;
}

bool AbstractPageController::eventFilter(QObject* watched, QEvent* event) {
    if (isViewLoaded() && watched == view()) {
        // A resize counts only while the view is visible; a page resized while hidden gets its
        // layout from the Show that follows.
        if (event->type() == QEvent::Show || (event->type() == QEvent::Resize && view()->isVisible()))
            viewDidLayout();
        else if (event->type() == QEvent::Hide)
            viewDidDisappear();
    }
    return ViewController::eventFilter(watched, event);
}

void AbstractPageController::viewDidDisappear() {
    if (context_->highlighter) context_->highlighter->clearAttentionInView(isViewLoaded() ? view() : nullptr);
}

bool AbstractPageController::maintainControls() {
    AbstractDetailController* pane = detailController();
    return pane ? pane->maintainControls() : false;
}

bool AbstractPageController::validate() {
    // Losing the focus makes a line edit finish its edit, so text still being typed reaches its
    // handlers before the caller goes on.
    if (QWidget* focus = QApplication::focusWidget(); focus && isViewLoaded() && view()->isAncestorOf(focus))
        focus->clearFocus();
    return true;
}

void AbstractPageController::reload() {
    // A reload made directly replaces one still waiting. When the delayed call itself runs this,
    // nothing is pending any more and the cancel does nothing.
    delayedReload_.cancel();
    if (AbstractDetailController* pane = detailController()) pane->maintainControls();
}

void AbstractPageController::reloadAfterDelay(double seconds) {
    delayedReload_.schedule(seconds, [this] { reload(); });
}

void AbstractPageController::saveSettings() {
    SettingsHost* host = context_->host;
    // A change of the user's that Undo does not take back.
    if (host) host->endUndoReach();
    // Requests with the same page and kind replace one another, so a burst of changes saves once.
    // The work captures the host and not the page; the host must still exist when it runs.
    context_->saves->request(this, 0, AbstractDetailController::saveDelay, [host] {
        if (host) host->saveSettings();
    });
}

// Saves at once, without the pending saves; a request already waiting there stays.
void AbstractPageController::delayedSaveSettings() {
    if (context_->host) context_->host->saveSettings();
}

}  // namespace lumivex
