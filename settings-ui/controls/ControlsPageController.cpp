/*
 * Builds the page that edits a break's controls and keeps it current. buildView makes the model
 * and the view over it, then connects what can make them stale: application activation and screen
 * changes lead to reload(), while a highlight request goes straight to the model.
 * maintainPageControls passes the current break to the model.
 */
#include "settings-ui/controls/ControlsPageController.h"

#include "model/break/BreakBridge.h"
#include "model/break/Controls.h"
#include "settings-ui/base/SettingsDestinationManager.h"
#include "settings-ui/controls/ControlsPageModel.h"
#include "settings-ui/controls/ControlsView.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace lumivex {

ControlsPageController::ControlsPageController(std::shared_ptr<SettingsContext> context, QObject* parent)
    : AbstractPageController(std::move(context), parent) {
    setObjectName(identifier());
}

ControlsPageController::~ControlsPageController() {
    // Ends the application's signals before the members are destroyed, so none can reach a page
    // that is partly gone.
    for (const auto& connection : applicationConnections_) QObject::disconnect(connection);
}

void ControlsPageController::buildView(QWidget* view) {
    model_ = new ControlsPageModel(this, context()->defaults);
    // The model's constructor sets no parent, so this is what makes the page delete it.
    model_->setParent(this);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    contentView_ = new ControlsView(model_, context()->highlighter, view);
    layout->addWidget(contentView_);

    if (context()->center) {
        // The observer holds a guarded pointer, so a notification after the model is gone does
        // nothing. A payload that is not a QString is ignored too, as this form of any_cast gives
        // null instead of throwing.
        QPointer<ControlsPageModel> model = model_;
        highlightRequests_ = context()->center->addObserver(
            SettingsDestinationManager::highlightDestinationNotification, [model](const Notification& n) {
                if (const auto* path = std::any_cast<QString>(&n.object); path && model) model->highlightRequested(*path);
            });
    }
    // Coming back to the program or a change of screens may change what the break shows.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const auto reloadPage = [this] { reload(); };
        applicationConnections_ << connect(app, &QGuiApplication::applicationStateChanged, this,
                                           [reloadPage](Qt::ApplicationState state) {
                                               if (state == Qt::ApplicationActive) reloadPage();
                                           });
        applicationConnections_ << connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
            // The loop below covers just the screens present now, so one plugged in later gets its
            // geometry connection here.
            connect(screen, &QScreen::geometryChanged, this, [this] { reload(); });
            reload();
        });
        applicationConnections_ << connect(app, &QGuiApplication::screenRemoved, this, [this] { reload(); });
        for (QScreen* screen : QGuiApplication::screens())
            connect(screen, &QScreen::geometryChanged, this, [this] { reload(); });
    }
    reload();
    maintainPageControls();
}

// Showing the page writes nothing into the break: what follows from an edit (the counters going
// off with the last button, the end-early interval fitted into the break) is the edit's own.
bool ControlsPageController::maintainPageControls() {
    const auto item = breakItem();
    if (model_) {
        model_->setBreakItem(item);
        // setBreakItem is silent when the break is the same object; the bump still emits changed()
        // after an edit inside it.
        model_->bumpRevision();
    }
    return AbstractPageController::maintainPageControls();
}

void ControlsPageController::viewDidLayout() {
    if (contentView_) contentView_->registerTargets();
}

}  // namespace lumivex
