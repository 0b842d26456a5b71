/*
 * Carries a recorded chord from a field into a stored shortcut and on to the menus and the saved
 * settings. prepare() lists the rows and gives each a cell; the cell's recorder emits a chord, and
 * shortcutChanged() turns it into a key code and flags, asks the holder whether another row has
 * it, writes it and saves. Rows share the shortcut objects with their owners, so the check sees
 * earlier edits without a reload. While a field records, its cell keeps the hot keys aside, with
 * one release for each take.
 */
#include "settings-ui/ShortcutsDetailController.h"

#include "core/ShortcutInfo.h"
#include "model/break/BreakWord.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakInfo.h"
#include "model/break/BreakLocal.h"
#include "model/settings/SettingsBridge.h"
#include "model/settings/SettingsShortcuts.h"
#include "platform/gui/HotKeys.h"
#include "platform/gui/ShortcutKeys.h"
#include "settings-ui/StandAsideHotKeys.h"
#include "settings-ui/base/SettingsHost.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lumivex {

ShortcutsCellView::ShortcutsCellView(ShortcutRow row, SettingsHost* host, QWidget* parent, Holder holder,
                                     std::function<void(bool)> standAside)
    : QWidget(parent), row_(std::move(row)), host_(host), holder_(std::move(holder)), standAside_(std::move(standAside)),
      promptLabel_(new QLabel(this)), shortcutView_(new ShortcutRecorder(this)), noteLabel_(new QLabel(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(2);
    auto* layout = new QHBoxLayout;
    // The arguments were moved into the members, so the body reads row_ and not the parameter. A
    // null or empty shortcut leaves the field blank.
    promptLabel_->setText(row_.name + QLatin1Char(':'));
    shortcutView_->setMaximumWidth(180);
    if (row_.shortcut && !row_.shortcut->isEmpty()) shortcutView_->showStored(row_.shortcut->keyCode(), row_.shortcut->modifierFlags());
    layout->addWidget(promptLabel_, 1);
    layout->addWidget(shortcutView_);
    column->addLayout(layout);
    noteLabel_->setWordWrap(true);
    noteLabel_->setAlignment(Qt::AlignRight);
    noteLabel_->hide();
    column->addWidget(noteLabel_);
    connect(shortcutView_, &ShortcutRecorder::shortcutRecorded, this, &ShortcutsCellView::shortcutChanged);
    connect(shortcutView_, &ShortcutRecorder::recordingChanged, this, &ShortcutsCellView::setRecording);
    connect(shortcutView_, &ShortcutRecorder::refused, this, [this](const QString& why) {
        noteLabel_->setText(why);
        noteLabel_->show();
    });
}

// The matching release for a cell destroyed in mid-recording: StandAsideHotKeys counts its calls,
// and without this one the hot keys would stay given up.
ShortcutsCellView::~ShortcutsCellView() {
    if (recording_ && standAside_) standAside_(false);
}

void ShortcutsCellView::setRecording(bool recording) {
    if (recording == recording_) return;
    recording_ = recording;
    if (!standAside_) return;
    // Moving from one field to the next counts 1, 2, 1 and not 1, 0, 1, as the release waits in
    // the event queue. It holds a copy of the function, not the cell, so it still runs if the cell
    // is gone by then.
    if (recording) {
        standAside_(true);
        return;
    }
    // A moment later: the focus moving on to the next field takes them aside first, so nothing is
    // grabbed in between.
    QMetaObject::invokeMethod(qApp, [standAside = standAside_] { standAside(false); }, Qt::QueuedConnection);
}

// An empty function stands for null or for hot keys of another class; cells test for it before a
// call. The returned one shares ownership, so a queued release finds the object alive.
std::function<void(bool)> ShortcutsCellView::standAsideOf(const std::shared_ptr<HotKeys>& hotKeys) {
    auto keys = std::dynamic_pointer_cast<StandAsideHotKeys>(hotKeys);
    if (!keys) return {};
    return [keys](bool aside) { keys->standAside(aside); };
}

void ShortcutsCellView::shortcutChanged(const QKeySequence& keys) {
    if (!row_.shortcut) return;
    const StoredShortcut stored = shortcutForKeySequence(keys);
    // The recorder already shows the new chord when it emits, so a refusal has to put the stored
    // one back.
    const auto keepStored = [this] {
        if (row_.shortcut->isEmpty()) shortcutView_->showStored(0, 0);
        else shortcutView_->showStored(row_.shortcut->keyCode(), row_.shortcut->modifierFlags());
    };
    // A chord recorded that has no stored code is no clearing: what is stored stays.
    if (stored.keyCode == 0 && !keys.isEmpty()) {
        keepStored();
        return;
    }
    // One combination starts one thing: a combination another row has is said, and not taken.
    if (stored.keyCode != 0 && holder_) {
        if (const std::optional<QString> other = holder_(row_, stored.keyCode, stored.modifierFlags)) {
            noteLabel_->setText(QStringLiteral("%1 is already the shortcut of \u201c%2\u201d.")
                                    .arg(keys.toString(QKeySequence::NativeText), *other));
            noteLabel_->show();
            keepStored();
            return;
        }
    }
    noteLabel_->clear();
    noteLabel_->hide();
    // The same chord recorded again writes and saves nothing, but by then an old refusal note is
    // gone.
    if (row_.shortcut->keyCode() == stored.keyCode && row_.shortcut->modifierFlags() == stored.modifierFlags) return;
    row_.shortcut->setKeyCode(stored.keyCode);
    row_.shortcut->setModifierFlags(stored.keyCode == 0 ? 0 : stored.modifierFlags);
    if (!host_) return;
    // The menus and global hot keys follow (the old combination is given up there), and the
    // change is written at once.
    host_->rebuildFileMenu();
    // The owner of the shortcut decides what is saved: the break for a break's row, the settings
    // for a command.
    if (row_.breakItem) host_->saveBreak(row_.breakItem);
    else host_->saveSettings();
}

// The base class is built before services_, so the context is read before the move.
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
    // Installed on table_ by its parent argument; prepare() casts table_->layout() back to
    // QVBoxLayout, so both must name the same class.
    new QVBoxLayout(table_);
    area->setWidget(table_);
    layout->addWidget(area, 1);
}

QList<ShortcutRow> ShortcutsDetailController::rowsOf(SettingsHost* host, const std::shared_ptr<SettingsBridge>& settings) {
    QList<ShortcutRow> rows;
    if (host)
        for (const auto& item : host->breaks())
            rows.append(makeInfo(QStringLiteral("Start %1").arg(withBreakWord(item->info()->name(), QStringLiteral("Break"))), item->local()->startShortcut(),
                                 item));
    if (settings) {
        const auto& s = *settings->shortcuts();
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
        for (const auto& [name, shortcut] : commands) rows.append(makeInfo(name, shortcut, nullptr));
    }
    return rows;
}

std::optional<QString> ShortcutsDetailController::holderIn(const QList<ShortcutRow>& rows, const ShortcutRow& asking,
                                                           qint64 keyCode, qint64 modifiers) {
    for (const ShortcutRow& row : rows) {
        // Rows are told apart by their shortcut object, so recording a row's own combination again
        // is no conflict. A cleared shortcut holds nothing, so several rows may be empty.
        if (row.shortcut == asking.shortcut || !row.shortcut || row.shortcut->isEmpty()) continue;
        if (row.shortcut->keyCode() == keyCode && row.shortcut->modifierFlags() == modifiers) return row.name;
    }
    return std::nullopt;
}

bool ShortcutsDetailController::prepare() {
    SettingsHost* host = context()->host;
    info_ = rowsOf(host, settings());
    auto* layout = static_cast<QVBoxLayout*>(table_->layout());
    // Deleted at once and not later: a cell that still records releases the hot keys here, before
    // the new cells exist.
    for (ShortcutsCellView* cell : cells_) delete cell;
    cells_.clear();
    // A field that records takes every combination, also one the program holds as a global shortcut.
    const std::function<void(bool)> standAside = ShortcutsCellView::standAsideOf(services_.hotKeys);
    const auto holder = [this](const ShortcutRow& asking, qint64 keyCode, qint64 modifiers) {
        return holderIn(info_, asking, keyCode, modifiers);
    };
    for (const ShortcutRow& row : info_) {
        auto* cell = new ShortcutsCellView(row, host, table_, holder, standAside);
        layout->addWidget(cell);
        cells_.append(cell);
    }
    layout->addStretch();
    // No hot key service at all counts as available, so the reason is read only from an object
    // that exists.
    const bool available = !services_.hotKeys || services_.hotKeys->isAvailable();
    notice_->setText(available ? QString() : services_.hotKeys->unavailableReason());
    notice_->setVisible(!available);
    return AbstractDetailController::prepare();
}

}  // namespace lumivex
