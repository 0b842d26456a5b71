/*
 * Ties the themes page to the pane: it creates a model and a view for the current break, and
 * passes menu commands, screen changes and editor notifications on to the model, library or
 * editor. viewDidLoad connects the outside events and then calls reload, which creates the model
 * and view, or replaces both when the break's document is another one. Until that has happened
 * there is no model, so the handlers test for it. The library and editor are optional and tested
 * in the same way.
 */
#include "themes/page/ThemesPageController.h"

#include "model/break/BreakBridge.h"
#include "model/break/Display.h"
#include "model/break/State.h"
#include "settings-ui/base/SettingsHighlighter.h"
#include "themes/ThemeDraft.h"
#include "themes/page/ThemeEditorService.h"
#include "themes/page/ThemesPageLibrary.h"
#include "themes/page/ThemesPageModel.h"
#include "themes/page/ThemesView.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>

namespace lumivex {

ThemesPageController::ThemesPageController(std::shared_ptr<SettingsContext> context, ThemesPageServices services,
                                           QObject* parent)
    : AbstractPageController(std::move(context), parent), services_(std::move(services)) {
    setObjectName(identifier());
}

// The QPointer is null if the parent view has already destroyed the hosted view, and deleting null
// does nothing.
ThemesPageController::~ThemesPageController() {
    // The views hold the model: they go first.
    delete hostingView_.data();
}

ThemesView* ThemesPageController::hostingView() const { return hostingView_.data(); }

// Only the empty layout is made here; reload adds the themes view to it and relies on it being
// there.
void ThemesPageController::buildView(QWidget* view) {
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
}

void ThemesPageController::viewDidLoad() {
    AbstractPageController::viewDidLoad();
    if (const auto& center = context()->center) {
        // The handlers capture this, so the subscriptions are stored in the controller and not
        // left to outlive it.
        observers_.push_back(center->addObserver(themeEditorDidFinishNotification,
                                                 [this](const Notification& n) { editorDidFinish(n); }));
        observers_.push_back(center->addObserver(themeEditorPreviewNotification,
                                                 [this](const Notification& n) { editorPreview(n); }));
    }
    // The cast fails when the application object is not a GUI one, and screen changes are then not
    // followed.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
            watchScreen(screen);
            screensDidChange();
        });
        connect(app, &QGuiApplication::screenRemoved, this, &ThemesPageController::screensDidChange);
        connect(app, &QGuiApplication::primaryScreenChanged, this, &ThemesPageController::screensDidChange);
        // Screens that are already connected send no screenAdded, so they are watched from here.
        for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
    }
    reload();
}

// Qt drops the connection when the screen object is destroyed, so a removed screen needs no
// cleanup.
void ThemesPageController::watchScreen(QObject* screen) {
    if (auto* s = qobject_cast<QScreen*>(screen))
        connect(s, &QScreen::geometryChanged, this, &ThemesPageController::screensDidChange);
}

void ThemesPageController::reload() {
    AbstractPageController::reload();
    const auto item = breakItem();
    if (!item || !isViewLoaded()) return;
    // The break's document is the identity that counts: the same document keeps the model and
    // view, with their state, and only the refreshes at the end run.
    if (!model_ || model_->breakItem() != item->document()) {
        // The view holds a plain pointer to the model, so it has to be deleted before the model
        // is.
        delete hostingView_.data();
        model_.reset();
        // The callbacks hold a guarded pointer, so one called after the controller is gone does
        // nothing.
        QPointer<ThemesPageController> self = this;
        ThemesPageModel::Services modelServices{context()->defaults, services_.screens, services_.library,
                                                services_.scheduler};
        model_ = std::make_unique<ThemesPageModel>(item->document(), std::move(modelServices), [self] {
            if (self) self->maintainControls();
        });
        auto edit = [self](const QString& name) {
            if (self) self->openEditor(name);
        };
        hostingView_ = new ThemesView(model_.get(), edit, services_.editor.get(), context()->highlighter, view());
        view()->layout()->addWidget(hostingView_);
    }
    if (services_.library) services_.library->prepare();
    if (model_) model_->refreshScreens();
}

void ThemesPageController::viewDidLayout() {
    AbstractPageController::viewDidLayout();
    if (!context()->highlighter) return;
    QList<QWidget*> controls;
    if (hostingView_) controls.append(hostingView_);
    // Each highlight path leads to the same target, the whole themes view.
    for (const QString& path : highlightPaths) context()->highlighter->registerTargetInView(view(), controls, path);
}

void ThemesPageController::performAddButton(QObject*) {
    if (!services_.editor) return;
    // When no theme was created there is no name, and the editor stays closed.
    if (const auto name = services_.editor->createNewTheme()) openEditor(*name);
}

void ThemesPageController::openEditor(const QString& themeName) {
    if (!services_.editor || !isViewLoaded()) return;
    QWidget* window = view()->window();
    // A page that is not shown in a window opens no sheet.
    if (!window || window == view() || !window->isVisible()) return;
    // The editor also gets a fallback theme: the one on the selected display, or the default theme
    // when there is no model.
    const QString fallback = model_ ? model_->selectedDisplay()->themeName() : Break::Display::defaultTheme;
    services_.editor->presentEditorForThemeNamed(themeName, fallback, window);
}

void ThemesPageController::reloadThemes() {
    if (services_.library) services_.library->reloadWithForce(true);
}

// Builds a new menu at each call, so the check marks show the filters as they are now. The parent,
// if given, owns it.
QMenu* ThemesPageController::makeOptionsMenu(QWidget* parent) {
    if (!model_) return nullptr;
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("themeOptionsMenu"));
    const auto add = [&](const QString& title, bool checked, void (ThemesPageController::*action)()) {
        QAction* item = menu->addAction(title, this, action);
        item->setCheckable(true);
        // Setting the check mark emits toggled, not triggered, so filling the menu does not run
        // the filter commands.
        item->setChecked(checked);
    };
    add(tr("Show Installed Themes"), model_->showInstalled(), &ThemesPageController::toggleInstalled);
    add(tr("Show Uninstalled Themes"), model_->showUninstalled(), &ThemesPageController::toggleUninstalled);
    add(tr("Show Hidden Themes"), model_->showHidden(), &ThemesPageController::toggleHidden);
    menu->addSeparator();
    QAction* reload = menu->addAction(tr("Reload Themes"), this, &ThemesPageController::reloadThemes);
    reload->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    return menu;
}

void ThemesPageController::showThemeOptions(QWidget* sender) {
    if (!sender) return;
    QMenu* menu = makeOptionsMenu(sender);
    if (!menu) return;
    // popup() returns at once, so the menu has to delete itself on closing; otherwise one more
    // would stay under the sender after each use. It opens 4 pixels below the sender: at y 32 for
    // a height of 28.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(sender->mapToGlobal(QPoint(0, sender->height() + 4)));
}

void ThemesPageController::toggleInstalled() {
    if (model_) model_->toggleShowInstalled();
}

void ThemesPageController::toggleUninstalled() {
    if (model_) model_->toggleShowUninstalled();
}

void ThemesPageController::toggleHidden() {
    if (!model_) return;
    // The setter is given the opposite of the current value, and the filters are saved as a step
    // of their own.
    model_->setShowHidden(!model_->showHidden());
    model_->saveFilters();
}

void ThemesPageController::screensDidChange() {
    if (model_) model_->refreshScreens();
}

void ThemesPageController::editorDidFinish(const Notification& notification) {
    if (services_.library) services_.library->reloadWithForce(false);
    const QVariant name = notification.userInfo.value(QStringLiteral("selectedThemeName"));
    // A missing key gives an invalid QVariant, which fails the type check, so an editor that
    // finishes without naming a theme changes no selection.
    if (model_ && name.typeId() == QMetaType::QString) model_->toggle(name.toString(), true, false);
}

// Starts the preview through the model and hands the result to the editor service. Without a model
// the editor is given null, while a notification with no theme name is ignored.
void ThemesPageController::editorPreview(const Notification& notification) {
    const QVariant name = notification.userInfo.value(QStringLiteral("themeName"));
    if (name.typeId() != QMetaType::QString) return;
    // The editor follows the copy itself: it outlives this page, which may go while the preview runs.
    const auto copy = model_ ? model_->preview(name.toString()) : nullptr;
    if (services_.editor) services_.editor->followPreview(copy);
}

}  // namespace lumivex
