#pragma once

#include "model/settings/Rule.h"
#include "platform/Subscription.h"
#include "rules/widgets/RulesModel.h"
#include "rules/widgets/RulesView.h"
#include "settings-ui/base/AbstractDetailController.h"
#include "settings-ui/base/DelayedCall.h"

#include <QComboBox>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QMenu;

namespace lumivex {

class CalendarManager;
class ScriptsManager;

// The Rules pane: a header, the add button and the rules list. Every change of a rule is written
// into the settings and saved at once, besides the panes' debounced save; calendar rules without
// a calendar get the first one as soon as the calendar menu is ready.
class RulesDetailController final : public AbstractDetailController,
                                    public RulesListActionHandling,
                                    public RulesCalendarFilesHandling {
    Q_OBJECT
public:
    using Rule = Settings::Rules::Rule;
    using RulePtr = std::shared_ptr<Rule>;
    // Asks for application entries; the chosen .desktop files.
    using ApplicationsChooser = std::function<QStringList(QWidget* parent, const QString& folder)>;
    // Opens the rule-script browser; it calls back with the chosen script's "Rules/" path and is
    // told whether it was taken.
    using ScriptBrowserOpener = std::function<void(QWidget* parent, std::function<bool(const QString& path)> add)>;
    // Opens a script for editing, never running it; false when it could not.
    using ScriptEditor = std::function<bool(const QString& path)>;

    static inline const QString rulesHostViewIdentifier = QStringLiteral("rulesHostView");

    RulesDetailController(std::shared_ptr<SettingsContext> context, std::shared_ptr<CalendarManager> calendars,
                          std::shared_ptr<ScriptsManager> scripts, QObject* parent = nullptr);
    ~RulesDetailController() override;

    static QString identifier() { return QStringLiteral("rulesDetail"); }
    static QString displayName() { return QStringLiteral("Rules"); }
    static QString iconName() { return QStringLiteral("line.3.horizontal.decrease.circle"); }
    static std::optional<QColor> iconSelectionTint() { return std::nullopt; }

    bool prepare() override;
    bool maintainControls() override;

    // RulesListActionHandling
    void setRuleEnabled(const QString& identifier, bool isEnabled) override;
    void setRuleState(const QString& identifier, const QString& state) override;
    void setRuleCondition(const QString& identifier, const QString& condition) override;
    void setRuleAction(const QString& identifier, qint64 value) override;
    void setRuleCalendar(const QString& identifier, const QString& location) override;
    void setRuleFilter(const QString& identifier, const QString& filter) override;
    void deleteRule(const QString& identifier) override;
    void openRuleScript(const QString& identifier) override;
    // RulesCalendarFilesHandling: done once the menu has delivered its choice, with the dialog over
    // the pane's window; then the calendars and the list are shown again.
    void chooseCalendarFilesItem(const QString& title) override;

    void commitRules(bool reloadView);
    void rebuildRulesView();
    void refreshCalendarsAndRulesView();
    // The add menu: one entry per kind and installed rule script, then browse and reveal.
    QMenu* makeAddMenu();
    void showAddMenu();
    void addRule(const QString& kind, const QString& location);
    void chooseApplications();
    // Where the applications dialog opens: the user's applications folder when there is one,
    // else the system's.
    static QString applicationsFolder();
    // A rule for an application entry (.desktop); false when it is skipped.
    bool addAppRule(const QString& desktopEntryPath, Rule::State state);
    // The browser's answer: only "Rules/" and a plain file name is taken.
    bool addBrowsedScript(const QString& path);
    void browseScripts();
    void revealScripts();

    void setApplicationsChooser(ApplicationsChooser chooser) { chooseApplicationsWith_ = std::move(chooser); }
    void setScriptBrowserOpener(ScriptBrowserOpener opener) { openScriptBrowser_ = std::move(opener); }
    void setScriptEditor(ScriptEditor editor) { editScript_ = std::move(editor); }

    const QList<RulePtr>& allRulesSorted() const { return allRulesSorted_; }
    QComboBox* calendarPopup() const { return calendarPopup_; }
    QToolButton* addButton() const { return addButton_; }
    QLabel* headerLabel() const { return headerLabel_; }
    QWidget* rulesHostView() const { return rulesHostView_; }
    int pendingCalendarRefreshAttempts() const { return pendingCalendarRefreshAttempts_; }
    const QString& previousCalendarIdentifier() const { return previousCalendarIdentifier_; }
    const QString& previousCalendarFilter() const { return previousCalendarFilter_; }
    // The names of the installed rule scripts, in a file manager's order of their display names.
    QStringList installedScriptNames() const;
    // The same, each as its title in the menus and its file name.
    QList<std::pair<QString, QString>> installedScripts() const;

protected:
    void buildView(QWidget* view) override;
    void viewDidLayout() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RulePtr rule(const QString& identifier) const;
    void loadRules(const Settings::Rules::RuleList& items);
    void sortRules();
    void prepareCalendarPopup();
    void scheduleCalendarRefresh();
    // The calendar menu's items as titles, to tell whether the list shows them.
    QStringList calendarMenuTexts() const;
    void storeRules();
    void layoutPane();

    std::shared_ptr<CalendarManager> calendars_;
    std::shared_ptr<ScriptsManager> scripts_;
    QMap<QString, RulePtr> allRules_;
    QList<RulePtr> allRulesSorted_;
    QComboBox* calendarPopup_ = nullptr;
    QLabel* headerLabel_ = nullptr;
    QToolButton* addButton_ = nullptr;
    QPointer<QWidget> rulesHostView_;
    int pendingCalendarRefreshAttempts_ = 0;
    QStringList shownCalendarMenuTexts_;
    QString previousCalendarIdentifier_;
    QString previousCalendarFilter_;
    DelayedCall calendarRefresh_;
    ApplicationsChooser chooseApplicationsWith_;
    ScriptBrowserOpener openScriptBrowser_;
    ScriptEditor editScript_;
    Subscription scriptsObserver_;
};

}  // namespace lumivex
