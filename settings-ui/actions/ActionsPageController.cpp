/*
 * Connects the Actions page's model and view with the shown break, and turns choices from the add
 * menu or the script browser into new actions on it. Each way of adding builds a bridge action
 * with a fresh identifier and ends in addAction, which puts it into the break, reloads the page
 * and asks the model to scroll to it. The break is looked up again for each operation, so the code
 * keeps no break of its own and does nothing while none is shown. The model calls back through the
 * host interface for reloads, the window and the sound file dialog. Callbacks that can arrive late
 * hold guarded or weak pointers.
 */
#include "settings-ui/actions/ActionsPageController.h"

#include "actions/ActionsManager.h"
#include "actions/ScriptsManager.h"
#include "actions/widgets/ScriptBrowserController.h"
#include "core/FinderOrder.h"
#include "core/widgets/ButtonHelpers.h"
#include "core/widgets/SymbolIcons.h"
#include "model/break/BreakAction.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakScriptAction.h"
#include "model/break/BreakState.h"
#include "platform/UuidSource.h"
#include "settings-ui/actions/ActionRow.h"
#include "settings-ui/actions/ActionsPageServices.h"
#include "settings-ui/actions/ActionsView.h"
#include "settings-ui/actions/SoundPathsCache.h"
#include "settings-ui/base/AbstractDetailController.h"
#include "settings-ui/base/SettingsHighlighter.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMenu>
#include <QMimeDatabase>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace lumivex {

namespace {

// Finds the kind by asking for the bridge class name of each one in turn, using the index into
// kindNames as the enum value. The kinds must therefore be numbered from 0 in the order of
// kindNames. A class that belongs to no kind gives nullopt, and makeAddMenu leaves it out.
std::optional<Break::Action::Kind> kindOfBridgeClass(const QString& className) {
    for (std::size_t i = 0; i < Break::Action::kindNames.size(); ++i) {
        const auto kind = static_cast<Break::Action::Kind>(i);
        if (BreakAction::bridgeClassName(kind) == className) return kind;
    }
    return std::nullopt;
}

// Picks the icon from the file name's extension alone, so the file is neither opened nor required
// to exist. Scaling to 16 by 16 gives script entries one size; a null icon is passed on as it is.
QIcon menuIcon(const QString& filename) {
    const QIcon icon = fileTypeIcon(QMimeDatabase().mimeTypeForFile(filename, QMimeDatabase::MatchExtension));
    return icon.isNull() ? icon : QIcon(icon.pixmap(16, 16));
}

}  // namespace

// Fills the gaps in the services with the shared defaults. The struct is shared, so the caller's
// object gets these values too, and a test or another owner can supply its own before this point.
// The menu has no parent because this controller is not a widget, which is why the destructor has
// to delete it.
ActionsPageController::ActionsPageController(std::shared_ptr<SettingsContext> context,
                                             std::shared_ptr<ActionsPageServices> services, QObject* parent)
    : AbstractPageController(std::move(context), parent), services_(std::move(services)) {
    setObjectName(identifier());
    if (!services_) services_ = std::make_shared<ActionsPageServices>();
    if (!services_->actions) services_->actions = ActionsManager::shared();
    if (!services_->scripts) services_->scripts = ScriptsManager::shared();
    if (!services_->uuids) services_->uuids = UuidSource::system();
    addMenu_ = new QMenu;
    addMenu_->setObjectName(QStringLiteral("addMenu"));
}

// The model is a child object, deleted only by the QObject base destructor when this class's part
// is already gone. Detaching it first cuts its link to the host in time.
ActionsPageController::~ActionsPageController() {
    if (model_) model_->detachHost();
    delete addMenu_;
}

// Prepares the scripts, then follows their changes so that titles and installed states on the page
// are brought up to date. The model has to exist before the view that is built on it.
void ActionsPageController::buildView(QWidget* view) {
    if (services_->scripts) {
        services_->scripts->prepare();
        if (const auto& center = services_->scripts->center()) {
            QPointer<ActionsPageController> self = this;
            scriptsChanged_ = center->addObserver(ScriptsManager::changedNotificationName, services_->scripts.get(),
                                                  [self](const Notification&) {
                                                      // The observer holds a guarded pointer, so a
                                                      // notification that outlives the page is ignored.
                                                      if (!self) return;
                                                      self->reloadContents();
                                                      self->maintainControls();
                                                  });
        }
    }
    model_ = new ActionsPageModel(this, services_, context()->center);
    model_->setParent(this);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    actionsView_ = new ActionsView(model_, view);
    layout->addWidget(actionsView_);
}

// Registers the add button as the highlight target for each path in highlightPaths. The button
// belongs to the surrounding detail pane and is found by its object name, so renaming it there
// would silently end the highlighting. The rectangle is in the button's own coordinates and is
// taken anew at each layout.
void ActionsPageController::viewDidLayout() {
    auto* pane = detailController();
    if (!pane || !pane->isViewLoaded() || !context()->highlighter) return;
    auto* button = pane->view()->findChild<QToolButton*>(QStringLiteral("addButton"));
    if (!button) return;
    for (const QString& path : highlightPaths) context()->highlighter->registerTargetInView(button, QRectF(button->rect()), path);
}

// Hands the model the current break before the base class updates its controls, so a change of the
// selected break reaches the list here as well as through a reload.
bool ActionsPageController::maintainPageControls() {
    if (model_) model_->refresh(breakItem());
    return AbstractPageController::maintainPageControls();
}

// Builds the menu anew for each click, so scripts installed since the last one appear. A sender
// that is not a button still gets the menu rebuilt, but nothing is displayed.
void ActionsPageController::performAddButton(QObject* sender) {
    makeAddMenu();
    if (auto* button = qobject_cast<QAbstractButton*>(sender)) zarvo_displayMenu(button, addMenu_, 3.0);
}

// Merges the names the actions manager reports with the catalog names that are installed; only the
// latter are filtered here. Duplicates are removed by file name, so two files with the same
// display name both stay.
QList<std::pair<QString, QString>> ActionsPageController::menuScripts() const {
    QStringList names = services_->actions ? services_->actions->scriptNames() : QStringList();
    if (const auto& scripts = services_->scripts)
        for (const QString& name : scripts->availableFilenames())
            if (scripts->isInstalled(name)) names << name;
    names.removeDuplicates();
    const QCollator collator = zarvo_finderCollator();
    // Each name once: telling apart scripts of one name looks at the scripts folder.
    QList<std::pair<QString, QString>> shown;
    for (const QString& name : names)
        shown.append({services_->scripts ? services_->scripts->displayNameForFilename(name) : name, name});
    // For example, "Chime.sh" and "Chime.py" both shown as "Chime" compare as 0, so the file names
    // decide and "Chime.py" comes first.
    std::stable_sort(shown.begin(), shown.end(), [&](const auto& a, const auto& b) {
        const int order = collator.compare(a.first, b.first);
        // Equal display names by their file names, so the order never varies.
        return order != 0 ? order < 0 : a.second < b.second;
    });
    return shown;
}

// Fills the menu with the built-in kinds, then the scripts, then the two folder commands. Clearing
// deletes the old entries, which the menu owns, and their connections go with them, so repeated
// calls do not make one click add several actions.
void ActionsPageController::makeAddMenu() {
    addMenu_->clear();
    for (const QString& className : ActionsManager::actionClasses()) {
        const auto kind = kindOfBridgeClass(className);
        if (!kind) continue;
        // A throwaway action with an empty identifier, made just to ask the kind for its icon and
        // name. It never reaches a break.
        const auto sample = Break::Action::make(*kind, QString(), std::make_shared<Interval>(0, Interval::Units::second),
                                                Break::Action::Stage::afterStart);
        QAction* item = addMenu_->addAction(zarvo_symbolImage(sample->kindIconName()), sample->kindDisplayName());
        item->setObjectName(className);
        // Built-in entries carry their kind as an int and script entries carry their file name as
        // a string, so code reading the data must tell the two apart.
        item->setData(int(*kind));
        connect(item, &QAction::triggered, this, [this, kind = *kind] { addBuiltInAction(kind); });
    }
    if (services_->scripts) services_->scripts->prepare();
    const auto scripts = menuScripts();
    // The separator is added only with scripts behind it; otherwise it would stand directly next
    // to the one before the folder commands.
    if (!scripts.isEmpty()) {
        addMenu_->addSeparator();
        for (const auto& script : scripts) {
            const QString name = script.second;
            QAction* item = addMenu_->addAction(menuIcon(name), script.first);
            item->setData(name);
            connect(item, &QAction::triggered, this, [this, name] { addScriptAction(name); });
        }
    }
    addMenu_->addSeparator();
    connect(addMenu_->addAction(QStringLiteral("Browse Scripts…")), &QAction::triggered, this,
            [this] { browseScripts(); });
    connect(addMenu_->addAction(QStringLiteral("Open Scripts Folder")), &QAction::triggered, this, [this] { revealScripts(); });
}

// An upper-case UUID without braces, 36 characters long. Rows, drags and previews find an action
// by this text, so each new action needs its own.
QString ActionsPageController::newIdentifier() const {
    return services_->uuids->make().toString(QUuid::WithoutBraces).toUpper();
}

// Adds an action of the kind with a delay of 0 seconds after the start. Unlike the menu's sample,
// it gets a real identifier and is wrapped for the break's document.
void ActionsPageController::addBuiltInAction(Break::Action::Kind kind) {
    const auto item = breakItem();
    if (!item) return;
    const auto action = Break::Action::make(kind, newIdentifier(), std::make_shared<Interval>(0, Interval::Units::second),
                                            Break::Action::Stage::afterStart);
    addAction(BreakAction::makeBridge(item->document(), action));
}

void ActionsPageController::addScriptAction(const QString& filename) {
    const auto item = breakItem();
    if (!item) return;
    auto action = BreakAction::make<BreakScriptAction>(item->document(), newIdentifier(),
                                                       std::make_shared<Interval>(0, Interval::Units::second), 1);
    // Set before the action is added, because addAction reloads the page and the row's title comes
    // from this name.
    action->setScriptFilename(filename);
    addAction(action);
    // The action stays either way; a script the catalog offers is fetched for it.
    if (services_->scripts && !services_->scripts->isInstalled(filename))
        if (QWidget* w = window()) services_->scripts->getScript(filename, w);
}

// The browser may stay open while the selection changes. A break that is gone or no longer shown
// gives false and adds nothing, so the script cannot land in a different break. No download is
// started here, unlike in addScriptAction.
bool ActionsPageController::makeBrowsedScriptAction(const std::weak_ptr<BreakBridge>& openedFor, const QString& filename) {
    const auto item = openedFor.lock();
    if (!item || breakItem() != item) return false;
    auto action = BreakAction::make<BreakScriptAction>(item->document(), newIdentifier(),
                                                       std::make_shared<Interval>(0, Interval::Units::second), 1);
    action->setScriptFilename(filename);
    addAction(action);
    return true;
}

// The order matters: the action enters the break, the reload carries it into the model's list, and
// only then is there a row to scroll to.
void ActionsPageController::addAction(const std::shared_ptr<BreakAction>& action) {
    if (const auto item = breakItem()) {
        item->addAction(action);
        if (model_) model_->noteAdded(action->identifier());
    }
    reloadContents();
    if (model_) model_->scrollTo(action->identifier());
}

// Calls the base class's reload by its qualified name, since this class's own reload leads back
// here and would recurse without end.
void ActionsPageController::reloadContents() {
    AbstractPageController::reload();
    const auto item = breakItem();
    if (model_) model_->refresh(item);
    // The edited list is the one the next break runs; a break in progress keeps its own.
    if (item && item->state() && item->state()->currentPhase() == 0) item->resetRemainingActions();
}

void ActionsPageController::reload() { reloadContents(); }

void ActionsPageController::revealScripts() {
    QWidget* w = window();
    const auto& scripts = services_->scripts;
    if (!w || !scripts) return;
    // The folder may be obtained after a delay, so the callback holds the manager weakly and does
    // nothing if it is gone or no folder was given.
    std::weak_ptr<ScriptsManager> weak = scripts;
    scripts->obtainScriptsFolder(w, [weak](std::optional<QString> folder) {
        if (const auto manager = weak.lock(); manager && folder) manager->revealScriptsFolder(folder);
    });
}

// Opens at most one browser at a time: the call is ignored while scriptBrowser_ is set, and the
// end of the sheet clears it. The break is remembered weakly, so an open browser does not keep it
// alive, and makeBrowsedScriptAction checks it on adding.
void ActionsPageController::presentScriptBrowser(const std::optional<QString>& filename) {
    QWidget* w = window();
    const auto item = breakItem();
    if (!w || scriptBrowser_ || !item || !services_->scripts) return;
    QPointer<ActionsPageController> self = this;
    std::weak_ptr<BreakBridge> openedFor = item;
    const auto actions = services_->actions;
    scriptBrowser_ = ScriptBrowserController::makeSheetController(
        ScriptCatalogKind::actions, services_->scripts,
        [actions] { return actions ? actions->scriptNames() : QStringList(); }, filename,
        [self, openedFor](const QString& name) { return self && self->makeBrowsedScriptAction(openedFor, name); });
    scriptBrowser_->beginSheet(w, [self] {
        if (self) self->scriptBrowser_.clear();
    });
}

// Returns at once and answers through the callback: the first selected file, or nullopt when the
// dialog is cancelled. Without a window the callback is not called at all, so a caller must not
// depend on an answer.
void ActionsPageController::chooseSoundFile(const QString& directory, std::function<void(std::optional<QString>)> chosen) {
    QWidget* w = window();
    if (!w) return;
    auto* dialog = new QFileDialog(w, QString(), directory);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFileMode(QFileDialog::ExistingFile);
    QStringList patterns;
    // Each extension is listed as given and in upper case, so "wav" yields "*.wav *.WAV" for file
    // systems where case counts.
    for (const QString& extension : SoundPathsCache::extensions())
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    dialog->setNameFilter(QStringLiteral("Sound or music files (%1)").arg(patterns.join(QLatin1Char(' '))));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen = std::move(chosen)](int result) {
        const QStringList files = dialog->selectedFiles();
        chosen(result == QDialog::Accepted && !files.isEmpty() ? std::optional<QString>(files.first()) : std::nullopt);
    });
    dialog->open();
}

}  // namespace lumivex
