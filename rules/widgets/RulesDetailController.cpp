/*
 * Runs the settings pane that lists, adds, edits and deletes the rules for breaks. prepare() loads
 * the settings' rules into a map by identifier, sorts them into a list and builds the list widget
 * from that. The edit handlers change a rule found in the map and call commitRules(), which sorts,
 * stores, saves and, if asked, rebuilds the widget. The calendar combo box may fill late, so a
 * delayed call polls it and then gives rules without a calendar the first one. Rule scripts go
 * through the scripts manager, whose change notification rebuilds the list too.
 */
#include "rules/widgets/RulesDetailController.h"

#include "actions/ScriptsManager.h"
#include "activity/CalendarManager.h"
#include "activity/widgets/CalendarPopup.h"
#include "core/widgets/SymbolIcons.h"
#include "model/settings/Rules.h"
#include "model/settings/SettingsBridge.h"
#include "platform/DesktopEntries.h"
#include "rules/RulesScriptHelper.h"
#include "rules/widgets/RuleRows.h"
#include "rules/widgets/RulesView.h"
#include "settings-ui/base/SettingsHighlighter.h"
#include "settings-ui/base/SettingsHost.h"
#include "settings-ui/base/SettingsPath.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace lumivex {

namespace {

// The first run comes 0.1 s after scheduling and the others 0.2 s apart, so polling for a calendar
// ends after about 0.1 + 24 × 0.2 = 4.9 s.
constexpr int calendarRefreshRuns = 25;

// A rule script's name as the browser and the catalog give it: "Rules/" and a plain file name.
std::optional<QString> plainRulesScriptName(const QString& path) {
    static const QString prefix = QStringLiteral("Rules/");
    if (!path.startsWith(prefix)) return std::nullopt;
    const QString name = path.mid(prefix.size());
    // "Rules/a.js" gives "a.js", while "Rules/", "Rules/sub/a.js" and "Rules/.." give nothing.
    // Callers join the name to a folder path, so it must stay one visible entry directly in that
    // folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')) || name.contains(QChar(0)))
        return std::nullopt;
    return name;
}

QStringList askForApplications(QWidget* parent, const QString& folder) {
    // The folder is given apart from the dialog's directory: a directory that did not exist would
    // open its parent with the folder's name typed as the file to choose.
    QFileDialog dialog(parent, QStringLiteral("Choose"), QString(), QStringLiteral("Applications (*.desktop)"));
    dialog.setDirectory(folder);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
    // The dialog has no message line: its title says what to choose.
    dialog.setWindowTitle(QStringLiteral("Choose which applications to exclude (multiple selection available)."));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Cancelling gives an empty list, which chooseApplications() takes as nothing to do.
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

}  // namespace

// The context parameter has been moved into the base by the time the members are set up, so the
// delayed call must take its queue from this->context(), not from the emptied parameter.
RulesDetailController::RulesDetailController(std::shared_ptr<SettingsContext> context,
                                             std::shared_ptr<CalendarManager> calendars,
                                             std::shared_ptr<ScriptsManager> scripts, QObject* parent)
    : AbstractDetailController(std::move(context), parent),
      calendars_(std::move(calendars)),
      scripts_(std::move(scripts)),
      calendarRefresh_(this->context()->queue),
      chooseApplicationsWith_(askForApplications) {
    setObjectName(identifier());
    // Holds the calendar entries as data: the rules list is built from its items, and their texts
    // are compared to see whether the list is out of date.
    calendarPopup_ = new QComboBox;
}

// The combo box is made without a parent, so it is deleted here and not along with the view.
RulesDetailController::~RulesDetailController() { delete calendarPopup_; }

void RulesDetailController::buildView(QWidget* view) {
    if (scripts_) {
        scripts_->prepare();
        if (context()->center) {
            // The notification may be delivered when the controller is already gone; the guarded
            // pointer turns it into nothing then.
            QPointer<RulesDetailController> self = this;
            // Only the rule scripts' manager: the break actions' one changes nothing here.
            scriptsObserver_ = context()->center->addObserver(ScriptsManager::changedNotificationName, scripts_.get(),
                                                              [self](const Notification&) {
                                                                  if (self) self->rebuildRulesView();
                                                              });
        }
    }
    headerLabel_ = new QLabel(QStringLiteral("Rules on what to do when a break is due, or a natural break."), view);
    headerLabel_->setObjectName(QStringLiteral("headerLabel"));
    headerLabel_->setWordWrap(true);
    addButton_ = new QToolButton(view);
    addButton_->setObjectName(QStringLiteral("addButton"));
    addButton_->setIcon(zarvo_symbolImage(QStringLiteral("PopupAddTemplate")));
    addButton_->setToolTip(QStringLiteral("Add a new rule."));
    // Acts on press, so the menu opens while the button is held.
    connect(addButton_, &QToolButton::pressed, this, &RulesDetailController::showAddMenu);
    // Resizes of the view reach layoutPane() through this filter, as the children are placed by
    // hand and no Qt layout moves them.
    view->installEventFilter(this);
}

bool RulesDetailController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view() && event->type() == QEvent::Resize) layoutPane();
    // The event is passed on in either case, so laying out the pane does not swallow the resize.
    return AbstractDetailController::eventFilter(watched, event);
}

void RulesDetailController::viewDidLayout() { layoutPane(); }

void RulesDetailController::layoutPane() {
    QWidget* pane = view();
    // The button is null until buildView() has run, and a layout can be asked for before that.
    if (!pane || !addButton_) return;
    const QSize button(std::max(addButton_->sizeHint().width(), 28), 28);
    // With a pane 500 wide and a button 28 wide, the button starts at 500 - 17 - 28 = 455, leaving
    // a margin of 17 on the right.
    addButton_->setGeometry(pane->width() - 17 - button.width(), 11, button.width(), button.height());
    // The header wraps between words where the pane is too narrow for it on one line.
    const int oneLine = headerLabel_->fontMetrics().horizontalAdvance(headerLabel_->text()) + 2;
    // The header starts at 17 and is at most the button's x less 45 wide: with the button at 455
    // that is 410, so it ends at 427 and keeps 28 clear before the button. A very narrow pane
    // gives 0, not a negative width.
    const int width = std::max(0, std::min(oneLine, addButton_->x() - 45));
    // heightForWidth() answers -1 when it has no height to give, which must not reach the
    // geometry.
    const int height = std::max(headerLabel_->heightForWidth(width), 0);
    // Centres the header on the button, but not above the pane: a header 60 high would start at 11
    // + (28 - 60) / 2 = -5, so it is put at 0.
    headerLabel_->setGeometry(17, std::max(0, addButton_->y() + (button.height() - height) / 2), width, height);
    if (rulesHostView_) {
        // QRect's bottom() is the last row inside, hence the + 1 before the gap of 10. A button at
        // 11 and 28 high has its bottom at 38, so the list starts at 49 unless the wrapped header
        // reaches lower.
        const int top = std::max(addButton_->geometry().bottom(), headerLabel_->geometry().bottom()) + 1 + 10;
        rulesHostView_->setGeometry(17, top, std::max(0, pane->width() - 34), std::max(0, pane->height() - top - 17));
    }
}

RulesDetailController::RulePtr RulesDetailController::rule(const QString& identifier) const {
    // An unknown identifier gives a null pointer, so callers must test the result; a list widget
    // may still name a rule that has been removed.
    return allRules_.value(identifier);
}

void RulesDetailController::loadRules(const Settings::Rules::RuleList& items) {
    // The map shares the rule objects of the given list and does not copy them. Null items are
    // dropped, and of two rules with the same identifier the later one stays.
    allRules_.clear();
    for (const RulePtr& item : items)
        if (item) allRules_.insert(item->identifier, item);
}

void RulesDetailController::sortRules() {
    // The list is made anew from the map, so rules added to or removed from the map show up in it
    // only after this call.
    allRulesSorted_ = allRules_.values();
    const ScriptsManager* scripts = scripts_.get();
    std::sort(allRulesSorted_.begin(), allRulesSorted_.end(),
              [scripts](const RulePtr& a, const RulePtr& b) { return ruleRows::ruleSortsBefore(*a, *b, scripts); });
}

// The order matters: sorting needs the loaded map, the calendar menu and the remembered values are
// read from the sorted list, and the widget is built from all of them.
bool RulesDetailController::prepare() {
    const auto bridge = settings();
    const Settings::Rules::RuleList items = bridge ? bridge->document()->rules()->items() : Settings::Rules::RuleList();
    const bool hasCalendarRule =
        std::any_of(items.begin(), items.end(), [](const RulePtr& r) { return r && r->kind == Rule::Kind::calendar; });
    loadRules(items);
    sortRules();
    // Must run before the remembered calendar is cleared below, as it falls back to it when no
    // rule names a calendar.
    prepareCalendarPopup();
    if (hasCalendarRule) scheduleCalendarRefresh();
    previousCalendarIdentifier_.clear();
    previousCalendarFilter_.clear();
    // The first calendar rule in sorted order gives the calendar and filter that addRule() puts
    // into the next new calendar rule. Without such a rule both stay empty.
    for (const RulePtr& r : allRulesSorted_) {
        if (r->kind != Rule::Kind::calendar) continue;
        previousCalendarIdentifier_ = r->location;
        previousCalendarFilter_ = r->filter;
        break;
    }
    rebuildRulesView();
    return AbstractDetailController::prepare();
}

void RulesDetailController::prepareCalendarPopup() {
    // The first calendar rule that has a calendar decides; the remembered one counts only when
    // there is none.
    QString identifier = previousCalendarIdentifier_;
    for (const RulePtr& r : allRulesSorted_) {
        if (r->kind == Rule::Kind::calendar && !r->location.isEmpty()) {
            identifier = r->location;
            break;
        }
    }
    if (calendars_) preparePopup(calendars_, calendarPopup_, identifier);
}

void RulesDetailController::scheduleCalendarRefresh() {
    // Starting from 0 gives each new request the full number of runs, even when an earlier one had
    // used them up.
    pendingCalendarRefreshAttempts_ = 0;
    QPointer<RulesDetailController> self = this;
    calendarRefresh_.schedule(0.1, [self] {
        if (self) self->refreshCalendarsAndRulesView();
    });
}

void RulesDetailController::refreshCalendarsAndRulesView() {
    ++pendingCalendarRefreshAttempts_;
    QString first;
    // A calendar's item carries its identifier as a string. Other items, such as those for adding
    // calendar files, carry other data and are passed over, as are empty strings.
    for (int i = 0; i < calendarPopup_->count() && first.isEmpty(); ++i) {
        const QVariant data = calendarPopup_->itemData(i);
        if (data.typeId() == QMetaType::QString) first = data.toString();
    }
    if (first.isEmpty()) {
        // No calendar yet, but the menu may offer to add some: the rules show what it offers now.
        if (calendarMenuTexts() != shownCalendarMenuTexts_) rebuildRulesView();
        // The counter was raised on entry, so run 25 is the last: it schedules no other and shows
        // the list as it stands.
        if (pendingCalendarRefreshAttempts_ < calendarRefreshRuns) {
            QPointer<RulesDetailController> self = this;
            calendarRefresh_.schedule(0.2, [self] {
                if (self) self->refreshCalendarsAndRulesView();
            });
        } else {
            rebuildRulesView();
        }
        return;
    }
    bool changed = false;
    // Only rules with no calendar at all are filled in; a calendar already chosen is kept even if
    // the menu does not offer it.
    for (const RulePtr& r : allRules_) {
        if (r->kind == Rule::Kind::calendar && r->location.isEmpty()) {
            r->location = first;
            changed = true;
        }
    }
    // commitRules(true) rebuilds the list itself. When no rule changed, nothing needs saving, but
    // the list must still be rebuilt to offer the calendars that have arrived.
    if (changed) {
        previousCalendarIdentifier_ = first;
        commitRules(true);
    } else {
        rebuildRulesView();
    }
}

QStringList RulesDetailController::calendarMenuTexts() const {
    QStringList texts;
    for (int i = 0; i < calendarPopup_->count(); ++i) texts << calendarPopup_->itemText(i);
    return texts;
}

void RulesDetailController::storeRules() {
    const auto bridge = settings();
    // Without a settings bridge the change stays in this controller's own map and list.
    if (!bridge) return;
    // The sorted list is what gets stored, so the order in the settings is the order shown, and
    // sortRules() must have run after the last change to the map.
    bridge->document()->rules()->setItems(allRulesSorted_);
}

// The one way for changes to reach the settings. Pass true when rules come or go or change apart
// from the user's typing; pass false for edits made in a row, which already shows its new value
// and should not be replaced while in use.
void RulesDetailController::commitRules(bool reloadView) {
    for (const RulePtr& r : allRules_)
        if (r->kind == Rule::Kind::app && !r->location.startsWith(QLatin1String("file://")))
            r->location = QUrl::fromLocalFile(r->location).toString(QUrl::FullyEncoded);
    sortRules();
    storeRules();
    // A rule added, removed or changed: Undo does not take it back, and reaches nothing before it.
    if (context()->host) context()->host->endUndoReach();
    if (context()->host) context()->host->saveSettings();
    if (reloadView) rebuildRulesView();
    maintainControls();
}

bool RulesDetailController::maintainControls() {
    if (context()->host && context()->host->settingsHasChanges()) saveSettings();
    return AbstractDetailController::maintainControls();
}

void RulesDetailController::rebuildRulesView() {
    QWidget* pane = view();
    // Before the view exists there is nothing to show; the rules are still loaded and sorted.
    if (!pane) return;
    // Deleted later and not at once, because this may run inside a signal of the old list, for
    // example when a row's rule is deleted. The old widget keeps its name until then, so it can be
    // found here again, which does no harm.
    for (QWidget* old : pane->findChildren<QWidget*>(rulesHostViewIdentifier, Qt::FindDirectChildrenOnly)) old->deleteLater();
    QList<QVariantMap> rows;
    for (const RulePtr& r : allRulesSorted_) rows.append(ruleRows::rowForRule(*r, scripts_.get()));
    // Noted at each rebuild so that the calendar polling rebuilds again only when the menu's items
    // differ from those shown.
    shownCalendarMenuTexts_ = calendarMenuTexts();
    QWidget* host = RulesListBridge::makeHostingView(rows, ruleRows::makeCalendarEntries(*calendarPopup_), this, this);
    host->setObjectName(rulesHostViewIdentifier);
    host->setParent(pane);
    // The list must not cover the add button, which was created before it and would otherwise lie
    // beneath.
    host->stackUnder(addButton_);
    host->show();
    rulesHostView_ = host;
    // The new widget has no geometry of its own yet, and no resize of the pane need follow to give
    // it one.
    layoutPane();
    // The highlighter's targets are registered anew for each list widget, as the previous one is
    // going away. All three paths lead to the whole list.
    if (context()->highlighter)
        for (const QString& path : {SettingsPath::settingsRulesBasics(), SettingsPath::settingsRulesContext(),
                                    SettingsPath::settingsRulesAutomation()})
            context()->highlighter->registerTargetInView(pane, QList<QWidget*>{host}, path);
}

void RulesDetailController::setRuleEnabled(const QString& identifier, bool isEnabled) {
    if (const RulePtr r = rule(identifier)) {
        r->isEnabled = isEnabled;
        commitRules(false);
    }
}

void RulesDetailController::setRuleState(const QString& identifier, const QString& state) {
    const RulePtr r = rule(identifier);
    const auto value = Rule::stateFromRawValue(state);
    // A text that names no state, or an identifier without a rule, changes and saves nothing.
    if (!r || !value) return;
    r->state = *value;
    commitRules(false);
}

void RulesDetailController::setRuleCondition(const QString& identifier, const QString& condition) {
    const RulePtr r = rule(identifier);
    const auto value = Rule::conditionFromRawValue(condition);
    if (!r || !value) return;
    r->condition = *value;
    commitRules(false);
}

void RulesDetailController::setRuleAction(const QString& identifier, qint64 value) {
    if (const RulePtr r = rule(identifier)) {
        // The value is one of the numbers from RulesModel::makeDeferOptions(), such as 5 for
        // "postpone 5 minutes" or -1 for "automatically skip".
        r->action = ruleRows::actionForDeferValue(value);
        commitRules(false);
    }
}

void RulesDetailController::setRuleCalendar(const QString& identifier, const QString& location) {
    if (const RulePtr r = rule(identifier)) {
        r->location = location;
        // Remembered so that the next calendar rule added starts with the calendar chosen last;
        // setRuleFilter() does the same for the filter.
        previousCalendarIdentifier_ = location;
        commitRules(false);
    }
}

void RulesDetailController::setRuleFilter(const QString& identifier, const QString& filter) {
    if (const RulePtr r = rule(identifier)) {
        r->filter = filter;
        previousCalendarFilter_ = filter;
        commitRules(false);
    }
}

void RulesDetailController::chooseCalendarFilesItem(const QString& title) {
    // Never inside the menu's own signal: the dialog's event loop may rebuild the list, and the
    // menu with it, under the choice still being delivered.
    QPointer<RulesDetailController> self = this;
    context()->queue->async([self, title] {
        if (!self || !self->calendars_) return;
        QComboBox* popup = self->calendarPopup_;
        // The item is found again by its title, since its place may have changed before this runs.
        // Only items carrying a map count, so a calendar of the same title is not taken for it.
        int index = -1;
        for (int i = 0; i < popup->count() && index < 0; ++i)
            if (popup->itemText(i) == title && popup->itemData(i).typeId() == QMetaType::QVariantMap) index = i;
        // This copy keeps the calendar manager alive while the dialog runs, even if the controller
        // goes.
        const auto calendars = self->calendars_;
        if (!performCalendarFilesItem(calendars, popup, index, self->view() ? self->view()->window() : nullptr)) return;
        // The pane may have gone while the dialog ran.
        if (self) self->scheduleCalendarRefresh();
    });
}

void RulesDetailController::deleteRule(const QString& identifier) {
    // Removing an identifier that is not in the map does nothing, yet the rules are still saved
    // and the list rebuilt.
    allRules_.remove(identifier);
    commitRules(true);
}

void RulesDetailController::openRuleScript(const QString& identifier) {
    const RulePtr r = rule(identifier);
    if (!r || r->kind != Rule::Kind::script || !scripts_) return;
    // The stored location gets the same check as a browsed one, so a location such as "sub/a.js"
    // opens nothing.
    const auto name = plainRulesScriptName(QStringLiteral("Rules/") + r->location);
    if (!name) return;
    const QString path = QStringLiteral("Rules/") + *name;
    if (scripts_->isInstalled(path)) {
        // Opened for editing only, never handed to the desktop as such (it could be run instead);
        // without an editor its folder is revealed (the editor reveals it itself when it cannot open).
        const auto helper = RulesScriptHelper::shared();
        const auto folder = helper ? helper->rulesFolderURL() : std::nullopt;
        const auto file = folder ? RulesScriptHelper::resolveScript(*folder, *name) : std::nullopt;
        // Without a rules folder, a file that resolves in it or an editor, the scripts folder is
        // shown instead.
        if (file && editScript_) editScript_(*file);
        else revealScripts();
        return;
    }
    if (!scripts_->canDownload(path)) return;
    // The folder may be granted much later; a weak pointer keeps the waiting callback from holding
    // the manager alive.
    std::weak_ptr<ScriptsManager> weak = scripts_;
    QObject* window = view() ? view()->window() : nullptr;
    scripts_->obtainScriptsFolder(window, [weak, path, window](std::optional<QString> folder) {
        // No folder means none was obtained, and nothing is installed.
        if (const auto scripts = weak.lock(); scripts && folder) scripts->installScript(path, *folder, window, {});
    });
}

QStringList RulesDetailController::installedScriptNames() const {
    QStringList names;
    for (const auto& entry : installedScripts()) names.append(entry.second);
    return names;
}

// Joins two sources: the files found in the rules folder and the manager's catalog. With a
// manager, only names it counts as installed stay; without one, the files are listed under their
// own names.
QList<std::pair<QString, QString>> RulesDetailController::installedScripts() const {
    QStringList names;
    const auto helper = RulesScriptHelper::shared();
    if (helper) names = helper->scriptFileNames();
    if (scripts_) {
        names.removeIf([this](const QString& name) { return !scripts_->isInstalled(QStringLiteral("Rules/") + name); });
        // mid(6) cuts off "Rules/", so "Rules/a.js" becomes "a.js", the form the folder's names
        // have.
        for (const QString& path : scripts_->availableFilenames())
            if (scripts_->isInstalled(path)) names.append(path.mid(6));
    }
    // A catalog script that also lies in the folder has been added twice by now.
    names.removeDuplicates();
    // Each name is worked out once: telling scripts of one name apart lists the scripts folder.
    QList<std::pair<QString, QString>> shown;
    for (const QString& name : names)
        shown.append({scripts_ ? scripts_->displayNameForFilename(QStringLiteral("Rules/") + name) : name, name});
    std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
        return RulesScriptHelper::naturalCompare(a.first, b.first) < 0;
    });
    return shown;
}

QMenu* RulesDetailController::makeAddMenu() {
    auto* menu = new QMenu(view());
    menu->setObjectName(QStringLiteral("addRuleMenu"));
    struct Kind {
        const char* kind;
        const char* title;
        const char* symbol;
    };
    // The first string of each entry is passed to addRule(), which takes "app" itself and parses
    // the others as a rule kind; one it cannot parse would make a menu item that does nothing.
    static constexpr Kind kinds[] = {{"app", "Application", "app.fill"},
                                     {"calendar", "Calendar Events", "calendar"},
                                     {"focus", "Do Not Disturb On", "moon.circle.fill"},
                                     {"fullscreen", "Fullscreen Active", "arrow.up.left.and.arrow.down.right"},
                                     {"screensaver", "Screensaver Active", "sparkles"},
                                     {"sleep", "Display Asleep", "display"}};
    for (const Kind& kind : kinds) {
        const QString name = QString::fromLatin1(kind.kind);
        menu->addAction(zarvo_symbolImage(QString::fromLatin1(kind.symbol)), QString::fromLatin1(kind.title), this,
                        [this, name] { addRule(name, QString()); });
    }
    // Done before the scripts are listed, as the list relies on what the manager counts as
    // installed.
    if (scripts_) scripts_->prepare();
    const auto scripts = installedScripts();
    if (!scripts.isEmpty()) {
        menu->addSeparator();
        for (const auto& script : scripts) {
            const QString name = script.second;
            menu->addAction(RulesScriptHelper::scriptIcon(name), script.first, this,
                            [this, name] { addRule(QStringLiteral("script"), name); });
        }
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Browse Scripts…"), this, &RulesDetailController::browseScripts);
    menu->addAction(QStringLiteral("Open Scripts Folder"), this, &RulesDetailController::revealScripts);
    return menu;
}

void RulesDetailController::showAddMenu() {
    QMenu* menu = makeAddMenu();
    // Each press makes a new menu as a child of the view; without this they would pile up until
    // the view goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // 3 below the button's bottom edge, aligned with its left edge.
    menu->popup(addButton_->mapToGlobal(QPoint(0, addButton_->height() + 3)));
    // The press that opened it is over: the button would otherwise stay down under the menu.
    addButton_->setDown(false);
}

void RulesDetailController::addRule(const QString& kind, const QString& location) {
    // Applications are chosen in a dialog that may give several rules, so the single rule below is
    // not made for them.
    if (kind == QLatin1String("app")) return chooseApplications();
    const auto parsed = Rule::kindFromRawValue(kind);
    if (!parsed) return;
    auto made = std::make_shared<Rule>();
    made->identifier = Rule::newIdentifier();
    made->kind = *parsed;
    made->isEnabled = true;
    // Only calendar and script rules have a location here; for the other kinds the given one is
    // dropped.
    made->location = *parsed == Rule::Kind::calendar ? previousCalendarIdentifier_
                     : *parsed == Rule::Kind::script ? location
                                                     : QString();
    made->condition = Rule::Condition::conditionIs;
    made->filter = *parsed == Rule::Kind::calendar ? previousCalendarFilter_ : QString();
    made->state = Rule::State::front;
    made->action = Rule::Action::skip;
    // A first calendar rule may have an empty calendar here, as none is remembered yet; the
    // scheduled refresh fills it in once the menu offers one.
    if (*parsed == Rule::Kind::calendar) {
        prepareCalendarPopup();
        scheduleCalendarRefresh();
    }
    allRules_.insert(made->identifier, made);
    commitRules(true);
    // The rule is stored before the script is fetched, so it stays in the list even when no folder
    // is obtained or the script cannot be downloaded.
    if (*parsed == Rule::Kind::script && scripts_) {
        const QString path = QStringLiteral("Rules/") + location;
        QObject* window = view() ? view()->window() : nullptr;
        if (!scripts_->isInstalled(path) && window && scripts_->canDownload(path)) {
            std::weak_ptr<ScriptsManager> weak = scripts_;
            scripts_->obtainScriptsFolder(window, [weak, path, window](std::optional<QString> folder) {
                if (const auto scripts = weak.lock(); scripts && folder) scripts->installScript(path, *folder, window, {});
            });
        }
    }
}

void RulesDetailController::chooseApplications() {
    if (!view() || !chooseApplicationsWith_) return;
    const QStringList chosen = chooseApplicationsWith_(view()->window(), applicationsFolder());
    if (chosen.isEmpty()) return;
    // Entries that addAppRule() skips are passed over silently. The commit comes once after the
    // loop, so several files cause one save and one rebuild.
    for (const QString& path : chosen) addAppRule(path, Rule::State::front);
    commitRules(true);
}

QString RulesDetailController::applicationsFolder() {
    const QString user = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    if (QFileInfo(user).isDir()) return user;
    // A fresh home has no folder of its own: the system's, the first that holds entries.
    QStringList system = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    system.removeAll(user);
    system.removeIf([](const QString& folder) { return !QFileInfo(folder).isDir(); });
    // A folder with no entries is used only if none has any: then the first existing one is taken,
    // and the home folder if there is none at all.
    for (const QString& folder : system)
        if (!QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files).isEmpty()) return folder;
    return system.isEmpty() ? QDir::homePath() : system.first();
}

// Puts the rule into the map only; the caller must call commitRules() to store and show it. False
// means a hidden file, an unreadable entry, no program found or a program that already has a rule.
bool RulesDetailController::addAppRule(const QString& desktopEntryPath, Rule::State state) {
    const QFileInfo info(desktopEntryPath);
    if (info.fileName().startsWith(QLatin1Char('.'))) return false;
    // A chooser of the other platform's bundles names them ".app"; here they are desktop entries.
    QString entryPath = desktopEntryPath;
    // "/opt/Foo.app" becomes "/opt/Foo.desktop". The complete base name keeps earlier dots, so
    // "Foo.Bar.app" becomes "Foo.Bar.desktop".
    if (info.suffix() == QLatin1String("app")) entryPath = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".desktop");
    if (QFileInfo(entryPath).suffix() != QLatin1String("desktop")) return false;
    const auto entry = DesktopEntries::read(entryPath);
    if (!entry) return false;
    // Running programs are seen by their resolved executable: a link would never match.
    auto program = DesktopEntries::programPath(entry->exec);
    // TryExec is the second choice, for entries whose Exec line leads to no program.
    if (!program && !entry->tryExec.isEmpty()) program = DesktopEntries::programPath(entry->tryExec);
    if (!program) return false;
    const QString location = QUrl::fromLocalFile(QFileInfo(*program).canonicalFilePath()).toString(QUrl::FullyEncoded);
    // Two entries that start the same program give one rule. The map is searched, which already
    // holds the rules added from the same selection, though the sorted list does not.
    for (const RulePtr& r : allRules_)
        if (r->kind == Rule::Kind::app && r->location == location) return false;
    auto made = std::make_shared<Rule>();
    made->identifier = Rule::newIdentifier();
    made->kind = Rule::Kind::app;
    made->location = location;
    made->state = state;
    allRules_.insert(made->identifier, made);
    return true;
}

bool RulesDetailController::addBrowsedScript(const QString& path) {
    const auto name = plainRulesScriptName(path);
    if (!name) return false;
    const auto helper = RulesScriptHelper::shared();
    // When the folder is not known the check below is skipped, and the script counts as one still
    // to be downloaded.
    const auto folder = helper ? helper->rulesFolderURL() : std::nullopt;
    // An installed one must lie inside the rules folder; one still to be downloaded has no file yet.
    if (folder && QFileInfo::exists(*folder + QLatin1Char('/') + *name) && !RulesScriptHelper::resolveScript(*folder, *name))
        return false;
    // addRule() also starts the download when the script is not installed yet, so true means that
    // the rule was added, not that the file is there.
    addRule(QStringLiteral("script"), *name);
    return true;
}

void RulesDetailController::browseScripts() {
    if (!openScriptBrowser_ || !view()) return;
    QPointer<RulesDetailController> self = this;
    // The browser may outlive this pane; it is then told that the script was not taken.
    openScriptBrowser_(view()->window(), [self](const QString& path) { return self && self->addBrowsedScript(path); });
}

void RulesDetailController::revealScripts() {
    if (!scripts_) return;
    std::weak_ptr<ScriptsManager> weak = scripts_;
    scripts_->obtainScriptsFolder(view() ? view()->window() : nullptr, [weak](std::optional<QString> folder) {
        // Unlike when installing, a missing folder is passed on, and the manager decides what to
        // reveal.
        if (const auto scripts = weak.lock()) scripts->revealScriptsFolder(folder);
    });
}

}  // namespace lumivex
