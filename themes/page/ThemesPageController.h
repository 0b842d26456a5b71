#pragma once

#include "model/break/Break.h"
#include "platform/NotificationCenter.h"
#include "platform/Observation.h"
#include "platform/Screens.h"
#include "platform/Subscription.h"
#include "settings-ui/base/AbstractPageController.h"

#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

class QMenu;

namespace lumivex {

class Scheduler;
class ThemeEditorService;
class ThemesPageLibrary;
class ThemesPageModel;
class ThemesView;

// What the Themes page is built with. A missing library shows an empty list; a missing editor
// leaves the add button and the edit and duplicate commands without effect.
struct ThemesPageServices {
    std::shared_ptr<Scheduler> scheduler;
    std::shared_ptr<ThemesPageLibrary> library;
    std::shared_ptr<Screens> screens;
    std::shared_ptr<ThemeEditorService> editor;
};

// The Break pane's Themes page: the theme list of the pane's break over a page model, with the
// pane's add button (a new theme in the editor), its themes options button (the filters and
// "Reload Themes"), the theme editor's notifications, screen changes and the highlight targets of
// the display settings. Main thread only.
class ThemesPageController final : public AbstractPageController {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("breakThemesPage"); }
    static inline const QStringList highlightPaths = {QStringLiteral("break.selected.displays.theme"),
                                                      QStringLiteral("break.selected.displays.presentation"),
                                                      QStringLiteral("break.selected.displays.rotation")};

    ThemesPageController(std::shared_ptr<SettingsContext> context, ThemesPageServices services,
                         QObject* parent = nullptr);
    ~ThemesPageController() override;

    ThemesPageModel* model() const { return model_.get(); }
    ThemesView* hostingView() const;

    // Builds the page for the pane's break, or keeps it when the break is the same; then prepares
    // the library and reads the screens again.
    void reload() override;
    bool wantAddButton() const override { return true; }
    void performAddButton(QObject* sender) override;
    void openEditor(const QString& themeName);
    // A forced reload of the library (the menu's "Reload Themes" and the pane's reload command).
    void reloadThemes();
    // Pops the options menu up under the sender.
    void showThemeOptions(QWidget* sender);
    // The options menu as it would open now; none without a model.
    QMenu* makeOptionsMenu(QWidget* parent = nullptr);
    void toggleInstalled();
    void toggleUninstalled();
    void toggleHidden();
    void screensDidChange();
    void editorDidFinish(const Notification& notification);
    void editorPreview(const Notification& notification);

protected:
    void buildView(QWidget* view) override;
    void viewDidLoad() override;
    void viewDidLayout() override;

private:
    void watchScreen(QObject* screen);

    ThemesPageServices services_;
    std::unique_ptr<ThemesPageModel> model_;
    QPointer<ThemesView> hostingView_;
    std::vector<Subscription> observers_;
};

}  // namespace lumivex
