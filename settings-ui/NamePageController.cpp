#include "settings-ui/NamePageController.h"

#include "core/ColorComponents.h"
#include "core/widgets/ButtonHelpers.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakInfo.h"
#include "model/break/BreakLocal.h"
#include "platform/gui/ShortcutKeys.h"
#include "settings-ui/ShortcutsDetailController.h"
#include "settings-ui/base/SettingsHighlighter.h"
#include "settings-ui/base/SettingsHost.h"
#include "settings-ui/base/SettingsPath.h"
#include "settings-ui/base/TabLeavesText.h"

#include <QColorDialog>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace lumivex {

void NamePageController::buildView(QWidget* view) {
    auto* form = new QFormLayout(view);
    form->setContentsMargins(20, 16, 20, 16);
    nameField_ = new QLineEdit(view);
    nameField_->setObjectName(QStringLiteral("nameField"));
    form->addRow(QStringLiteral("Name:"), nameField_);
    // Comments of any length, a megabyte in one word too, open and take each key at once.
    commentsTextView_ = new LongTextEdit(view);
    commentsTextView_->setObjectName(QStringLiteral("commentsTextView"));
    commentsTextView_->setMaximumHeight(90);
    letTabLeave(commentsTextView_, TabAsText::ctrlTab);
    form->addRow(QStringLiteral("Comments:"), commentsTextView_);
    labelColorWell_ = new QToolButton(view);
    labelColorWell_->setObjectName(QStringLiteral("labelColorWell"));
    labelColorWell_->setFixedSize(44, 22);
    labelColorWell_->setAccessibleName(QStringLiteral("Label colour"));
    labelColorWell_->setToolTip(QStringLiteral("The colour of this break’s label in the tray and the sidebar."));
    form->addRow(QStringLiteral("Label:"), labelColorWell_);
    labelShowPieCheck_ = new QCheckBox(QStringLiteral("Pie of today’s taken, skipped and postponed breaks"), view);
    labelShowPieCheck_->setObjectName(QStringLiteral("labelShowPieCheck"));
    form->addRow(QString(), labelShowPieCheck_);
    // The break's own start shortcut is recorded by the Shortcuts pane's row, made once the break
    // is known.
    startShortcutPlace_ = new QWidget(view);
    auto* place = new QVBoxLayout(startShortcutPlace_);
    place->setContentsMargins(0, 0, 0, 0);
    form->addRow(QStringLiteral("Start shortcut:"), startShortcutPlace_);
}

NamePageController::NamePageController(std::shared_ptr<SettingsContext> context, std::shared_ptr<HotKeys> hotKeys,
                                       QObject* parent)
    : AbstractPageController(std::move(context), parent), hotKeys_(std::move(hotKeys)) {}

void NamePageController::loadStartShortcut() {
    const auto item = breakItem();
    ShortcutRow row;
    if (item)
        row = ShortcutsDetailController::makeInfo(QStringLiteral("Start %1 Break").arg(item->info()->name()),
                                                  item->local()->startShortcut(), item);
    QPointer<NamePageController> self = this;
    // Every other shortcut as it stands when a combination is recorded: one combination starts one thing.
    const auto holder = [self](const ShortcutRow& asking, qint64 keyCode, qint64 modifiers) -> std::optional<QString> {
        if (!self) return std::nullopt;
        return ShortcutsDetailController::holderIn(ShortcutsDetailController::rowsOf(self->context()->host, self->settings()),
                                                   asking, keyCode, modifiers);
    };
    startShortcutCell_ = new ShortcutsCellView(row, context()->host, startShortcutPlace_, holder,
                                               ShortcutsCellView::standAsideOf(hotKeys_));
    startShortcutCell_->promptLabel()->hide();
    startShortcutCell_->noteLabel()->setAlignment(Qt::AlignLeft);
    startShortcutCell_->shortcutView()->setObjectName(QStringLiteral("startShortcutView"));
    startShortcutCell_->noteLabel()->setObjectName(QStringLiteral("startShortcutNote"));
    // Beside its label, whatever height the page has left: a note shown under it moves nothing above.
    static_cast<QVBoxLayout*>(startShortcutPlace_->layout())->addWidget(startShortcutCell_, 0, Qt::AlignTop);
    connect(startShortcutCell_->shortcutView(), &ShortcutRecorder::shortcutRecorded, this,
            [self] { if (self) self->maintainControls(); });
}

ShortcutRecorder* NamePageController::startShortcutView() const {
    return startShortcutCell_ ? startShortcutCell_->shortcutView() : nullptr;
}

QLabel* NamePageController::startShortcutNote() const {
    return startShortcutCell_ ? startShortcutCell_->noteLabel() : nullptr;
}

void NamePageController::showColor(const QColor& color) {
    labelColorWell_->setProperty("color", color);
    zarvo_setColorWellColor(labelColorWell_, color);
}

void NamePageController::viewDidLoad() {
    loadStartShortcut();
    const auto item = breakItem();
    if (!item) return;
    const auto& info = *item->info();
    if (const auto label = info.label()) showColor(label->color());
    labelColorWell_->setEnabled(true);
    labelShowPieCheck_->setChecked(info.labelAsPie());
    nameField_->setText(info.name());
    commentsTextView_->setText(info.comments());

    QPointer<NamePageController> self = this;
    connect(nameField_, &QLineEdit::textEdited, this, &NamePageController::controlTextDidChange);
    connect(commentsTextView_, &QPlainTextEdit::textChanged, this, &NamePageController::textDidChange);
    connect(labelShowPieCheck_, &QCheckBox::toggled, this, &NamePageController::labelShowPieChanged);
    connect(labelColorWell_, &QToolButton::clicked, this, [self] {
        if (!self) return;
        auto* dialog = new QColorDialog(self->labelColorWell_);
        // The alpha channel first: a colour set before it loses its alpha, and OK would change it.
        dialog->setOption(QColorDialog::ShowAlphaChannel);
        dialog->setCurrentColor(self->labelColorWell_->property("color").value<QColor>());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QColorDialog::colorSelected, self, &NamePageController::labelColorChanged);
        dialog->open();
    });
}

void NamePageController::viewDidLayout() {
    auto& highlighter = *context()->highlighter;
    highlighter.registerTargetInView(view(), {nameField_, commentsTextView_, labelColorWell_, labelShowPieCheck_},
                                     SettingsPath::breakInfoOverview());
    if (startShortcutCell_)
        highlighter.registerTargetInView(view(), {startShortcutCell_->shortcutView()},
                                         SettingsPath::breakLocalStartShortcut());
}

void NamePageController::controlTextDidChange() {
    if (const auto item = breakItem()) item->info()->setName(nameField_->text());
    maintainControls();
}

void NamePageController::textDidChange() {
    if (const auto item = breakItem()) {
        QString comments = commentsTextView_->text();
        if (item->info()->comments() != comments) item->info()->setComments(std::move(comments));
    }
    maintainControls();
}

void NamePageController::labelColorChanged(const QColor& color) {
    const auto item = breakItem();
    if (!item) return;
    const auto current = item->info()->label();
    // The dialog hands back 8 bits a channel: the label's own colour, rounded as the dialog rounds
    // it, is no change (OK with nothing chosen writes nothing).
    if (current && current->color().rgba() == color.rgba()) return;
    const auto chosen = ColorComponentsBridge::colorWithColor(color);
    item->info()->setLabel(*chosen);
    item->info()->setLabelImage(QVariant());
    showColor(chosen->color());
    maintainControls();
}

void NamePageController::labelShowPieChanged() {
    if (const auto item = breakItem()) {
        item->info()->setLabelAsPie(labelShowPieCheck_->isChecked());
        item->info()->setLabelImage(QVariant());
    }
    maintainControls();
}

void NamePageController::startShortcutChanged(const QKeySequence& keys) {
    if (!startShortcutCell_) return;
    startShortcutCell_->shortcutChanged(keys);
    maintainControls();
}

}  // namespace lumivex
