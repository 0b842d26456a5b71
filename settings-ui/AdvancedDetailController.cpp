/*
 * Builds a form of two pop-ups and a run of check boxes and keeps it in step with the advanced
 * settings. One table drives the boxes: creating them, loading them and storing a click all walk
 * it, and boxes are found again by object name. A user's change goes from the control into the
 * settings group, then through maintainControls(), which sets what is enabled and saves; only
 * after that are the scheduler, the analytics or the host told. The form has to be built before
 * settings are loaded into it or targets are registered, because those steps use the controls
 * directly.
 */
#include "settings-ui/AdvancedDetailController.h"

#include "analytics/AnalyticsConsent.h"
#include "core/widgets/PopUpButtonHelpers.h"
#include "model/settings/SettingsAdvanced.h"
#include "model/settings/SettingsBridge.h"
#include "model/settings/SettingsOptions.h"
#include "scheduler/Scheduler.h"
#include "settings-ui/SettingsSplitViewController.h"
#include "settings-ui/base/SettingsHighlighter.h"
#include "settings-ui/base/SettingsHost.h"
#include "settings-ui/base/SettingsPath.h"

#include <QFormLayout>
#include <QLabel>

namespace lumivex {

namespace {

// (object name, title, getter, setter) of each check box.
struct CheckField {
    // Also the key for finding the box later, so it must be unique and agree with the literals
    // used below. A "hide" prefix matters too: except for hidePauseCheck, it sends the click to
    // hideCommandsToggled().
    const char* name;
    const char* title;
    // Pointers to members, bound to a settings group only at the moment of use, so the table never
    // holds on to one.
    bool (SettingsAdvanced::*get)() const;
    void (SettingsAdvanced::*set)(bool);
};
// Row order is the order on screen. A new row is shown, loaded and stored with no more code, but
// joins a highlight group only if viewDidLayout() lists it.
const CheckField checkFields[] = {
    {"hidePauseCheck", "Hide the pause and resume commands", &SettingsAdvanced::hidePause, &SettingsAdvanced::setHidePause},
    {"hideMakeDueCheck", "Hide the make due command", &SettingsAdvanced::hideMakeDue, &SettingsAdvanced::setHideMakeDue},
    {"hideResetCheck", "Hide the reset commands", &SettingsAdvanced::hideReset, &SettingsAdvanced::setHideReset},
    {"hideDisableCheck", "Hide the disable command", &SettingsAdvanced::hideDisable, &SettingsAdvanced::setHideDisable},
    {"hideDeleteCheck", "Hide the delete command", &SettingsAdvanced::hideDelete, &SettingsAdvanced::setHideDelete},
    {"hideQuitCheck", "Hide the quit command", &SettingsAdvanced::hideQuit, &SettingsAdvanced::setHideQuit},
    {"alertOfAnotherAppCheck", "Warn when another copy of Lumivex is running", &SettingsAdvanced::alertOfAnotherApp,
     &SettingsAdvanced::setAlertOfAnotherApp},
    {"disableTerminationCheck", "Keep Lumivex from being quit", &SettingsAdvanced::disableTermination,
     &SettingsAdvanced::setDisableTermination},
    {"animateStatusToSettingsCheck", "Animate from the tray popup to the settings window",
     &SettingsAdvanced::animateStatusToSettings, &SettingsAdvanced::setAnimateStatusToSettings},
    {"resetStatusToSettingsCheck", "Open the settings window where the tray popup was",
     &SettingsAdvanced::resetPositionStatusToSettings, &SettingsAdvanced::setResetPositionStatusToSettings},
    {"shareAnalyticsCheck", "Share weekly usage reports", &SettingsAdvanced::shareAnalytics,
     &SettingsAdvanced::setShareAnalytics},
};

}  // namespace

// The base class is initialised first, so services.context is read before services is moved from.
AdvancedDetailController::AdvancedDetailController(SettingsServices services, QObject* parent)
    : AbstractDetailController(services.context, parent), services_(std::move(services)) {
    setObjectName(identifier());
}

QString AdvancedDetailController::analyticsToolTip() {
    return QStringLiteral(
        "Once a week Lumivex sends a summary of its edition, your Linux distribution, how you use breaks, themes and "
        "Messages, together with reports of crashes, hangs, excessive CPU use and disk writes (with their exception "
        "descriptions and call stacks). Reports carry no name, break names, custom theme names or persistent "
        "identifier.");
}

// Null when there is no settings bridge; callers test for it and then leave the settings alone.
std::shared_ptr<SettingsAdvanced> AdvancedDetailController::advanced() const {
    const auto bridge = settings();
    return bridge ? bridge->advanced() : nullptr;
}

// Null until the view is loaded, and for a name no box has. Callers here use the result untested,
// so they rely on the form being built.
QCheckBox* AdvancedDetailController::check(const QString& name) const {
    return isViewLoaded() ? const_cast<AdvancedDetailController*>(this)->view()->findChild<QCheckBox*>(name) : nullptr;
}

void AdvancedDetailController::buildView(QWidget* view) {
    auto* form = new QFormLayout(view);
    form->setContentsMargins(20, 16, 20, 16);
    idleDetectorPopup_ = new SettingsPopUpButton(view);
    idleDetectorPopup_->setObjectName(QStringLiteral("idleDetectorPopup"));
    // The last argument is the item's tag, and the tag, not the row, is what gets stored. Tag 0 is
    // the one maintainControls() compares with to disable the idle time.
    zarvo_addItemWithTitle(idleDetectorPopup_, QStringLiteral("Off"), 0);
    zarvo_addItemWithTitle(idleDetectorPopup_, QStringLiteral("Idle time of the display server"), 1);
    zarvo_addItemWithTitle(idleDetectorPopup_, QStringLiteral("Keyboard and mouse activity"), 2);
    zarvo_addItemWithTitle(idleDetectorPopup_, QStringLiteral("Not set up yet"), 3);
    form->addRow(QStringLiteral("Natural breaks:"), idleDetectorPopup_);
    idleSecondsPopup_ = new SettingsPopUpButton(view);
    idleSecondsPopup_->setObjectName(QStringLiteral("idleSecondsPopup"));
    // 30 reads "30 seconds", 60 "1 minute" and 180 "3 minutes". The division drops remainders, so
    // an entry above 60 should be whole minutes: 90 would read "1 minutes".
    for (const qint64 seconds : {15, 30, 60, 120, 180, 300, 600})
        zarvo_addItemWithTitle(idleSecondsPopup_,
                               seconds < 60 ? QStringLiteral("%1 seconds").arg(seconds)
                                            : QStringLiteral("%1 minute%2").arg(seconds / 60).arg(seconds == 60 ? "" : "s"),
                               seconds);
    form->addRow(QStringLiteral("Idle after:"), idleSecondsPopup_);
    for (const CheckField& field : checkFields) {
        auto* box = new QCheckBox(QString::fromUtf8(field.title), view);
        box->setObjectName(QLatin1String(field.name));
        form->addRow(QString(), box);
        // clicked comes from the user, not from setChecked(), so loading values in prepare() does
        // not store them back.
        connect(box, &QCheckBox::clicked, this, [this, box] { checkToggled(box); });
    }
    // Has to follow the loop, which creates the box looked up here.
    view->findChild<QCheckBox*>(QStringLiteral("shareAnalyticsCheck"))->setToolTip(analyticsToolTip());
    // activated, unlike currentIndexChanged, stays silent when prepare() selects an item.
    connect(idleDetectorPopup_, qOverload<int>(&QComboBox::activated), this, &AdvancedDetailController::changedIdleDetector);
    connect(idleSecondsPopup_, qOverload<int>(&QComboBox::activated), this, &AdvancedDetailController::changedIdleSeconds);
}

bool AdvancedDetailController::prepare() {
    if (const auto group = advanced()) {
        // Stored values are tags and must be turned into rows first: 60 seconds is row 2, not row
        // 60.
        idleDetectorPopup_->setCurrentIndex(zarvo_itemWithTag(idleDetectorPopup_, group->idleDetector()));
        idleSecondsPopup_->setCurrentIndex(zarvo_itemWithTag(idleSecondsPopup_, group->idleSeconds()));
        for (const CheckField& field : checkFields) check(QLatin1String(field.name))->setChecked(((*group).*field.get)());
    }
    return AbstractDetailController::prepare();
}

bool AdvancedDetailController::maintainControls() {
    const auto group = advanced();
    const auto bridge = settings();
    if (group && bridge) {
        idleSecondsPopup_->setEnabled(group->idleDetector() != 0);
        QCheckBox* animate = check(QStringLiteral("animateStatusToSettingsCheck"));
        // Set before the next line, which reads isEnabled() back: a shown dock icon disables both
        // boxes, while their ticks stay as they were.
        animate->setEnabled(!bridge->options()->showDockIcon());
        check(QStringLiteral("resetStatusToSettingsCheck"))->setEnabled(animate->isEnabled() && animate->isChecked());
        // The handlers leave saving to this line, so each of them has to end up here after storing
        // its value.
        if (bridge->hasChanges()) saveSettings();
    }
    return AbstractDetailController::maintainControls();
}

void AdvancedDetailController::viewDidLayout() {
    auto& highlighter = *context()->highlighter;
    highlighter.registerTargetInView(view(), {idleDetectorPopup_, idleSecondsPopup_},
                                     SettingsPath::settingsAdvancedNaturalBreaks());
    QList<QWidget*> restraints;
    // Listed by hand rather than by prefix, since disableTerminationCheck belongs to this group
    // without starting with "hide".
    for (const char* name : {"hidePauseCheck", "hideMakeDueCheck", "hideResetCheck", "hideDisableCheck",
                             "hideDeleteCheck", "hideQuitCheck", "disableTerminationCheck"})
        restraints.append(check(QLatin1String(name)));
    highlighter.registerTargetInView(view(), restraints, SettingsPath::settingsAdvancedRestraints());
    highlighter.registerTargetInView(view(),
                                     {check(QStringLiteral("animateStatusToSettingsCheck")),
                                      check(QStringLiteral("resetStatusToSettingsCheck")),
                                      check(QStringLiteral("alertOfAnotherAppCheck"))},
                                     SettingsPath::settingsAdvancedWindow());
}

void AdvancedDetailController::changedIdleDetector() {
    if (const auto group = advanced()) group->setIdleDetector(zarvo_tagOfSelectedItem(idleDetectorPopup_));
    // Choosing "Off" disables the idle time pop-up at once, and any other choice enables it again.
    maintainControls();
}

void AdvancedDetailController::changedIdleSeconds() {
    if (const auto group = advanced()) group->setIdleSeconds(zarvo_tagOfSelectedItem(idleSecondsPopup_));
    maintainControls();
}

void AdvancedDetailController::checkToggled(QCheckBox* box) {
    const auto group = advanced();
    if (!group) return;
    const QString name = box->objectName();
    // These boxes are stored together and also change the host's menu, so they take their own
    // path. hidePauseCheck stays here because it acts on the scheduler.
    if (name.startsWith(QStringLiteral("hide")) && name != QStringLiteral("hidePauseCheck")) return hideCommandsToggled();
    for (const CheckField& field : checkFields)
        if (name == QLatin1String(field.name)) ((*group).*field.set)(box->isChecked());
    maintainControls();
    if (name == QStringLiteral("hidePauseCheck")) {
        // No way to resume would be left: every break resumes.
        services_.scheduler->pauseAllBreaksForSeconds(0);
        services_.scheduler->notifyPauseResumeForBreak(nullptr);
    } else if (name == QStringLiteral("shareAnalyticsCheck")) {
        // Told after the new value is stored and maintainControls() has run. Without an analytics
        // object the choice is still kept.
        if (services_.analytics) services_.analytics->analyticsEnabledDidChange();
    }
}

// Does not flip the box: it stores whatever state the box has now, as a click would after changing
// it.
void AdvancedDetailController::hidePauseToggled() { checkToggled(check(QStringLiteral("hidePauseCheck"))); }

void AdvancedDetailController::shareAnalyticsToggled() { checkToggled(check(QStringLiteral("shareAnalyticsCheck"))); }

void AdvancedDetailController::hideCommandsToggled() {
    const auto group = advanced();
    if (!group) return;
    // Reads all five command boxes again, whichever was clicked, so one call stores them all with
    // a single pass through maintainControls(). The name test must match the one in
    // checkToggled().
    for (const CheckField& field : checkFields) {
        const QString name = QLatin1String(field.name);
        if (name.startsWith(QStringLiteral("hide")) && name != QStringLiteral("hidePauseCheck"))
            ((*group).*field.set)(check(name)->isChecked());
    }
    maintainControls();
    // Comes last, so the menu is updated when the settings already hold the new values; with no
    // host there is no menu to update.
    if (SettingsHost* host = context()->host) host->showHideAdvancedMenuItems();
}

}  // namespace lumivex
