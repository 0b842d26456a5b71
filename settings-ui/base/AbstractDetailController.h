#pragma once

#include "core/widgets/ViewController.h"
#include "settings-ui/base/SettingsContext.h"

#include <QColor>
#include <QString>

#include <memory>
#include <optional>

namespace lumivex {

class SettingsBridge;

// A pane of the settings window beside the sidebar. Its identity is four static members that
// every pane declares (read through the templates below); it loads its controls in prepare, keeps
// them consistent in maintainControls after every change and asks for a save 1.0 s after the last
// change. Main thread only.
class AbstractDetailController : public ViewController {
    Q_OBJECT
public:
    static constexpr double saveDelay = 1.0;

    explicit AbstractDetailController(std::shared_ptr<SettingsContext> context, QObject* parent = nullptr);
    ~AbstractDetailController() override;

    // The base's own identity ends the program: every pane must declare its own.
    static QString identifier();
    static QString displayName();
    static QString iconName();
    static std::optional<QColor> iconSelectionTint();

    const std::shared_ptr<SettingsContext>& context() const { return context_; }
    QWidget* window();
    std::shared_ptr<SettingsBridge> settings() const;

    virtual bool prepare();
    virtual bool maintainControls();
    virtual bool validate();
    void controlTextDidChange() { maintainControls(); }
    // Debounced: one save, 1.0 s after the last request of this pane.
    virtual void saveSettings();
    virtual void delayedSaveSettings();

protected:
    // Builds the pane's controls into the view.
    virtual void buildView(QWidget* view) { (void)view; }
    QWidget* loadView() override;
    void viewDidLoad() override;
    // Each time the pane is shown and laid out: register the highlight targets here.
    virtual void viewDidLayout() {}
    virtual void viewWillAppear() {}
    virtual void viewDidDisappear();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::shared_ptr<SettingsContext> context_;
};

// The identity of a pane class, as the sidebar reads it.
struct DetailIdentity {
    QString identifier;
    QString displayName;
    QString iconName;
};

template <typename Pane>
DetailIdentity detailIdentity() {
    return {Pane::identifier(), Pane::displayName(), Pane::iconName()};
}

}  // namespace lumivex
