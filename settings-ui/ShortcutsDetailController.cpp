#include "settings-ui/ShortcutsDetailController.h"

#include "core/ShortcutInfo.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakInfo.h"
#include "model/break/BreakLocal.h"
#include "model/settings/SettingsBridge.h"
#include "model/settings/SettingsShortcuts.h"
#include "platform/gui/HotKeys.h"
#include "platform/gui/ShortcutKeys.h"
#include "settings-ui/base/SettingsHost.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lumivex {

ShortcutsCellView::ShortcutsCellView(ShortcutRow row, SettingsHost* host, QWidget* parent)
    : QWidget(parent), row_(std::move(row)), host_(host), promptLabel_(new QLabel(this)),
      shortcutView_(new ShortcutRecorder(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    promptLabel_->setText(row_.name + QLatin1Char(':'));
    shortcutView_->setMaximumWidth(180);
    if (row_.shortcut && !row_.shortcut->isEmpty())
        shortcutView_->setKeySequence(keySequenceForShortcut(row_.shortcut->keyCode(), row_.shortcut->modifierFlags()));
    layout->addWidget(promptLabel_, 1);
    layout->addWidget(shortcutView_);
    connect(shortcutView_, &ShortcutRecorder::shortcutRecorded, this, &ShortcutsCellView::shortcutChanged);
}

void ShortcutsCellView::shortcutChanged(const QKeySequence& keys) {
    if (!row_.shortcut) return;
    const StoredShortcut stored = shortcutForKeySequence(keys);
    if (row_.shortcut->keyCode() == stored.keyCode && row_.shortcut->modifierFlags() == stored.modifierFlags) return;
    row_.shortcut->setKeyCode(stored.keyCode);
    row_.shortcut->setModifierFlags(stored.keyCode == 0 ? 0 : stored.modifierFlags);
    if (!host_) return;
    // The menus and global hot keys follow (the old combination is given up there), and the
    // change is written at once.
    host_->rebuildFileMenu();
    if (row_.breakItem) host_->saveBreak(row_.breakItem);
    else host_->saveSettings();
}

ShortcutsDetailController::ShortcutsDetailController(SettingsServices services, QObject* parent)
    : AbstractDetailController(services.context, parent), services_(std::move(services)) {
    setObjectName(identifier());
}

ShortcutRow ShortcutsDetailController::makeInfo(const QString& name, std::shared_ptr<ShortcutInfoBridge> shortcut,
                                                std::shared_ptr<BreakBridge> breakItem) {
    return {name, std::move(shortcut), std::move(breakItem)};
}

void ShortcutsDetailController::buildView(QWidget* view) {
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(20, 16, 20, 16);
    notice_ = new QLabel(view);
    notice_->setWordWrap(true);
    layout->addWidget(notice_);
    auto* area = new QScrollArea(view);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    table_ = new QWidget(area);
    new QVBoxLayout(table_);
    area->setWidget(table_);
    layout->addWidget(area, 1);
}

bool ShortcutsDetailController::prepare() {
    info_.clear();
    SettingsHost* host = context()->host;
    if (host)
        for (const auto& item : host->breaks())
            info_.append(makeInfo(QStringLiteral("Start %1 Break").arg(item->info()->name()), item->local()->startShortcut(),
                                  item));
    if (const auto bridge = settings()) {
        const auto& s = *bridge->shortcuts();
        const std::pair<QString, std::shared_ptr<ShortcutInfoBridge>> commands[] = {
            {QStringLiteral("Start Next Break"), s.start()},
            {QStringLiteral("Postpone Next Break (1)"), s.postpone1()},
            {QStringLiteral("Postpone Next Break (2)"), s.postpone2()},
            {QStringLiteral("Skip Next / Current Break"), s.skip()},
            {QStringLiteral("Pause All Indefinitely"), s.pauseIndefinitely()},
            {QStringLiteral("Resume All Breaks"), s.resume()},
            {QStringLiteral("Reset All Breaks"), s.reset()},
            {QStringLiteral("Stop Sound"), s.stopSound()},
        };
        for (const auto& [name, shortcut] : commands) info_.append(makeInfo(name, shortcut, nullptr));
    }
    auto* layout = static_cast<QVBoxLayout*>(table_->layout());
    for (ShortcutsCellView* cell : cells_) delete cell;
    cells_.clear();
    for (const ShortcutRow& row : info_) {
        auto* cell = new ShortcutsCellView(row, host, table_);
        layout->addWidget(cell);
        cells_.append(cell);
    }
    layout->addStretch();
    const bool available = !services_.hotKeys || services_.hotKeys->isAvailable();
    notice_->setText(available ? QString() : services_.hotKeys->unavailableReason());
    notice_->setVisible(!available);
    return AbstractDetailController::prepare();
}

}  // namespace lumivex
