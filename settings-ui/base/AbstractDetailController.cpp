/*
 * Gives settings panes their common life cycle: loadView builds the controls, viewDidLoad leads
 * through prepare to maintainControls, and an event filter on the view turns show, resize and hide
 * into the appearance and layout hooks. Saving goes through the shared context, which gathers a
 * pane's requests and passes them to the host after a delay.
 */
#include "settings-ui/base/AbstractDetailController.h"

#include "settings-ui/base/SettingsHighlighter.h"
#include "settings-ui/base/SettingsHost.h"
#include "settings-ui/base/WheelGuard.h"

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>

namespace lumivex {

AbstractDetailController::AbstractDetailController(std::shared_ptr<SettingsContext> context, QObject* parent)
    : ViewController(parent), context_(std::move(context)) {}

AbstractDetailController::~AbstractDetailController() = default;

// qFatal ends the program, so these four need no return value.
QString AbstractDetailController::identifier() { qFatal("Forgot to override +identifier!"); }
QString AbstractDetailController::displayName() { qFatal("Forgot to override +displayName!"); }
QString AbstractDetailController::iconName() { qFatal("Forgot to override +iconName!"); }
std::optional<QColor> AbstractDetailController::iconSelectionTint() { qFatal("Forgot to override +iconSelectionTint!"); }

// Null until the view is loaded, so callers must allow for a missing window.
QWidget* AbstractDetailController::window() { return isViewLoaded() ? view()->window() : nullptr; }

std::shared_ptr<SettingsBridge> AbstractDetailController::settings() const {
    return context_->host ? context_->host->settings() : nullptr;
}

QWidget* AbstractDetailController::loadView() {
    auto* view = new QWidget;
    buildView(view);
    // The wheel scrolls the pane's pages; their controls take it once they have focus.
    WheelGuard::install(view);
    // Installed last, so events sent to the view while it is being built do not reach the layout
    // hooks.
    view->installEventFilter(this);
    return view;
}

void AbstractDetailController::viewDidLoad() { prepare(); }

bool AbstractDetailController::eventFilter(QObject* watched, QEvent* event) {
    if (isViewLoaded() && watched == view()) {
        switch (event->type()) {
        case QEvent::Show:
            // Appearing comes before layout, so a pane can refresh its state before it registers
            // highlight targets.
            viewWillAppear();
            viewDidLayout();
            break;
        case QEvent::Resize:
            // A resize while hidden is skipped; the next show runs the layout anyway.
            if (view()->isVisible()) viewDidLayout();
            break;
        case QEvent::Hide:
            viewDidDisappear();
            break;
        default:
            break;
        }
    }
    return ViewController::eventFilter(watched, event);
}

void AbstractDetailController::viewDidDisappear() {
    if (context_->highlighter) context_->highlighter->clearAttentionInView(isViewLoaded() ? view() : nullptr);
}

bool AbstractDetailController::prepare() { return maintainControls(); }

bool AbstractDetailController::maintainControls() { return true; }

bool AbstractDetailController::validate() {
    // Ends editing: the field being typed in hands its text over.
    if (QWidget* focus = QApplication::focusWidget(); focus && isViewLoaded() && view()->isAncestorOf(focus))
        focus->clearFocus();
    return true;
}

void AbstractDetailController::saveSettings() {
    SettingsHost* host = context_->host;
    // A change of the user's that Undo does not take back.
    if (host) host->endUndoReach();
    // The save runs even when the pane has gone by then.
    context_->saves->request(this, 0, saveDelay, [host] {
        if (host) host->saveSettings();
    });
}

// Saves at once through the host, with no further wait.
void AbstractDetailController::delayedSaveSettings() {
    if (context_->host) context_->host->saveSettings();
}

}  // namespace lumivex
