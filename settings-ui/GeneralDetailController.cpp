/*
 * Edits the general options: starting at login, taskbar and tray presence, the tray's picture and
 * title, and the format of sidebar times. prepare copies the stored values into the controls, and
 * a user's change goes through a handler that writes to the options group and then calls
 * maintainControls. There the rules between options are applied, controls are enabled or disabled,
 * and a save is requested if anything changed. Starting at login is the exception, as it is read
 * from and written to the host. The tray must have a picture or a title to be shown, and several
 * methods cooperate to keep that so.
 */
#include "settings-ui/GeneralDetailController.h"

#include "core/widgets/ButtonHelpers.h"
#include "core/widgets/PopUpButtonHelpers.h"
#include "core/widgets/TargetAction.h"
#include "model/settings/SettingsAdvanced.h"
#include "model/settings/SettingsBridge.h"
#include "model/settings/SettingsOptions.h"
#include "settings-ui/SettingsSplitViewController.h"
#include "settings-ui/base/SettingsHighlighter.h"
#include "settings-ui/base/SettingsHost.h"
#include "settings-ui/base/SettingsPath.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

namespace lumivex {

namespace {

// One pop-up entry: the code that is stored, and the text the user sees, which is read as UTF-8.
struct KindItem {
    qint64 kind;
    const char* title;
};

// Each item's tag is the kind the tray knows (the settings store it by that code), and its title
// says what the tray then shows.
const KindItem statusIcons[] = {
    {0, "None (the Lumivex icon)"},
    {5, "Label of the next break"},
    {6, "Label of the last break"},
    {10, "Lumivex (colour)"},
    {11, "Lumivex (grey)"},
    {12, "Lumivex (black)"},
    {13, "Lumivex (white)"},
    {20, "Palm"},
    {21, "Beach umbrella"},
    {22, "Tree"},
    {23, "Leaf"},
    {24, "Sun on the horizon"},
    {25, "Cup and saucer"},
    {26, "Water waves"},
    {27, "Pause"},
    {30, "Walk"},
    {31, "Mixed cardio"},
    {32, "Strength training"},
    {33, "Flexibility"},
    {34, "Mind and body"},
    {35, "Cooldown"},
};
// These codes are separate from the picture codes above: 5 is the next break's label there but its
// duration here. A code must be looked up in its own pop-up.
const KindItem statusTitles[] = {
    {0, "None"},
    {1, "Time to the next break (12m)"},
    {2, "Time to the next break (12:34)"},
    {3, "Start time of the next break"},
    {4, "Finish time of the next break"},
    {5, "Duration of the next break"},
    {10, "Time since the last break (12m)"},
    {11, "Time since the last break (12:34)"},
    {12, "Finish time of the last break"},
    {13, "Duration of the last break"},
};

// Stores the kind as the entry's tag, so the rest of the code works with tags and not with
// positions. In the picture list, for instance, kind 20 sits at index 7.
void addKindItems(SettingsPopUpButton* popup, const auto& items) {
    for (const KindItem& item : items) zarvo_addItemWithTitle(popup, QString::fromUtf8(item.title), item.kind);
}

}  // namespace

// The base class is initialised before the members, so services.context is read before services is
// moved from.
GeneralDetailController::GeneralDetailController(SettingsServices services, QObject* parent)
    : AbstractDetailController(services.context, parent), services_(std::move(services)) {
    setObjectName(identifier());
}

// Null when there are no settings to edit. The methods that use the group check for this first.
std::shared_ptr<SettingsOptions> GeneralDetailController::options() const {
    const auto bridge = settings();
    return bridge ? bridge->options() : nullptr;
}

void GeneralDetailController::buildView(QWidget* view) {
    auto* form = new QFormLayout(view);
    form->setContentsMargins(20, 16, 20, 16);
    automaticallyStartCheck_ = new QCheckBox(QStringLiteral("Start Lumivex when you log in"), view);
    form->addRow(QStringLiteral("Login:"), automaticallyStartCheck_);

    // Radio buttons with the same parent exclude each other, so each pair gets its own container
    // widget. Placed directly in the view, the taskbar and sidebar pairs would form one set of
    // four with a single choice.
    auto* presence = new QWidget(view);
    auto* presenceLayout = new QVBoxLayout(presence);
    presenceLayout->setContentsMargins(0, 0, 0, 0);
    showDockIconRadio_ = new QRadioButton(QStringLiteral("Show a window in the taskbar"), presence);
    noDockIconRadio_ = new QRadioButton(QStringLiteral("Tray icon only"), presence);
    // The tag is the value of the option: 1 shows the taskbar window, 0 leaves the tray icon only.
    // prepare and showInDock rely on these two numbers.
    setControlTag(showDockIconRadio_, 1);
    setControlTag(noDockIconRadio_, 0);
    presenceLayout->addWidget(showDockIconRadio_);
    presenceLayout->addWidget(noDockIconRadio_);
    form->addRow(QStringLiteral("Taskbar:"), presence);

    showStatusMenuCheck_ = new QCheckBox(QStringLiteral("Show the tray icon"), view);
    form->addRow(QStringLiteral("Tray:"), showStatusMenuCheck_);
    statusIconPopup_ = new SettingsPopUpButton(view);
    addKindItems(statusIconPopup_, statusIcons);
    form->addRow(QStringLiteral("Tray picture:"), statusIconPopup_);
    statusTitlePopup_ = new SettingsPopUpButton(view);
    addKindItems(statusTitlePopup_, statusTitles);
    form->addRow(QStringLiteral("Tray title:"), statusTitlePopup_);
    statusOnlyLongCheck_ = new QCheckBox(QStringLiteral("Only for breaks of a minute or longer"), view);
    statusOnlyLongCheck_->setObjectName(QStringLiteral("statusOnlyLongCheck"));
    form->addRow(QString(), statusOnlyLongCheck_);

    auto* format = new QWidget(view);
    auto* formatLayout = new QHBoxLayout(format);
    formatLayout->setContentsMargins(0, 0, 0, 0);
    sidebarAbsoluteRadio_ = new QRadioButton(QStringLiteral("Dates and times"), format);
    sidebarRelativeRadio_ = new QRadioButton(QStringLiteral("Relative to now"), format);
    // These tags are the sidebar format codes themselves, passed to and from the options group
    // unchanged.
    setControlTag(sidebarAbsoluteRadio_, 0);
    setControlTag(sidebarRelativeRadio_, 1);
    formatLayout->addWidget(sidebarAbsoluteRadio_);
    formatLayout->addWidget(sidebarRelativeRadio_);
    formatLayout->addStretch();
    form->addRow(QStringLiteral("Sidebar times:"), format);

    auto* warning = new QWidget(view);
    auto* warningLayout = new QHBoxLayout(warning);
    warningLayout->setContentsMargins(0, 0, 0, 0);
    warningImageView_ = new QLabel(warning);
    warningImageView_->setPixmap(view->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    warningLabel_ = new QLabel(
        QStringLiteral("With neither a taskbar window nor a tray icon, open Lumivex again from your applications to "
                       "reach its settings."),
        warning);
    warningLabel_->setWordWrap(true);
    warningLayout->addWidget(warningImageView_, 0, Qt::AlignTop);
    warningLayout->addWidget(warningLabel_, 1);
    form->addRow(QString(), warning);

    // clicked and activated are emitted for user actions, not when code calls setChecked or
    // setCurrentIndex. That lets prepare and the handlers set controls without setting off further
    // handlers.
    connect(automaticallyStartCheck_, &QCheckBox::clicked, this, &GeneralDetailController::automaticallyStart);
    connect(showDockIconRadio_, &QRadioButton::clicked, this, &GeneralDetailController::showInDock);
    connect(noDockIconRadio_, &QRadioButton::clicked, this, &GeneralDetailController::showInDock);
    connect(showStatusMenuCheck_, &QCheckBox::clicked, this, &GeneralDetailController::showStatusMenu);
    connect(statusIconPopup_, qOverload<int>(&QComboBox::activated), this, &GeneralDetailController::choseStatusIcon);
    connect(statusTitlePopup_, qOverload<int>(&QComboBox::activated), this, &GeneralDetailController::choseStatusTitle);
    connect(statusOnlyLongCheck_, &QCheckBox::clicked, this, &GeneralDetailController::onlyLongStatus);
    connect(sidebarAbsoluteRadio_, &QRadioButton::clicked, this, &GeneralDetailController::chooseSidebarFormat);
    connect(sidebarRelativeRadio_, &QRadioButton::clicked, this, &GeneralDetailController::chooseSidebarFormat);
}

// Fills the controls from the stored options. Without an options group they keep their state, and
// only the base class step runs.
bool GeneralDetailController::prepare() {
    const auto group = options();
    SettingsHost* host = context()->host;
    if (group) {
        // The login state comes from the host, and without a host the box is left unticked.
        automaticallyStartCheck_->setChecked(host && host->launchAtLogin());
        zarvo_selectRadioWithTag(showDockIconRadio_, group->showDockIcon() ? 1 : 0);
        showStatusMenuCheck_->setChecked(group->showStatusMenu());
        // Stored codes are not positions, so the entry is looked up by its tag.
        statusIconPopup_->setCurrentIndex(zarvo_itemWithTag(statusIconPopup_, group->statusIcon()));
        statusTitlePopup_->setCurrentIndex(zarvo_itemWithTag(statusTitlePopup_, group->statusTitle()));
        statusOnlyLongCheck_->setChecked(group->statusOnlyLong());
        zarvo_selectRadioWithTag(sidebarAbsoluteRadio_, group->sidebarFormat());
    }
    return AbstractDetailController::prepare();
}

// Applies the rules that tie the options together, so a handler must write its own change before
// calling this.
bool GeneralDetailController::maintainControls() {
    const auto group = options();
    for (QWidget* control : std::initializer_list<QWidget*>{automaticallyStartCheck_, showDockIconRadio_, noDockIconRadio_,
                                                            showStatusMenuCheck_, sidebarAbsoluteRadio_,
                                                            sidebarRelativeRadio_})
        control->setEnabled(group != nullptr);
    // With no options there is nothing to compare or save, so only the enabling above has been
    // done.
    if (!group) return AbstractDetailController::maintainControls();
    // A tray item with neither picture nor title would have nothing to show, so the option is
    // switched off. This comes before shown is read, so the pop-ups and the warning follow the
    // corrected value. With no taskbar window, picture 0 and title 0, shown becomes false and the
    // warning appears.
    if (group->statusIcon() == 0 && group->statusTitle() == 0) {
        group->setShowStatusMenu(false);
        showStatusMenuCheck_->setChecked(false);
    }
    const bool shown = group->showStatusMenu();
    statusIconPopup_->setEnabled(shown);
    statusTitlePopup_->setEnabled(shown);
    statusOnlyLongCheck_->setEnabled(shown);
    const bool warn = !group->showDockIcon() && !shown;
    warningImageView_->setVisible(warn);
    warningLabel_->setVisible(warn);
    // Stays after the correction above, so that a tray option switched off there is part of the
    // same save.
    if (group->hasChanges()) saveSettings();
    return AbstractDetailController::maintainControls();
}

// Links groups of controls to settings paths for the highlighter. The tray check box is registered
// under both presence and status, as it belongs to both subjects.
void GeneralDetailController::viewDidLayout() {
    auto& highlighter = *context()->highlighter;
    highlighter.registerTargetInView(view(), {automaticallyStartCheck_}, SettingsPath::settingsOptionsLogin());
    highlighter.registerTargetInView(view(), {showDockIconRadio_, noDockIconRadio_, showStatusMenuCheck_},
                                     SettingsPath::settingsOptionsPresence());
    highlighter.registerTargetInView(view(),
                                     {showStatusMenuCheck_, statusIconPopup_, statusTitlePopup_, statusOnlyLongCheck_,
                                      sidebarAbsoluteRadio_, sidebarRelativeRadio_},
                                     SettingsPath::settingsOptionsStatus());
}

// Goes straight to the host and leaves the options group untouched, so no save is requested here.
void GeneralDetailController::automaticallyStart() {
    if (SettingsHost* host = context()->host) host->setLaunchAtLogin(automaticallyStartCheck_->isChecked());
}

// Handles both taskbar radio buttons and reads the choice from the tag of the selected one.
void GeneralDetailController::showInDock() {
    const auto group = options();
    if (!group) return;
    const qint64 tag = zarvo_selectedRadioTag(showDockIconRadio_);
    if (tag == 0) {
        // Tray only: the tray icon must be there.
        showStatusMenuCheck_->setChecked(true);
        // Called directly, because ticking the box in code does not emit clicked. It runs while
        // the taskbar option still has its old value, so the tray is on before the window is given
        // up. With picture 0 and title 0 it also sets picture 5, and the later maintainControls
        // then keeps the tray on and the warning hidden.
        showStatusMenu();
    }
    group->setShowDockIcon(tag != 0);
    if (const auto bridge = settings()) bridge->advanced()->setResetPositionStatusToSettings(true);
    SettingsHost* host = context()->host;
    // Comes after setShowDockIcon, so the option already holds the new choice when the host is
    // told.
    if (host) host->showHideDock();
    context()->queue->asyncAfter(0.5, [host] {
        if (host) host->activate();
    });
    maintainControls();
}

// Runs on a click of the check box, and also from showInDock when the tray icon is required.
void GeneralDetailController::showStatusMenu() {
    const auto group = options();
    if (!group) return;
    group->setShowStatusMenu(showStatusMenuCheck_->isChecked());
    // This has to happen before maintainControls, which would otherwise find both codes at 0 and
    // switch the tray off again, so the box could never stay ticked.
    if (group->statusIcon() == 0 && group->statusTitle() == 0) {
        // A tray item with neither picture nor title shows the next break's label.
        constexpr qint64 breakLabel = 5;
        group->setStatusIcon(breakLabel);
        statusIconPopup_->setCurrentIndex(zarvo_itemWithTag(statusIconPopup_, breakLabel));
    }
    maintainControls();
}

// Choosing "None" while the title is also 0 makes maintainControls untick the tray and disable
// both pop-ups. Ticking the tray box again brings the picture back as 5.
void GeneralDetailController::choseStatusIcon() {
    if (const auto group = options()) group->setStatusIcon(zarvo_tagOfSelectedItem(statusIconPopup_));
    maintainControls();
}

// The same rule applies from the other side: title 0 is accepted as long as a picture is set, and
// title 1 with picture 0 keeps the tray shown.
void GeneralDetailController::choseStatusTitle() {
    if (const auto group = options()) group->setStatusTitle(zarvo_tagOfSelectedItem(statusTitlePopup_));
    maintainControls();
}

void GeneralDetailController::onlyLongStatus() {
    if (const auto group = options()) group->setStatusOnlyLong(statusOnlyLongCheck_->isChecked());
    maintainControls();
}

// Serves both sidebar radio buttons. The selected tag, 0 for dates and times or 1 for relative, is
// stored as it is.
void GeneralDetailController::chooseSidebarFormat() {
    if (const auto group = options()) group->setSidebarFormat(zarvo_selectedRadioTag(sidebarAbsoluteRadio_));
    maintainControls();
}

}  // namespace lumivex
