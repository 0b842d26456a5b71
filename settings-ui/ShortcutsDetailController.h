#pragma once

#include "settings-ui/SettingsServices.h"
#include "settings-ui/base/AbstractDetailController.h"

#include "settings-ui/ShortcutRecorder.h"
#include <QLabel>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace lumivex {

class BreakBridge;
class HotKeys;
class SettingsBridge;
class ShortcutInfoBridge;

// One row of the Shortcuts pane: its title and the shortcut object it edits (the very object the
// settings or the break hold), with the break for a break's row.
struct ShortcutRow {
    QString name;
    std::shared_ptr<ShortcutInfoBridge> shortcut;
    std::shared_ptr<BreakBridge> breakItem;
};

// A row's view: the prompt and a recorder of one chord, with the note that says why a combination
// was not taken. A change is saved at once. The Shortcuts pane shows one per row, a break's Name
// page one for the break's own start shortcut.
class ShortcutsCellView final : public QWidget {
    Q_OBJECT
public:
    // The name of the row that already has a combination (other than this one), if any.
    using Holder = std::function<std::optional<QString>(const ShortcutRow& asking, qint64 keyCode, qint64 modifiers)>;
    ShortcutsCellView(ShortcutRow row, SettingsHost* host, QWidget* parent = nullptr, Holder holder = {},
                      std::function<void(bool)> standAside = {});
    ~ShortcutsCellView() override;
    QLabel* promptLabel() const { return promptLabel_; }
    ShortcutRecorder* shortcutView() const { return shortcutView_; }
    // Empty, or why the last combination was not taken.
    QLabel* noteLabel() const { return noteLabel_; }
    void shortcutChanged(const QKeySequence& keys);
    // What a cell calls as its field starts and ends recording, for the program's hot keys: they
    // give up their grabs meanwhile. Nothing for hot keys that cannot stand aside.
    static std::function<void(bool)> standAsideOf(const std::shared_ptr<HotKeys>& hotKeys);

private:
    void setRecording(bool recording);

    ShortcutRow row_;
    SettingsHost* host_;
    Holder holder_;
    std::function<void(bool)> standAside_;
    bool recording_ = false;
    QLabel* promptLabel_;
    ShortcutRecorder* shortcutView_;
    QLabel* noteLabel_;
};

// Every global shortcut: one "start" row per break, then the eight program-wide commands.
class ShortcutsDetailController final : public AbstractDetailController {
    Q_OBJECT
public:
    explicit ShortcutsDetailController(SettingsServices services, QObject* parent = nullptr);

    static QString identifier() { return QStringLiteral("shortcutsDetail"); }
    static QString displayName() { return QStringLiteral("Shortcuts"); }
    static QString iconName() { return QStringLiteral("keyboard"); }
    static std::optional<QColor> iconSelectionTint() { return std::nullopt; }

    static ShortcutRow makeInfo(const QString& name, std::shared_ptr<ShortcutInfoBridge> shortcut,
                                std::shared_ptr<BreakBridge> breakItem);
    // Every row: one per break of the host, in their order, then the program-wide commands.
    static QList<ShortcutRow> rowsOf(SettingsHost* host, const std::shared_ptr<SettingsBridge>& settings);
    // The name of the row among these (other than the asking one) that has the combination.
    static std::optional<QString> holderIn(const QList<ShortcutRow>& rows, const ShortcutRow& asking, qint64 keyCode,
                                           qint64 modifiers);
    const QList<ShortcutRow>& info() const { return info_; }
    QList<ShortcutsCellView*> cells() const { return cells_; }
    QLabel* unavailableNotice() const { return notice_; }
    bool prepare() override;

protected:
    void buildView(QWidget* view) override;

private:
    SettingsServices services_;
    QList<ShortcutRow> info_;
    QList<ShortcutsCellView*> cells_;
    QWidget* table_ = nullptr;
    QLabel* notice_ = nullptr;
};

}  // namespace lumivex
