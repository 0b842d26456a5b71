#pragma once

#include "actions/widgets/ScriptBrowserController.h"
#include "model/break/Action.h"
#include "settings-ui/actions/ActionsView.h"
#include "settings-ui/actions/ActionsPageModel.h"
#include "settings-ui/base/AbstractPageController.h"

#include <QPointer>
#include <QStringList>

#include <memory>
#include <utility>
#include <optional>

class QMenu;

namespace lumivex {

struct ActionsPageServices;

// The Break pane's Actions page: the break's actions, the add menu of the pane's add button
// (built-in kinds, installed scripts, "Browse Scripts…", "Open Scripts Folder"), and the script
// browser. Main thread only.
class ActionsPageController final : public AbstractPageController, public ActionsPageHost {
    Q_OBJECT
public:
    static inline const QStringList highlightPaths = {QStringLiteral("break.selected.actions.timing"),
                                                      QStringLiteral("break.selected.actions.builtIn"),
                                                      QStringLiteral("break.selected.actions.automation")};

    ActionsPageController(std::shared_ptr<SettingsContext> context, std::shared_ptr<ActionsPageServices> services,
                          QObject* parent = nullptr);
    ~ActionsPageController() override;

    static QString identifier() { return QStringLiteral("breakActionsPage"); }

    QMenu* addMenu() const { return addMenu_; }
    ActionsPageModel* model() const { return model_; }
    ActionsView* actionsView() const { return actionsView_; }
    ScriptBrowserController* scriptBrowser() const { return scriptBrowser_; }

    bool maintainPageControls() override;
    bool wantAddButton() const override { return true; }
    void performAddButton(QObject* sender) override;
    void reload() override;

    // The installed scripts (folder and catalog, each once) in the file manager's order of their
    // display names: each as its title and its file name.
    QList<std::pair<QString, QString>> menuScripts() const;
    void makeAddMenu();
    void addBuiltInAction(Break::Action::Kind kind);
    void addScriptAction(const QString& filename);
    void browseScripts() { presentScriptBrowser(std::nullopt); }
    void revealScripts();
    // The browser's add: only to the break shown when it opened, while the page still shows it.
    bool makeBrowsedScriptAction(const std::weak_ptr<BreakBridge>& openedFor, const QString& filename);

    // ActionsPageHost
    bool maintainControls() override { return AbstractPageController::maintainControls(); }
    void reloadContents() override;
    QWidget* hostWindow() override { return window(); }
    std::shared_ptr<BreakBridge> hostBreak() const override { return breakItem(); }
    void chooseSoundFile(const QString& directory, std::function<void(std::optional<QString>)> chosen) override;
    void presentScriptBrowser(const std::optional<QString>& filename) override;

protected:
    void buildView(QWidget* view) override;
    void viewDidLayout() override;

private:
    void addAction(const std::shared_ptr<BreakAction>& action);
    QString newIdentifier() const;

    std::shared_ptr<ActionsPageServices> services_;
    QMenu* addMenu_ = nullptr;
    ActionsPageModel* model_ = nullptr;
    QPointer<ActionsView> actionsView_;
    QPointer<ScriptBrowserController> scriptBrowser_;
    Subscription scriptsChanged_;
};

}  // namespace lumivex
