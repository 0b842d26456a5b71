/*
 * Declares the settings pane for the Advanced group on top of the shared detail pane base,
 * overriding how its view is built and laid out and how its controls are prepared and kept up to
 * date, and adding handlers for the user's changes.
 */
#pragma once

#include "settings-ui/SettingsServices.h"
#include "settings-ui/base/AbstractDetailController.h"

#include <QCheckBox>

namespace lumivex {

// Forward declarations are enough, since this header uses both types only through pointers.
class SettingsAdvanced;
class SettingsPopUpButton;

// The Advanced group: idle detection, the commands hidden from the menus, the other-copy alert,
// blocking the quit, the settings window's behaviour from the tray, and sharing usage reports.
class AdvancedDetailController final : public AbstractDetailController {
    Q_OBJECT
public:
    explicit AdvancedDetailController(SettingsServices services, QObject* parent = nullptr);

    static QString identifier() { return QStringLiteral("advancedDetail"); }
    static QString displayName() { return QStringLiteral("Advanced"); }
    static QString iconName() { return QStringLiteral("gearshape.2"); }
    static std::optional<QColor> iconSelectionTint() { return std::nullopt; }
    static QString analyticsToolTip();

    std::shared_ptr<SettingsAdvanced> advanced() const;
    bool prepare() override;
    bool maintainControls() override;

    void changedIdleDetector();
    void changedIdleSeconds();
    void hidePauseToggled();
    void hideCommandsToggled();
    // The box comes in as an argument, so one handler can serve several check boxes.
    void checkToggled(QCheckBox* check);
    void shareAnalyticsToggled();

    SettingsPopUpButton* idleDetectorPopup() const { return idleDetectorPopup_; }
    SettingsPopUpButton* idleSecondsPopup() const { return idleSecondsPopup_; }
    QCheckBox* check(const QString& name) const;

protected:
    void buildView(QWidget* view) override;
    void viewDidLayout() override;

private:
    SettingsServices services_;
    // Both pop-ups start as null, so a caller of their getters must allow for null until they are
    // assigned.
    SettingsPopUpButton* idleDetectorPopup_ = nullptr;
    SettingsPopUpButton* idleSecondsPopup_ = nullptr;
};

}  // namespace lumivex
