// Every editable control of the settings window, changed as a user would change it, shows its new
// value in a window opened again over the files the first window saved (a new scheduler, new
// stores, the same user defaults).
#include "platform/testing/Printers.h"
#include "activity/CalendarManager.h"
#include "model/break/Action.h"
#include "model/break/Controls.h"
#include "model/break/Schedule.h"
#include "model/break/NotificationAction.h"
#include "model/break/ScriptAction.h"
#include "model/break/ShortcutAction.h"
#include "model/break/SoundVolumeAction.h"
#include "model/break/SoundAction.h"
#include "model/settings/Rule.h"
#include "model/settings/Rules.h"
#include "model/settings/Settings.h"
#include "platform/testing/FakeDesktopServices.h"
#include "platform/testing/ModalWatchdog.h"
#include "settings-ui/BreakDetailController.h"
#include "settings-ui/base/AbstractPageController.h"
#include "settings-ui/interval/IntervalPickerField.h"
#include "settings-ui/sidebar/SidebarListController.h"
#include "core/widgets/ZarvoContainerViewController.h"
#include "settings-ui/tests/SettingsFixture.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequenceEdit>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <variant>

namespace lumivex {
namespace controlskept {

using testkit::SchedulerHarness;

// The program's face: what the window asks to save is written at once by the scheduler.
class SavingHost final : public SettingsHost {
public:
    SavingHost(std::shared_ptr<Scheduler> scheduler, bool& loginItem) : scheduler_(std::move(scheduler)), loginItem_(loginItem) {}
    std::shared_ptr<SettingsBridge> settings() const override { return scheduler_->settings(); }
    bool settingsHasChanges() const override { return settings() && settings()->hasChanges(); }
    std::vector<std::shared_ptr<BreakBridge>> breaks() const override { return scheduler_->breaks(); }
    void saveSettings() override { scheduler_->saveSettings(); }
    void saveBreak(const std::shared_ptr<BreakBridge>& item) override { scheduler_->saveBreak(item); }
    void activate() override {}
    void rebuildFileMenu() override {}
    void showHideDock() override {}
    void showHideAdvancedMenuItems() override {}
    void reloadThemes() override {}
    bool quitting() const override { return false; }
    // The autostart entry outlives the window as the file would.
    bool launchAtLogin() const override { return loginItem_; }
    void setLaunchAtLogin(bool on) override { loginItem_ = on; }
    SettingsUpdater* settingsUpdater() override { return &updater_; }
    QString makerSiteAddress() const override { return QStringLiteral("https://lumivex.example"); }

private:
    std::shared_ptr<Scheduler> scheduler_;
    bool& loginItem_;
    testkit::RecordingUpdater updater_;
};

const QString breakId = QStringLiteral("WORK-ID");

// One action of every kind, and a rule of every kind.
void addEverything(SchedulerHarness& h) {
    h.addBreak(QStringLiteral("Work"), [](Break& b) {
        using Kind = Break::Action::Kind;
        int n = 0;
        for (const Kind kind : {Kind::fade, Kind::flashScreen, Kind::notification, Kind::script, Kind::shortcut, Kind::sound,
                                Kind::soundVolume, Kind::speech}) {
            auto action = Break::Action::make(kind, QStringLiteral("ACTION-%1").arg(++n),
                                              std::make_shared<Interval>(0, Interval::Units::second), Break::Action::Stage::afterStart);
            if (auto* shortcut = dynamic_cast<Break::ShortcutAction*>(action.get())) {
                shortcut->shortcutIdentifier = QStringLiteral("tea");
                shortcut->shortcutName = QStringLiteral("Tea");
            }
            if (auto* sound = dynamic_cast<Break::SoundAction*>(action.get())) {
                sound->source = Break::SoundAction::Source::groupContainer;
                sound->filename = QStringLiteral("Chime.wav");
            }
            b.addAction(action);
        }
    });
    using Rule = Settings::Rules::Rule;
    Settings::Rules::RuleList rules;
    for (const Rule::Kind kind : {Rule::Kind::app, Rule::Kind::calendar, Rule::Kind::focus, Rule::Kind::fullscreen,
                                  Rule::Kind::screensaver, Rule::Kind::sleep, Rule::Kind::script}) {
        auto rule = std::make_shared<Rule>();
        rule->identifier = QStringLiteral("RULE-%1").arg(Rule::rawValue(kind));
        rule->kind = kind;
        rule->isEnabled = true;
        if (kind == Rule::Kind::app) rule->location = QStringLiteral("file:///usr/bin/true");
        if (kind == Rule::Kind::script) rule->location = QStringLiteral("check.sh");
        rules.append(rule);
    }
    h.settings().rules()->setItems(rules);
}

void copyFiles(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The instance lock belongs to the program that ran.
        if (path.contains(QLatin1String("lock"), Qt::CaseInsensitive)) continue;
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::remove(target);
        QFile::copy(path, target);
    }
}

// A settings window over a scheduler of its own: over the test's break and rules, or over the
// files another window saved.
struct WindowRun {
    // Without a setup, the test's break has one action of every kind, and the settings a rule of every kind.
    WindowRun(const QString& savedFiles, const QString& defaultsPath, bool& loginItem,
              const std::function<void(SchedulerHarness&)>& setup = {}) {
        // Two calendars for the calendar menus.
        auto store = std::make_shared<testkit::FakeEventStore>();
        for (const char* title : {"Team", "Home"})
            store->addCalendar({QLatin1String(title).toString().toLower(), QLatin1String(title).toString(), QStringLiteral("Default"),
                                QStringLiteral("#336699")});
        auto calendars = std::make_shared<CalendarManager>(store, h.clock);
        calendars->setQueue(h.queue);
        CalendarManager::setShared(calendars);
        if (savedFiles.isEmpty()) setup ? setup(h) : addEverything(h);
        else copyFiles(savedFiles, h.groupPath());
        EXPECT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
        // What the user starts from is on disk before the window opens.
        if (savedFiles.isEmpty()) {
            h.scheduler->saveSettings();
            h.scheduler->saveBreaks();
        }
        host = std::make_unique<SavingHost>(h.scheduler, loginItem);
        defaults = std::make_shared<UserDefaults>(defaultsPath, h.clock);
        services.context = SettingsContext::make(host.get(), h.queue, h.clock, defaults, h.notifications,
                                                 std::make_shared<FixedReducedMotion>());
        services.scheduler = h.scheduler;
        services.timers = h.timers;
        services.info = testkit::testInfo(QStringLiteral("direct"));
        window = new SettingsWindowController(services);
        window->show();
        settle();
    }
    ~WindowRun() {
        delete window;
        CalendarManager::setShared(nullptr);
    }

    void settle(double seconds = 0.2) {
        h.advance(seconds);
        QApplication::processEvents();
        // What the program's event loop would have deleted by now: a view replaced by a rebuilt one
        // is gone, not a second copy of its controls under the same name.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The pane (and for a break, its page by segment) as the user picks them; the widget it shows.
    QWidget* show(const QString& pane, int segment) {
        window->sidebarController()->handleRowAction(QStringLiteral("select"), pane, nullptr);
        settle();
        ViewController* shown = window->detailContainer()->currentViewController();
        if (segment < 0) return shown ? shown->view() : nullptr;
        auto* breakPane = qobject_cast<BreakDetailController*>(shown);
        if (!breakPane) return nullptr;
        breakPane->segment(segment)->click();
        settle();
        AbstractPageController* page = breakPane->pageController();
        return page ? page->view() : nullptr;
    }

    SchedulerHarness h;
    std::unique_ptr<SavingHost> host;
    std::shared_ptr<UserDefaults> defaults;
    SettingsServices services;
    SettingsWindowController* window = nullptr;
};

// ---- Controls: which, where, what they show, and a user's change ----

bool insideOtherControl(const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QKeySequenceEdit*>(p))
            return true;
    return false;
}

bool isEditable(QWidget* w) {
    // A scroll bar moves the view, it sets nothing.
    if (insideOtherControl(w) || qobject_cast<QScrollBar*>(w)) return false;
    if (qobject_cast<QKeySequenceEdit*>(w)) return true;
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->isCheckable();
    if (auto* tool = qobject_cast<QToolButton*>(w)) return tool->menu() != nullptr;
    if (auto* line = qobject_cast<QLineEdit*>(w)) return !line->isReadOnly();
    if (auto* text = qobject_cast<QPlainTextEdit*>(w)) return !text->isReadOnly();
    return qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSlider*>(w) || qobject_cast<QAbstractSpinBox*>(w);
}

// A name that finds the control again in another window: object names (or class names) from the
// page down, a rule's or action's identifier for its line, and the place among same-named siblings.
QString pathOf(const QWidget* w, const QWidget* root) {
    QStringList parts;
    for (const QWidget* p = w; p && p != root; p = p->parentWidget()) {
        QString key = p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName();
        for (const char* property : {"actionIdentifier", "ruleIdentifier"})
            if (const QVariant id = p->property(property); id.isValid()) key += QLatin1Char('=') + id.toString();
        int place = 0;
        if (const QWidget* parent = p->parentWidget())
            for (const QObject* sibling : parent->children()) {
                if (sibling == p) break;
                const auto* widget = qobject_cast<const QWidget*>(sibling);
                if (widget && widget->objectName() == p->objectName() &&
                    widget->metaObject()->className() == p->metaObject()->className() && !widget->property("actionIdentifier").isValid() &&
                    !widget->property("ruleIdentifier").isValid())
                    ++place;
            }
        parts.prepend(place > 0 ? key + QStringLiteral("#%1").arg(place) : key);
    }
    return parts.join(QLatin1Char('/'));
}

std::map<QString, QWidget*> controlsOf(QWidget* root) {
    std::map<QString, QWidget*> found;
    if (!root) return found;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->isVisibleTo(root) && isEditable(w)) found.emplace(pathOf(w, root), w);
    return found;
}

QString shownValue(QWidget* w) {
    if (auto* keys = qobject_cast<QKeySequenceEdit*>(w)) return keys->keySequence().toString();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        if (button->isCheckable()) return button->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
        return button->text();
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
    if (auto* slider = qobject_cast<QAbstractSlider*>(w)) return QString::number(slider->value());
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) return spin->text();
    if (auto* line = qobject_cast<QLineEdit*>(w)) return line->text();
    if (auto* text = qobject_cast<QPlainTextEdit*>(w)) return text->toPlainText();
    return {};
}

// The items that open a dialog, reveal a folder or take a file away are no value to keep.
bool isValueItem(const QComboBox& combo, int index) {
    const auto* items = qobject_cast<const QStandardItemModel*>(combo.model());
    const QString text = combo.itemText(index);
    if (text.isEmpty() || (items && items->item(index) && !items->item(index)->isEnabled())) return false;
    return !text.endsWith(QStringLiteral("…")) && !text.startsWith(QStringLiteral("Remove “")) &&
           !text.startsWith(QStringLiteral("Reveal")) && !text.startsWith(QStringLiteral("Open"));
}

QString newText(const QLineEdit& line) {
    bool number = false;
    const double value = QLocale().toDouble(line.text(), &number);
    if (number || line.validator()) return QLocale().toString(number ? value + 7 : 7.0);
    return line.text() + QStringLiteral(" kept");
}

// Changes the control as a user would; false when it offers no other value.
bool changeAsUser(QWidget* w) {
    if (!w->isEnabled() || !w->isVisible()) return false;
    w->setFocus(Qt::TabFocusReason);
    if (auto* tool = qobject_cast<QToolButton*>(w); tool && !tool->isCheckable()) {
        QMenu* menu = tool->menu();
        emit menu->aboutToShow();
        for (QAction* action : menu->actions())
            if (action->isCheckable() && !action->isChecked() && action->isEnabled()) {
                action->trigger();
                return true;
            }
        return false;
    }
    if (auto* keys = qobject_cast<QKeySequenceEdit*>(w)) {
        // Each its own chord: a chord taken by another shortcut is taken from it.
        static int chord = 0;
        QTest::keyClick(keys, Qt::Key(Qt::Key_A + chord++ % 26), Qt::ControlModifier | Qt::AltModifier);
        return true;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        // A chosen option is left by choosing another.
        if (qobject_cast<QRadioButton*>(w) && button->isChecked()) return false;
        button->click();
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        for (int step = 1; step < combo->count(); ++step) {
            const int index = (std::max(combo->currentIndex(), 0) + step) % combo->count();
            if (!isValueItem(*combo, index) || index == combo->currentIndex()) continue;
            combo->setCurrentIndex(index);
            emit combo->activated(index);
            return true;
        }
        return false;
    }
    if (auto* slider = qobject_cast<QAbstractSlider*>(w)) {
        QTest::keyClick(slider, slider->value() < slider->maximum() ? Qt::Key_PageUp : Qt::Key_PageDown);
        return true;
    }
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
        QTest::keyClick(spin, spin->text() == spin->specialValueText() ? Qt::Key_Up : Qt::Key_Down);
        QTest::keyClick(spin, Qt::Key_Up);
        QTest::keyClick(spin, Qt::Key_Up);
        spin->clearFocus();
        return true;
    }
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        line->selectAll();
        QTest::keyClicks(line, newText(*line));
        QTest::keyClick(line, Qt::Key_Return);
        line->clearFocus();
        return true;
    }
    if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
        QTest::keyClicks(text, QStringLiteral(" kept"));
        text->clearFocus();
        return true;
    }
    return false;
}

// Controls left out of the checks on purpose, by a part of their path, and why.
const std::vector<std::pair<QString, QString>> notKept = {
    {QStringLiteral("ScheduleWeekdaysView/weekday7"),
     QStringLiteral("the walk turns the weekdays off in order; the last one left on stays on (a break needs a day)")},
};

// Controls another change of their page turns off, changed while they are still on: "Only for
// breaks of a minute or longer" before the tray icon is hidden, "Idle after" before natural breaks
// are turned off, "Open the settings window where the tray popup was" before its animation is.
const QString walkedFirst[] = {QStringLiteral("statusOnlyLongCheck"), QStringLiteral("idleSecondsPopup"),
                               QStringLiteral("resetStatusToSettingsCheck")};

std::vector<QString> walkOrder(const std::map<QString, QWidget*>& controls) {
    std::vector<QString> order;
    for (const auto& entry : controls) order.push_back(entry.first);
    std::stable_partition(order.begin(), order.end(), [](const QString& path) {
        return std::any_of(std::begin(walkedFirst), std::end(walkedFirst), [&](const QString& name) { return path.endsWith(name); });
    });
    return order;
}

QString whyNotKept(const QString& place) {
    for (const auto& [part, reason] : notKept)
        if (place.contains(part)) return reason;
    return {};
}

struct Place {
    QString pane;
    int segment;
};

// Every page of the break (the Themes page too) and every pane but two. The Messages pane shows
// the messages engine's articles and no setting: the window here has no engine, so it has no row.
// The Updates pane's choices belong to the updater, which keeps them in its own store, not in the
// files and defaults a restart here starts from (its own tests cover them).
const Place places[] = {{breakId, 0},
                        {breakId, 1},
                        {breakId, 2},
                        {breakId, 3},
                        {breakId, 4},
                        {QStringLiteral("generalDetail"), -1},
                        {QStringLiteral("rulesDetail"), -1},
                        {QStringLiteral("advancedDetail"), -1},
                        {QStringLiteral("shortcutsDetail"), -1},
                        {QStringLiteral("activityDetail"), -1}};

QJsonObject readJsonFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

QJsonObject encoded(const AbstractJSON& document) {
    const auto bytes = document.json();
    return bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject();
}

// What the window shows but has not written: the documents in memory against their files, a
// moment after the window's saves were due.
QStringList unsavedDocuments(SchedulerHarness& h) {
    QStringList unsaved;
    if (encoded(h.settings()) != readJsonFile(h.groupPath() + QStringLiteral("/Library/Settings.lumivexsettings")))
        unsaved << QStringLiteral("settings");
    for (const auto& item : h.scheduler->breaks()) {
        QJsonObject onDisk;
        QDirIterator it(h.groupPath() + QStringLiteral("/Items"), {QStringLiteral("Config.json")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QJsonObject file = readJsonFile(it.next());
            if (file.value(QStringLiteral("info")).toObject().value(QStringLiteral("identifier")).toString() == item->info()->identifier())
                onDisk = file;
        }
        if (encoded(*item->document()) != onDisk) unsaved << QStringLiteral("break ") + item->info()->identifier();
    }
    return unsaved;
}

QString placeName(const Place& place) { return place.segment < 0 ? place.pane : QStringLiteral("break page %1").arg(place.segment); }

TEST(ControlsKeptTest, everyControlChangedInTheWindowShowsItsValueAfterARestart) {
    QTemporaryDir files;
    const QString defaultsPath = files.filePath(QStringLiteral("defaults.json"));
    const QString saved = files.filePath(QStringLiteral("saved"));
    // Sounds of the program's own group folder, which the sound menus list.
    QDir().mkpath(files.filePath(QStringLiteral("group/Sounds")));
    for (const char* name : {"Chime.wav", "Gong.wav"}) QFile(files.filePath(QStringLiteral("group/Sounds/") + QLatin1String(name))).open(QIODevice::WriteOnly);
    const QString group = files.filePath(QStringLiteral("group"));

    Break::SoundAction::setGroupFolderProvider([group] { return std::optional<QString>(group); });
    // A menu a control opens is closed at once: it is no value of the control. No change opens a
    // dialog (the items that do are left out of the walk): one that opens is an error shown to
    // the user, and fails the test.
    QStringList dialogs;
    testkit::ModalWatchdog watchdog([&](QWidget* open) {
        if (QApplication::activePopupWidget() == open) {
            open->close();
            return;
        }
        dialogs << QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(open->metaObject()->className()), open->windowTitle());
        if (auto* dialog = qobject_cast<QDialog*>(open)) dialog->reject();
        else open->close();
    });

    bool loginItem = false;
    std::map<QString, QString> before, after;
    QStringList unchanged;
    QStringList notSaved;
    {
        WindowRun first(QString(), defaultsPath, loginItem);
        for (const Place& place : places) {
            QWidget* root = first.show(place.pane, place.segment);
            ASSERT_NE(root, nullptr) << placeName(place).toStdString();
            root->window()->activateWindow();
            // What the page shows before any change to it: an option of a group is proven by
            // choosing it, not undone by choosing its sibling after it.
            for (const auto& [path, control] : controlsOf(root))
                before.emplace(placeName(place) + QLatin1String(": ") + path, shownValue(control));
            // Changes show, hide, enable or undo others: rounds reach a control again until it shows
            // another value than at first.
            std::map<QString, int> tries;
            for (int round = 0; round < 4; ++round) {
                bool changedAny = false;
                const auto controls = controlsOf(root);
                for (const QString& path : walkOrder(controls)) {
                    const QString key = placeName(place) + QLatin1String(": ") + path;
                    before.emplace(key, shownValue(controls.at(path)));
                    // Found again: an earlier change may have rebuilt it.
                    const auto now = controlsOf(root);
                    const auto again = now.find(path);
                    if (again == now.end() || shownValue(again->second) != before[key] || tries[key] >= 3) continue;
                    ++tries[key];
                    if (!changeAsUser(again->second)) continue;
                    changedAny = true;
                    // Saved on its own, not only along with a later change of something else.
                    first.settle(1.5);
                    if (const QStringList unsaved = unsavedDocuments(first.h); !unsaved.isEmpty())
                        notSaved << QStringLiteral("%1: %2 not written").arg(key, unsaved.join(QLatin1String(", ")));
                }
                if (!changedAny) break;
            }
        }
        // What each page shows once every change is made (a later pane can change an earlier page).
        for (const Place& place : places) {
            QWidget* root = first.show(place.pane, place.segment);
            ASSERT_NE(root, nullptr) << placeName(place).toStdString();
            for (const auto& [path, control] : controlsOf(root)) {
                const QString key = placeName(place) + QLatin1String(": ") + path;
                after[key] = shownValue(control);
                if (before.count(key) && before[key] == after[key] && whyNotKept(key).isEmpty())
                    unchanged << key + QStringLiteral(" (\"%1\")").arg(after[key]);
            }
        }
        first.settle(2);
        copyFiles(first.h.groupPath(), saved);
    }

    WindowRun second(saved, defaultsPath, loginItem);
    QStringList lost;
    int compared = 0;
    for (const Place& place : places) {
        QWidget* root = second.show(place.pane, place.segment);
        ASSERT_NE(root, nullptr) << placeName(place).toStdString();
        second.settle(1);
        const auto shown = controlsOf(root);
        for (const auto& [key, value] : after) {
            if (!key.startsWith(placeName(place) + QLatin1String(": "))) continue;
            const QString path = key.mid(placeName(place).size() + 2);
            const auto found = shown.find(path);
            const QString now = found == shown.end() ? QStringLiteral("(gone)") : shownValue(found->second);
            ++compared;
            if (now != value && whyNotKept(key).isEmpty())
                lost << QStringLiteral("%1: shown \"%2\", after a restart \"%3\"").arg(key, value, now);
        }
    }
    Break::SoundAction::setGroupFolderProvider({});
    EXPECT_TRUE(dialogs.isEmpty()) << "dialogs the walk did not expect:\n" << dialogs.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(compared, 60);
    // Among them the options that once showed a new value and wrote nothing.
    const std::pair<const char*, const char*> named[] = {
        {"=ACTION-6/", "/sound"}, {"=ACTION-6/", "/loops"}, {"=ACTION-3/", "/soundName"}, {"=ACTION-5/", "/shortcutPicker"}};
    for (const auto& [action, name] : named) {
        const auto found = std::find_if(after.begin(), after.end(), [&](const auto& entry) {
            return entry.first.contains(QLatin1String(action)) && entry.first.endsWith(QLatin1String(name));
        });
        ASSERT_NE(found, after.end()) << name;
        EXPECT_NE(before[found->first], found->second) << name;
    }
    EXPECT_TRUE(notSaved.isEmpty()) << notSaved.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lost.isEmpty()) << lost.join(QLatin1Char('\n')).toStdString();
    // A control that other changes left disabled, or that refused the walk's change, would prove
    // nothing either way.
    EXPECT_TRUE(unchanged.isEmpty()) << "not changed by the walk:\n" << unchanged.join(QLatin1Char('\n')).toStdString();
}

}  // namespace controlskept
}  // namespace lumivex

namespace lumivex {
namespace controlskept {

// ---- Every field with a bound, typed out of its range ----

// What the user types into a field: below its least value, its least and greatest values, above
// them, a word, and nothing at all.
enum class Typed { below, least, greatest, above, word, nothing };
const Typed everyTyping[] = {Typed::below, Typed::least, Typed::greatest, Typed::above, Typed::word, Typed::nothing};

const char* typedName(Typed typed) {
    switch (typed) {
    case Typed::below: return "below its least";
    case Typed::least: return "its least";
    case Typed::greatest: return "its greatest";
    case Typed::above: return "above its greatest";
    case Typed::word: return "a word";
    case Typed::nothing: return "nothing";
    }
    return "";
}

struct BoundedField {
    QString name;  // for the failure messages
    QString pane;  // a break's identifier, or the sidebar
    int segment;   // the break's page, or -1 for the sidebar
    QString action;  // the action row that holds it, if any
    QString objectName;
    qint64 least;
    qint64 greatest;
};

const QString sidebar = QStringLiteral("sidebar");

// The breaks the fields belong to. A field another one carries along (a frequency follows the
// duration, a random range's ends carry each other, the end-early point stays within the break)
// has a break of its own; every field the rows need is switched on.
void addBoundedBreaks(SchedulerHarness& h) {
    using Schedule = Break::Schedule;
    for (const char* name : {"Lasting", "Repeating"}) h.addBreak(QLatin1String(name));
    for (const char* name : {"Shortest", "Longest", "Seldom", "Often"})
        h.addBreak(QLatin1String(name), [](Break& b) { b.schedule()->setKind(Schedule::Kind::randomly); });
    h.addBreak(QStringLiteral("Natural"), [](Break& b) {
        Schedule& s = *b.schedule();
        s.setIdle(Schedule::Idle::pauseCountdown);
        s.setResetWhenIdle(true);
        s.setSkipForHigherPriority(true);
        s.setDue(Schedule::Due::ask);
    });
    h.addBreak(QStringLiteral("Hourly"), [](Break& b) { b.schedule()->setAdjustment(Schedule::Adjustment::fixedTime); });
    h.addBreak(QStringLiteral("Manual"), [](Break& b) { b.schedule()->setKind(Schedule::Kind::manually); });
    h.addBreak(QStringLiteral("Controlled"), [](Break& b) {
        // Long enough for the end-early point at any amount the field takes.
        b.schedule()->setDurationInterval(std::make_shared<Interval>(10, Interval::Units::minute));
        b.schedule()->setFrequencyInterval(std::make_shared<Interval>(1, Interval::Units::hour));
        Break::Controls& c = *b.controls();
        c.setShowPostpone1(true);
        c.setShowPostpone2(true);
        c.setShowEndEarly(true);
        c.setEndEarlyInterval(std::make_shared<Interval>(30, Interval::Units::second));
        c.setDeferDelay(true);
        c.setLimitPostpone(true);
        c.setLimitSkip(true);
        using Kind = Break::Action::Kind;
        int n = 0;
        for (const Kind kind : {Kind::fade, Kind::flashScreen, Kind::soundVolume}) {
            auto action = Break::Action::make(kind, QStringLiteral("ACTION-%1").arg(++n),
                                              std::make_shared<Interval>(5, Interval::Units::second),
                                              Break::Action::Stage::afterStart);
            // An amount is asked for when the volume is set, not when it is muted.
            if (auto* volume = dynamic_cast<Break::SoundVolumeAction*>(action.get()))
                volume->operation = Break::SoundVolumeAction::Operation::set;
            b.addAction(action);
        }
    });
}

const QString controlled = QStringLiteral("CONTROLLED-ID");
const QString natural = QStringLiteral("NATURAL-ID");

const BoundedField boundedFields[] = {
    {QStringLiteral("duration"), QStringLiteral("LASTING-ID"), 1, {}, QStringLiteral("durationPicker"), 1, 999},
    {QStringLiteral("frequency"), QStringLiteral("REPEATING-ID"), 1, {}, QStringLiteral("frequencyPicker"), 1, 999},
    {QStringLiteral("random shortest duration"), QStringLiteral("SHORTEST-ID"), 1, {}, QStringLiteral("durationPicker"), 1, 999},
    {QStringLiteral("random longest duration"), QStringLiteral("LONGEST-ID"), 1, {}, QStringLiteral("maximumDurationPicker"), 1, 999},
    {QStringLiteral("random shortest frequency"), QStringLiteral("OFTEN-ID"), 1, {}, QStringLiteral("frequencyPicker"), 1, 999},
    {QStringLiteral("random longest frequency"), QStringLiteral("SELDOM-ID"), 1, {}, QStringLiteral("maximumFrequencyPicker"), 1, 999},
    {QStringLiteral("minutes past the hour"), QStringLiteral("HOURLY-ID"), 1, {}, QStringLiteral("minutesField"), 0, 59},
    {QStringLiteral("reset after a natural break"), natural, 1, {}, QStringLiteral("resetWhenIdlePicker"), 1, 99},
    {QStringLiteral("skip when a higher break is due"), natural, 1, {}, QStringLiteral("skipForHigherPicker"), 1, 99},
    {QStringLiteral("auto-start after"), natural, 1, {}, QStringLiteral("askIntervalPicker"), 1, 99},
    {QStringLiteral("fade in"), controlled, 3, {}, QStringLiteral("beginningSeconds"), 0, 99},
    {QStringLiteral("fade out"), controlled, 3, {}, QStringLiteral("endingSeconds"), 0, 99},
    {QStringLiteral("first postpone"), controlled, 3, {}, QStringLiteral("postponeMinutes1"), 1, 999},
    {QStringLiteral("second postpone"), controlled, 3, {}, QStringLiteral("postponeMinutes2"), 1, 999},
    {QStringLiteral("end early after"), controlled, 3, {}, QStringLiteral("endEarlyInterval"), 1, 99},
    {QStringLiteral("buttons disabled for"), controlled, 3, {}, QStringLiteral("deferDelaySeconds"), 1, 999},
    {QStringLiteral("postpone limit"), controlled, 3, {}, QStringLiteral("postponeLimit"), 1, 999},
    {QStringLiteral("skip limit"), controlled, 3, {}, QStringLiteral("skipLimit"), 1, 999},
    {QStringLiteral("action offset"), controlled, 4, QStringLiteral("ACTION-1"), QStringLiteral("offsetPicker"), 0, 999},
    {QStringLiteral("fade out action"), controlled, 4, QStringLiteral("ACTION-1"), QStringLiteral("duration"), 0, 3600},
    {QStringLiteral("flash duration"), controlled, 4, QStringLiteral("ACTION-2"), QStringLiteral("milliseconds"), 1, 60000},
    {QStringLiteral("volume"), controlled, 4, QStringLiteral("ACTION-3"), QStringLiteral("amount"), 0, 100},
    {QStringLiteral("volume fade"), controlled, 4, QStringLiteral("ACTION-3"), QStringLiteral("duration"), 0, 3600},
    {QStringLiteral("manual break's duration"), sidebar, -1, {}, QStringLiteral("durationPicker"), 1, 999},
};

// The field's widget on the page the window shows; its action row first when it has one. The
// page's further options are opened when the field is among them.
QWidget* findField(WindowRun& run, const BoundedField& field) {
    QWidget* root = field.pane == sidebar ? run.window->sidebarController()->view() : run.show(field.pane, field.segment);
    if (!root) return nullptr;
    if (!field.action.isEmpty()) {
        for (QWidget* w : root->findChildren<QWidget*>())
            if (w->property("actionIdentifier").toString() == field.action) {
                root = w;
                break;
            }
    }
    const auto find = [&]() -> QWidget* {
        for (QWidget* w : root->findChildren<QWidget*>(field.objectName)) {
            if (auto* picker = qobject_cast<IntervalPickerField*>(w)) return picker;
            if (auto* line = qobject_cast<QLineEdit*>(w)) return line;
            // The action row's offset slot holds its picker.
            if (auto* inner = w->findChild<IntervalPickerField*>()) return inner;
        }
        return nullptr;
    };
    QWidget* found = find();
    if ((!found || !found->isVisible()) && field.pane != sidebar) {
        if (auto* more = root->window()->findChild<QAbstractButton*>(QStringLiteral("moreOptionsButton"))) {
            for (QAbstractButton* b : root->findChildren<QAbstractButton*>(QStringLiteral("moreOptionsButton")))
                if (b->isVisible()) more = b;
            more->click();
            run.settle();
            found = find();
        }
    }
    return found;
}

QString shownIn(QWidget* field) {
    if (auto* picker = qobject_cast<IntervalPickerField*>(field)) return picker->state().amountText();
    if (auto* line = qobject_cast<QLineEdit*>(field)) return line->text();
    return {};
}

QString textFor(Typed typed, const BoundedField& field) {
    switch (typed) {
    case Typed::below: return QString::number(field.least - 1);
    case Typed::least: return QString::number(field.least);
    case Typed::greatest: return QString::number(field.greatest);
    case Typed::above: return QString::number(field.greatest + 1);
    case Typed::word: return QStringLiteral("ten");
    case Typed::nothing: return {};
    }
    return {};
}

// Types into the field as a user does: a click on an interval's amount and the keys, or the text
// selected, typed over and Return.
void typeInto(QWidget* field, const QString& text) {
    if (auto* picker = qobject_cast<IntervalPickerField*>(field)) {
        QWidget* cell = picker->amountCell();
        QTest::mouseClick(cell, Qt::LeftButton);
        QApplication::processEvents();
        if (text.isEmpty())
            for (int i = 0; i < 6; ++i) QTest::keyClick(cell, Qt::Key_Backspace);
        else
            QTest::keyClicks(cell, text);
        cell->clearFocus();
        return;
    }
    auto* line = qobject_cast<QLineEdit*>(field);
    line->setFocus(Qt::MouseFocusReason);
    line->selectAll();
    if (text.isEmpty()) QTest::keyClick(line, Qt::Key_Backspace);
    else QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
    line->clearFocus();
}

// What the field holds after the typing: the nearest value in range; a word or nothing leaves
// what it held. An interval's amount takes digits only: a minus sign is no key it answers, and
// emptied it holds its least.
qint64 expectedValue(Typed typed, const BoundedField& field, bool interval, qint64 before) {
    switch (typed) {
    case Typed::below: return interval && field.least == 0 ? 1 : field.least;
    case Typed::least: return field.least;
    case Typed::greatest: return field.greatest;
    case Typed::above: return field.greatest;
    case Typed::word: return before;
    case Typed::nothing: return interval ? field.least : before;
    }
    return before;
}

TEST(BoundedFields, EveryFieldTypedInAndOutOfItsRangeShowsAndKeepsAValueInRange) {
    QTemporaryDir files;
    bool loginItem = false;
    QStringList faults;
    for (const Typed typed : everyTyping) {
            const QString run = QString::fromLatin1(typedName(typed));
        const QString saved = files.filePath(run);
        std::map<QString, QString> expected;
        {
            WindowRun first(QString(), files.filePath(run + QStringLiteral(".defaults")), loginItem, addBoundedBreaks);
            for (const BoundedField& field : boundedFields) {
                QWidget* widget = findField(first, field);
                if (!widget || !widget->isVisible() || !widget->isEnabled()) {
                    faults << QStringLiteral("%1: not found, hidden or disabled").arg(field.name);
                    continue;
                }
                const bool interval = qobject_cast<IntervalPickerField*>(widget) != nullptr;
                const qint64 before = shownIn(widget).toLongLong();
                typeInto(widget, textFor(typed, field));
                first.settle(1.5);
                // Found again: the page may have been rebuilt by the change.
                widget = findField(first, field);
                const QString want = QString::number(expectedValue(typed, field, interval, before));
                expected[field.name] = want;
                const QString shown = widget ? shownIn(widget) : QStringLiteral("(gone)");
                if (shown != want)
                    faults << QStringLiteral("%1, typed %2 (\"%3\"): shows \"%4\", not \"%5\"")
                                  .arg(field.name, run, textFor(typed, field), shown, want);
            }
            if (const QStringList unsaved = unsavedDocuments(first.h); !unsaved.isEmpty())
                faults << QStringLiteral("typed %1: %2 not written").arg(run, unsaved.join(QLatin1String(", ")));
            first.settle(2);
            copyFiles(first.h.groupPath(), saved);
        }
        WindowRun second(saved, files.filePath(run + QStringLiteral(".defaults")), loginItem);
        // A random break's ends stay in order whichever of them was typed: a file with a shortest
        // break above its longest, or a longest break above its shortest gap, gives no breaks.
        for (const auto& item : second.h.scheduler->breaks()) {
            const Break::Schedule& s = *item->document()->schedule();
            if (s.kind() != Break::Schedule::Kind::randomly) continue;
            const double ends[] = {s.durationInterval()->timeInterval(), s.maximumDurationInterval()->timeInterval(),
                                   s.frequencyInterval()->timeInterval(), s.maximumFrequencyInterval()->timeInterval()};
            if (!std::is_sorted(std::begin(ends), std::end(ends)))
                faults << QStringLiteral("%1, typed %2: its random ranges are kept out of order (%3 %4 %5 %6 seconds)")
                              .arg(item->info()->name(), run)
                              .arg(ends[0]).arg(ends[1]).arg(ends[2]).arg(ends[3]);
        }
        for (const BoundedField& field : boundedFields) {
            QWidget* widget = findField(second, field);
            const QString shown = widget ? shownIn(widget) : QStringLiteral("(gone)");
            if (expected.count(field.name) && shown != expected[field.name])
                faults << QStringLiteral("%1, typed %2: after a restart shows \"%3\", not \"%4\"")
                              .arg(field.name, run, shown, expected[field.name]);
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

}  // namespace controlskept
}  // namespace lumivex

namespace lumivex {
namespace controlskept {

// ---- A typed value is taken once the user is done with the field ----

// The ways a user is done with a field: Return, Tab on to the next control, a click on blank space
// of the window, the window closed, and the program's quit (Ctrl+Q or a signal: the quit writes
// the window's pending saves, then the program ends).
enum class Leaving { enter, tab, blankClick, windowClosed, quit };

const char* leavingName(Leaving leaving) {
    switch (leaving) {
    case Leaving::enter: return "Return";
    case Leaving::tab: return "Tab";
    case Leaving::blankClick: return "a click on blank space";
    case Leaving::windowClosed: return "the window closed";
    case Leaving::quit: return "the quit";
    }
    return "";
}

// A value in the field's range that takes more than one key.
QString inRangeText(const BoundedField& field) {
    return QString::number(field.greatest >= 45 && field.least <= 45 ? 45 : (field.least + field.greatest) / 2);
}

// A field whose every keystroke was once taken at once: the in-between value moved the fields
// the schedule keeps in line with it, for good. The keys go to the interval field's cells as
// listed (a key, or text to type); the break's schedule afterwards reads as `kept`.
struct OnTheWay {
    QString name;
    QString breakName;
    QString objectName;
    std::function<void(Break::Schedule&)> start;
    // "units" clicks the units cell; otherwise the amount cell is clicked first.
    bool startOnUnits;
    std::vector<std::variant<Qt::Key, QString>> keys;
    QString kept;
};

std::shared_ptr<Interval> minutes(qint64 amount) { return std::make_shared<Interval>(amount, Interval::Units::minute); }

const std::vector<OnTheWay>& onTheWayFields() {
    using Kind = Break::Schedule::Kind;
    const auto randomRanges = [](qint64 d, qint64 bigD, qint64 f, qint64 bigF) {
        return [=](Break::Schedule& s) {
            s.setKind(Kind::randomly);
            s.configureRandomRanges();
            s.setDurationInterval(minutes(d));
            s.setMaximumDurationInterval(minutes(bigD));
            s.setFrequencyInterval(minutes(f));
            s.setMaximumFrequencyInterval(minutes(bigF));
        };
    };
    static const std::vector<OnTheWay> fields{
        // Every 1 hour to every 45 minutes: the units first (an hour down to a minute), then the amount.
        {QStringLiteral("every's frequency, units then amount"), QStringLiteral("Hourly Every"), QStringLiteral("frequencyPicker"),
         [](Break::Schedule& s) {
             s.setDurationInterval(minutes(10));
             s.setFrequencyInterval(std::make_shared<Interval>(1, Interval::Units::hour));
         },
         true, {Qt::Key_Down, Qt::Key_Left, QStringLiteral("45")}, QStringLiteral("10 minutes every 45 minutes")},
        // Break for 10 minutes to 90 seconds: the amount first (90 minutes on the way), then the units.
        {QStringLiteral("every's duration, amount then units"), QStringLiteral("Lasting Every"), QStringLiteral("durationPicker"),
         [](Break::Schedule& s) {
             s.setDurationInterval(minutes(10));
             s.setFrequencyInterval(minutes(20));
         },
         false, {QStringLiteral("90"), Qt::Key_Right, Qt::Key_Down}, QStringLiteral("90 seconds every 20 minutes")},
        {QStringLiteral("random longest gap"), QStringLiteral("Random Gap"), QStringLiteral("maximumFrequencyPicker"),
         randomRanges(5, 15, 20, 20), false, {QStringLiteral("40")}, QStringLiteral("5 minutes to 15 minutes every 20 minutes to 40 minutes")},
        {QStringLiteral("random shortest gap"), QStringLiteral("Random Often"), QStringLiteral("frequencyPicker"),
         randomRanges(5, 15, 20, 40), false, {QStringLiteral("30")}, QStringLiteral("5 minutes to 15 minutes every 30 minutes to 40 minutes")},
        {QStringLiteral("random longest break"), QStringLiteral("Random Long"), QStringLiteral("maximumDurationPicker"),
         randomRanges(5, 15, 20, 40), false, {QStringLiteral("18")}, QStringLiteral("5 minutes to 18 minutes every 20 minutes to 40 minutes")},
    };
    return fields;
}

QString identifierOf(const QString& breakName) { return breakName.toUpper() + QStringLiteral("-ID"); }

QString scheduleText(const Break::Schedule& s) {
    const auto text = [](const std::shared_ptr<Interval>& i) { return i->amountWithFullUnitsName(); };
    if (s.kind() == Break::Schedule::Kind::randomly)
        return QStringLiteral("%1 to %2 every %3 to %4")
            .arg(text(s.durationInterval()), text(s.maximumDurationInterval()), text(s.frequencyInterval()),
                 text(s.maximumFrequencyInterval()));
    return text(s.durationInterval()) + QStringLiteral(" every ") + text(s.frequencyInterval());
}

void addTypedBreaks(SchedulerHarness& h) {
    addBoundedBreaks(h);
    for (const OnTheWay& field : onTheWayFields()) {
        const auto start = field.start;
        h.addBreak(field.breakName, [start](Break& b) { start(*b.schedule()); });
    }
}

// The window has the keyboard, as the user's window has: focus and key presses go where they would.
void activate(WindowRun& run) {
    run.window->activateWindow();
    QApplication::setActiveWindow(run.window);
    QApplication::processEvents();
}

// A spot of the window that takes no focus, nor does anything around it: a label, or the page's
// background.
std::optional<std::pair<QWidget*, QPoint>> blankSpot(QWidget* window, QWidget* avoid) {
    for (int y = 60; y < window->height() - 10; y += 6)
        for (int x = window->width() / 3; x < window->width() - 24; x += 6) {
            QWidget* w = window->childAt(QPoint(x, y));
            if (!w || w == avoid || avoid->isAncestorOf(w) || w->isAncestorOf(avoid)) continue;
            bool takesFocus = false;
            for (QWidget* p = w; p && p != window; p = p->parentWidget())
                takesFocus = takesFocus || (p->focusPolicy() & Qt::ClickFocus) || qobject_cast<QAbstractButton*>(p) ||
                             qobject_cast<QAbstractSlider*>(p);
            if (!takesFocus) return std::make_pair(w, w->mapFrom(window, QPoint(x, y)));
        }
    return std::nullopt;
}

// Ends the typing as the user does; the window is gone afterwards when it was closed or the
// program quit (the quit leaves it open, but the program would end with nothing more run).
void leave(WindowRun& run, QWidget* field, Leaving leaving, QStringList& faults, const QString& name) {
    QWidget* focus = QApplication::focusWidget();
    switch (leaving) {
    case Leaving::enter:
        if (focus) QTest::keyClick(focus, Qt::Key_Return);
        break;
    case Leaving::tab:
        // From an interval's amount, Tab goes to its units first.
        for (int i = 0; i < 3 && focus && (focus == field || field->isAncestorOf(focus)); ++i) {
            QTest::keyClick(focus, Qt::Key_Tab);
            QApplication::processEvents();
            focus = QApplication::focusWidget();
        }
        break;
    case Leaving::blankClick:
        if (const auto spot = blankSpot(run.window, field)) QTest::mouseClick(spot->first, Qt::LeftButton, {}, spot->second);
        else faults << name + QStringLiteral(": no blank space to click");
        break;
    case Leaving::windowClosed: run.window->close(); break;
    case Leaving::quit:
        // The program's quit: the window's pending saves, then the scheduler's last writes.
        run.window->writePendingSaves();
        run.h.scheduler->applicationWillTerminate();
        break;
    }
    QApplication::processEvents();
}

// Types the text (or, for nothing, empties the field), the keys a user presses, not yet done with it.
void typeOnly(QWidget* field, const QString& text) {
    if (auto* picker = qobject_cast<IntervalPickerField*>(field)) {
        QWidget* cell = picker->amountCell();
        QTest::mouseClick(cell, Qt::LeftButton);
        QApplication::processEvents();
        if (text.isEmpty())
            for (int i = 0; i < 6; ++i) QTest::keyClick(cell, Qt::Key_Backspace);
        else
            QTest::keyClicks(cell, text);
        return;
    }
    auto* line = qobject_cast<QLineEdit*>(field);
    QTest::mouseClick(line, Qt::LeftButton);
    line->selectAll();
    if (text.isEmpty()) QTest::keyClick(line, Qt::Key_Backspace);
    else QTest::keyClicks(line, text);
}

void typeOnTheWay(IntervalPickerField* picker, const OnTheWay& field) {
    QTest::mouseClick(field.startOnUnits ? picker->unitsCell() : picker->amountCell(), Qt::LeftButton);
    QApplication::processEvents();
    for (const auto& key : field.keys) {
        QWidget* cell = QApplication::focusWidget();
        if (!cell || !picker->isAncestorOf(cell)) cell = picker->amountCell();
        if (const auto* k = std::get_if<Qt::Key>(&key)) QTest::keyClick(cell, *k);
        else QTest::keyClicks(cell, std::get<QString>(key));
        QApplication::processEvents();
    }
}

// One kind of value typed into every typed field, each left the same way; then the files and a
// window over them read again.
enum class Value { inRange, least, greatest, below, above, word, nothing, onTheWay };
const Value everyValue[] = {Value::inRange, Value::least, Value::greatest, Value::below,
                            Value::above,   Value::word,  Value::nothing,  Value::onTheWay};

const char* valueName(Value value) {
    switch (value) {
    case Value::inRange: return "a value in range";
    case Value::least: return "its least";
    case Value::greatest: return "its greatest";
    case Value::below: return "below its least";
    case Value::above: return "above its greatest";
    case Value::word: return "a word";
    case Value::nothing: return "nothing";
    case Value::onTheWay: return "a value on the way to another";
    }
    return "";
}

std::optional<Typed> asTyped(Value value) {
    switch (value) {
    case Value::least: return Typed::least;
    case Value::greatest: return Typed::greatest;
    case Value::below: return Typed::below;
    case Value::above: return Typed::above;
    case Value::word: return Typed::word;
    case Value::nothing: return Typed::nothing;
    default: return std::nullopt;
    }
}

// The break and settings documents as the files hold them.
std::map<QString, QJsonObject> storedDocuments(SchedulerHarness& h) {
    std::map<QString, QJsonObject> documents;
    documents[QStringLiteral("settings")] = readJsonFile(h.groupPath() + QStringLiteral("/Library/Settings.lumivexsettings"));
    QDirIterator it(h.groupPath() + QStringLiteral("/Items"), {QStringLiteral("Config.json")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        documents[path] = readJsonFile(path);
    }
    return documents;
}

// A break file edited by hand to a break of no length, every second: the window opened over it
// shows the nearest schedule that works, and it is what the file holds once saved again.
TEST(TypedFields, aHandEditedScheduleThatCannotWorkIsShownAsTheNearestThatDoes) {
    QTemporaryDir files;
    bool loginItem = false;
    const QString defaults = files.filePath(QStringLiteral("defaults.json"));
    const QString saved = files.filePath(QStringLiteral("saved"));
    {
        WindowRun first(QString(), defaults, loginItem, [](SchedulerHarness& h) { h.addBreak(QStringLiteral("Edited")); });
        first.settle(2);
        copyFiles(first.h.groupPath(), saved);
    }
    QDirIterator it(saved, {QStringLiteral("Config.json")}, QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(it.hasNext());
    const QString path = it.next();
    QJsonObject config = readJsonFile(path);
    QJsonObject schedule = config.value(QStringLiteral("schedule")).toObject();
    schedule[QStringLiteral("durationInterval")] = QJsonObject{{QStringLiteral("amount"), 0}, {QStringLiteral("units"), QStringLiteral("minute")}};
    schedule[QStringLiteral("frequencyInterval")] = QJsonObject{{QStringLiteral("amount"), 1}, {QStringLiteral("units"), QStringLiteral("second")}};
    config[QStringLiteral("schedule")] = schedule;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(config).toJson());
    file.close();

    WindowRun second(saved, defaults, loginItem);
    QWidget* page = second.show(QStringLiteral("EDITED-ID"), 1);
    ASSERT_NE(page, nullptr);
    auto* duration = page->findChild<IntervalPickerField*>(QStringLiteral("durationPicker"));
    auto* frequency = page->findChild<IntervalPickerField*>(QStringLiteral("frequencyPicker"));
    ASSERT_TRUE(duration && frequency);
    EXPECT_EQ(duration->state().amountText() + QLatin1Char(' ') + duration->state().unitsTitle(), QStringLiteral("1 minute"));
    EXPECT_EQ(frequency->state().amountText() + QLatin1Char(' ') + frequency->state().unitsTitle(), QStringLiteral("1 minute"));
    const auto item = second.h.scheduler->breakWithIdentifier(QStringLiteral("EDITED-ID"));
    ASSERT_TRUE(item);
    EXPECT_EQ(scheduleText(*item->document()->schedule()), QStringLiteral("1 minute every 1 minute"));
}

// The break and settings documents as the program holds them.
std::map<QString, QJsonObject> heldDocuments(SchedulerHarness& h) {
    std::map<QString, QJsonObject> documents{{QStringLiteral("settings"), encoded(h.settings())}};
    for (const auto& item : h.scheduler->breaks()) documents[item->info()->identifier()] = encoded(*item->document());
    return documents;
}

class TypedFieldsTable : public ::testing::TestWithParam<std::tuple<Leaving, Value>> {};

TEST_P(TypedFieldsTable, theValueAsTypedIsTakenOnceWhenTheUserIsDoneAndKeptOverARestart) {
    // Plain copies: a lambda below takes them, which clang 14 allows of no structured binding.
    const Leaving leaving = std::get<0>(GetParam());
    const Value value = std::get<1>(GetParam());
    const QString row = QStringLiteral("%1, left by %2").arg(QLatin1String(valueName(value)), QLatin1String(leavingName(leaving)));
    const bool windowEnds = leaving == Leaving::windowClosed || leaving == Leaving::quit;
    QTemporaryDir files;
    bool loginItem = false;
    QStringList faults;
    std::map<QString, QString> expected;        // bounded field -> amount it shows
    std::map<QString, QString> expectedSchedule;  // break identifier -> its schedule
    const QString defaults = files.filePath(QStringLiteral("defaults.json"));
    {
        WindowRun first(QString(), defaults, loginItem, addTypedBreaks);
        // A window for each field when the way of leaving ends it: the next field gets a new one.
        const auto freshWindow = [&] {
            if (!windowEnds) return;
            delete first.window;
            first.settle();
            first.window = new SettingsWindowController(first.services);
            first.window->show();
            first.settle();
        };
        const auto done = [&](const QString& name) {
            if (leaving != Leaving::quit) return first.settle(1.5);
            // The program ends here: what is on disk now is what the next launch reads. The window
            // going away afterwards (as the program's last steps delete it) may still hand its
            // field's text on, but nothing is written any more then.
            if (const QStringList unsaved = unsavedDocuments(first.h); !unsaved.isEmpty())
                faults << QStringLiteral("%1: %2 not written when the program ended").arg(name, unsaved.join(QLatin1String(", ")));
            const auto atTheEnd = storedDocuments(first.h);
            delete first.window;
            first.window = nullptr;
            first.settle(1.5);
            if (storedDocuments(first.h) != atTheEnd)
                faults << QStringLiteral("%1: what was typed was only kept after the program had ended").arg(name);
            // The next field opens its own window (freshWindow): one window per field, as for a
            // closed window, keeps this suite as quick as that one.
        };
        if (value == Value::onTheWay) {
            for (const OnTheWay& field : onTheWayFields()) {
                freshWindow();
                activate(first);
                QWidget* root = first.show(identifierOf(field.breakName), 1);
                auto* picker = root ? root->findChild<IntervalPickerField*>(field.objectName) : nullptr;
                if (!picker || !picker->isVisible()) {
                    faults << field.name + QStringLiteral(": not found");
                    continue;
                }
                typeOnTheWay(picker, field);
                // Nothing is taken while the user is still typing: the other fields stay.
                const auto item = first.h.scheduler->breakWithIdentifier(identifierOf(field.breakName));
                Break::Schedule untouched;
                field.start(untouched);
                if (item && scheduleText(*item->document()->schedule()) != scheduleText(untouched))
                    faults << QStringLiteral("%1: while typing, the break already reads \"%2\"")
                                  .arg(field.name, scheduleText(*item->document()->schedule()));
                leave(first, picker, leaving, faults, field.name);
                done(field.name);
                expectedSchedule[identifierOf(field.breakName)] = field.kept;
                if (item && scheduleText(*item->document()->schedule()) != field.kept)
                    faults << QStringLiteral("%1: reads \"%2\", not \"%3\"").arg(field.name, scheduleText(*item->document()->schedule()), field.kept);
            }
        } else {
            for (const BoundedField& field : boundedFields) {
                freshWindow();
                activate(first);
                QWidget* widget = findField(first, field);
                if (!widget || !widget->isVisible() || !widget->isEnabled()) {
                    faults << QStringLiteral("%1: not found, hidden or disabled").arg(field.name);
                    continue;
                }
                activate(first);
                const bool interval = qobject_cast<IntervalPickerField*>(widget) != nullptr;
                const qint64 before = shownIn(widget).toLongLong();
                const QString text = asTyped(value) ? textFor(*asTyped(value), field) : inRangeText(field);
                const auto held = heldDocuments(first.h);
                typeOnly(widget, text);
                leave(first, widget, leaving, faults, field.name);
                done(field.name);
                const QString want =
                    asTyped(value) ? QString::number(expectedValue(*asTyped(value), field, interval, before)) : text;
                // Taken as the field was left, before anything else the user does.
                if (!windowEnds && want != QString::number(before) && heldDocuments(first.h) == held)
                    faults << QStringLiteral("%1, typed \"%2\": not taken when left").arg(field.name, text);
                expected[field.name] = want;
                if (!windowEnds) {
                    widget = findField(first, field);
                    const QString shown = widget ? shownIn(widget) : QStringLiteral("(gone)");
                    if (shown != want)
                        faults << QStringLiteral("%1, typed \"%2\": shows \"%3\", not \"%4\"").arg(field.name, text, shown, want);
                }
            }
        }
        if (const QStringList unsaved = unsavedDocuments(first.h); !unsaved.isEmpty())
            faults << QStringLiteral("%1 not written").arg(unsaved.join(QLatin1String(", ")));
        first.settle(2);
        copyFiles(first.h.groupPath(), files.filePath(QStringLiteral("saved")));
    }
    WindowRun second(files.filePath(QStringLiteral("saved")), defaults, loginItem);
    for (const auto& [identifier, kept] : expectedSchedule) {
        const auto item = second.h.scheduler->breakWithIdentifier(identifier);
        const QString read = item ? scheduleText(*item->document()->schedule()) : QStringLiteral("(gone)");
        if (read != kept) faults << QStringLiteral("%1: after a restart reads \"%2\", not \"%3\"").arg(identifier, read, kept);
    }
    for (const BoundedField& field : boundedFields) {
        if (!expected.count(field.name)) continue;
        QWidget* widget = findField(second, field);
        const QString shown = widget ? shownIn(widget) : QStringLiteral("(gone)");
        if (shown != expected[field.name])
            faults << QStringLiteral("%1: after a restart shows \"%2\", not \"%3\"").arg(field.name, shown, expected[field.name]);
    }
    EXPECT_TRUE(faults.isEmpty()) << row.toStdString() << ":\n" << faults.join(QLatin1Char('\n')).toStdString();
}

std::string rowName(const ::testing::TestParamInfo<std::tuple<Leaving, Value>>& info) {
    static const char* leavings[] = {"Return", "Tab", "BlankClick", "WindowClosed", "Quit"};
    static const char* values[] = {"InRange", "Least", "Greatest", "Below", "Above", "Word", "Nothing", "OnTheWay"};
    return std::string(leavings[int(std::get<0>(info.param))]) + "_" + values[int(std::get<1>(info.param))];
}

// A suite for each way of leaving: they run side by side.
INSTANTIATE_TEST_SUITE_P(Return, TypedFieldsTable, ::testing::Combine(::testing::Values(Leaving::enter), ::testing::ValuesIn(everyValue)), rowName);
INSTANTIATE_TEST_SUITE_P(Tab, TypedFieldsTable, ::testing::Combine(::testing::Values(Leaving::tab), ::testing::ValuesIn(everyValue)), rowName);
INSTANTIATE_TEST_SUITE_P(BlankClick, TypedFieldsTable,
                         ::testing::Combine(::testing::Values(Leaving::blankClick), ::testing::ValuesIn(everyValue)), rowName);
INSTANTIATE_TEST_SUITE_P(WindowClosed, TypedFieldsTable,
                         ::testing::Combine(::testing::Values(Leaving::windowClosed), ::testing::ValuesIn(everyValue)), rowName);
INSTANTIATE_TEST_SUITE_P(Quit, TypedFieldsTable, ::testing::Combine(::testing::Values(Leaving::quit), ::testing::ValuesIn(everyValue)), rowName);

}  // namespace controlskept
}  // namespace lumivex
