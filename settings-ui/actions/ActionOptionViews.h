#pragma once

#include "actions/ShortcutsService.h"
#include "model/break/FieldBounds.h"
#include "settings-ui/actions/ActionOptions.h"
#include "settings-ui/actions/ActionVoices.h"

#include <QList>
#include <QVariantMap>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;
class QToolButton;

namespace lumivex {

class LocaleNumberField;

class FlashScreenOptions final : public ActionOptions {
    Q_OBJECT
public:
    FlashScreenOptions(ActionsPageModel* model, std::shared_ptr<BreakAction> action, QWidget* parent);
    void apply() override;
    // Stores the colour's hue, saturation, brightness and alpha (an achromatic hue as 0).
    void storeColor(const QColor& color);

private:
    LocaleNumberField* duration_;
    QPushButton* colorWell_;
    QComboBox* effect_;
};

class SoundVolumeOptions final : public ActionOptions {
    Q_OBJECT
public:
    SoundVolumeOptions(ActionsPageModel* model, std::shared_ptr<BreakAction> action, QWidget* parent);
    void apply() override;
    // Finite values clamped into the range; anything else is 0.
    static double clampedNumber(double value, Bound bound);

private:
    QComboBox* operation_;
    QWidget* amountBox_;
    LocaleNumberField* amount_;
    LocaleNumberField* duration_;
    QCheckBox* remember_;
    QLabel* explanation_;
};

class SoundOptions final : public ActionOptions {
    Q_OBJECT
public:
    SoundOptions(ActionsPageModel* model, std::shared_ptr<BreakAction> action, QWidget* parent);
    void apply() override;

private:
    void fillMenu();
    QComboBox* sound_;
    QSlider* volume_;
    QCheckBox* loops_;
};

class NotificationOptions final : public ActionOptions {
    Q_OBJECT
public:
    NotificationOptions(ActionsPageModel* model, std::shared_ptr<BreakAction> action, QWidget* parent);
    void apply() override;

private:
    QLineEdit* title_;
    QLineEdit* message_;
    QComboBox* sound_;
};

class FadeOptions final : public ActionOptions {
    Q_OBJECT
public:
    FadeOptions(ActionsPageModel* model, std::shared_ptr<BreakAction> action, QWidget* parent);
    void apply() override;

private:
    LocaleNumberField* duration_;
};

class ScriptOptions final : public ActionOptions {
    Q_OBJECT
public:
    ScriptOptions(ActionsPageModel* model, std::shared_ptr<BreakAction> action, QWidget* parent);
    void apply() override;

private:
    QLabel* notInstalled_;
    QPushButton* getOrOpen_;
    QToolButton* info_;
};

class SpeechOptions final : public ActionOptions {
    Q_OBJECT
public:
    static inline const QString includeAllVoicesKey = QStringLiteral("speechActionIncludeAllVoices");
    SpeechOptions(ActionsPageModel* model, std::shared_ptr<BreakAction> action, QWidget* parent);
    void apply() override;
    void loadVoices();
    const QList<QVariantMap>& voices() const { return voices_; }
    QWidget* attributesPopup() const { return attributes_; }
    void showAttributes();

private:
    void fillMenu();
    void addEntries(QMenu* menu, const QList<VoiceMenuEntry>& entries);
    // How many entries a menu shows in one column on every screen.
    int menuRows() const;
    QLineEdit* message_;
    QToolButton* voice_;
    QPushButton* attributesButton_;
    QWidget* attributes_ = nullptr;
    QList<QSlider*> sliders_;
    QPushButton* reset_ = nullptr;
    QList<QVariantMap> voices_;
    bool loaded_ = false;
    // Waiting for the speech engine to list its voices.
    bool listing_ = false;
    // The menu's entries as last laid out, for these rows and this choice of list.
    QList<VoiceMenuEntry> entries_;
    int entriesRows_ = 0;
    bool entriesIncludeAll_ = false;
    bool entriesStale_ = true;
    // Filled again when next opened.
    bool menuStale_ = false;
};

class ShortcutOptions final : public ActionOptions {
    Q_OBJECT
public:
    static inline const QString emptyListText =
        QStringLiteral("No shortcuts found. Add one to the Shortcuts folder, then refresh.");
    ShortcutOptions(ActionsPageModel* model, std::shared_ptr<BreakAction> action, QWidget* parent);
    void apply() override;
    // One listing at a time.
    void list();
    bool isLoading() const { return loading_; }
    const QList<ShortcutChoice>& choices() const { return choices_; }

private:
    void fillPicker();
    QComboBox* picker_;
    QToolButton* refresh_;
    QPushButton* open_;
    QLineEdit* input_;
    QLabel* status_;
    QLabel* result_;
    QList<ShortcutChoice> choices_;
    bool loading_ = false;
    std::optional<QString> error_;
};

}  // namespace lumivex
