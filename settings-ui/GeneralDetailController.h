/*
 * Declares the settings pane that holds the controls for desktop presence and date style. The
 * public methods without arguments are the actions behind those controls, while prepare() and
 * maintainControls() override hooks of the base class. The pane keeps a copy of its services and
 * plain pointers to its widgets, and reaches its settings through options().
 */
#pragma once

#include "settings-ui/SettingsServices.h"
#include "settings-ui/base/AbstractDetailController.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>

namespace lumivex {

// The names alone are enough for the pointers and the shared_ptr return type below; code that
// calls into either class must include its full definition.
class SettingsOptions;
class SettingsPopUpButton;

// How the program is present on the desktop: start at login, a taskbar entry or the tray only,
// the tray icon with its picture and title, and how the sidebar writes dates.
class GeneralDetailController final : public AbstractDetailController {
    Q_OBJECT
public:
    explicit GeneralDetailController(SettingsServices services, QObject* parent = nullptr);

    static QString identifier() { return QStringLiteral("generalDetail"); }
    static QString displayName() { return QStringLiteral("General"); }
    static QString iconName() { return QStringLiteral("switch.2"); }
    // No colour is given for the icon's selected state; the optional return type lets a pane say
    // so without inventing a colour.
    static std::optional<QColor> iconSelectionTint() { return std::nullopt; }

    std::shared_ptr<SettingsOptions> options() const;
    bool prepare() override;
    bool maintainControls() override;

    void automaticallyStart();
    void showInDock();
    void showStatusMenu();
    void choseStatusIcon();
    void choseStatusTitle();
    void onlyLongStatus();
    void chooseSidebarFormat();

    // These accessors return the live widgets, not copies, so a change made through one shows in
    // the pane. Each returns null until its member has been assigned.
    QCheckBox* automaticallyStartCheck() const { return automaticallyStartCheck_; }
    QRadioButton* showDockIconRadio() const { return showDockIconRadio_; }
    QRadioButton* noDockIconRadio() const { return noDockIconRadio_; }
    QCheckBox* showStatusMenuCheck() const { return showStatusMenuCheck_; }
    SettingsPopUpButton* statusIconPopup() const { return statusIconPopup_; }
    SettingsPopUpButton* statusTitlePopup() const { return statusTitlePopup_; }
    QCheckBox* statusOnlyLongCheck() const { return statusOnlyLongCheck_; }
    QRadioButton* sidebarAbsoluteRadio() const { return sidebarAbsoluteRadio_; }
    QRadioButton* sidebarRelativeRadio() const { return sidebarRelativeRadio_; }
    QLabel* warningLabel() const { return warningLabel_; }

protected:
    void buildView(QWidget* view) override;
    void viewDidLayout() override;

private:
    SettingsServices services_;
    // The widget pointers start as null and carry no ownership: the class declares no destructor
    // that deletes them, so each widget needs a Qt parent to free it.
    QCheckBox* automaticallyStartCheck_ = nullptr;
    QRadioButton* showDockIconRadio_ = nullptr;
    QRadioButton* noDockIconRadio_ = nullptr;
    QCheckBox* showStatusMenuCheck_ = nullptr;
    SettingsPopUpButton* statusIconPopup_ = nullptr;
    SettingsPopUpButton* statusTitlePopup_ = nullptr;
    QCheckBox* statusOnlyLongCheck_ = nullptr;
    QRadioButton* sidebarAbsoluteRadio_ = nullptr;
    QRadioButton* sidebarRelativeRadio_ = nullptr;
    QLabel* warningImageView_ = nullptr;
    QLabel* warningLabel_ = nullptr;
};

}  // namespace lumivex
