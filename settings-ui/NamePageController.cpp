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
#include "settings-ui/base/EditSessions.h"
#include "settings-ui/base/TabLeavesText.h"

#include <QColorDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QValidator>
#include <QVBoxLayout>

#include <functional>
#include <limits>
#include <memory>

namespace lumivex {

namespace {

// A name is one line of text: the line breaks of a paste become spaces, as do tabs, and no other
// control character is kept (the sidebar and the tray would show a box for one). What goes past
// the limit is cut, and the page says so.
class NameValidator final : public QValidator {
public:
    NameValidator(QObject* parent, std::function<void()> cut) : QValidator(parent), cut_(std::move(cut)) {}

    State validate(QString& input, int& position) const override {
        QString clean;
        clean.reserve(input.size());
        int cursor = position;
        for (qsizetype i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            const bool lineBreak = c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029) ||
                                   c == QChar(0x85) || c == u'\v' || c == u'\f';
            // "\r\n" is one line break, one space.
            const bool joined = c == u'\n' && i > 0 && input.at(i - 1) == u'\r';
            if (lineBreak || c == u'\t') {
                if (!joined) clean.append(u' ');
                else if (i < position) --cursor;
            } else if (c.category() == QChar::Other_Control) {
                if (i < position) --cursor;
            } else {
                clean.append(c);
            }
        }
        if (clean.size() > NamePageController::nameLimit) {
            qsizetype end = NamePageController::nameLimit;
            // Never half a character.
            if (clean.at(end - 1).isHighSurrogate()) --end;
            clean.truncate(end);
            cursor = std::min<int>(cursor, int(end));
            if (cut_) cut_();
        }
        input = clean;
        position = cursor;
        return Acceptable;
    }

private:
    std::function<void()> cut_;
};

}  // namespace

void NamePageController::buildView(QWidget* view) {
    auto* form = new QFormLayout(view);
    form->setContentsMargins(20, 16, 20, 16);
    nameField_ = new QLineEdit(view);
    nameField_->setObjectName(QStringLiteral("nameField"));
    form->addRow(QStringLiteral("Name:"), nameField_);
    nameNote_ = new QLabel(view);
    nameNote_->setObjectName(QStringLiteral("nameNote"));
    nameNote_->setWordWrap(true);
    nameNote_->hide();
    form->addRow(QString(), nameNote_);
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
    // Beside its label, with room for two lines of its note: a note shown or gone moves no row of
    // the page, so nothing jumps from under the pointer.
    static_cast<QVBoxLayout*>(startShortcutPlace_->layout())->addWidget(startShortcutCell_, 0, Qt::AlignTop);
    startShortcutPlace_->setFixedHeight(startShortcutCell_->sizeHint().height() +
                                        2 * startShortcutCell_->noteLabel()->fontMetrics().lineSpacing() +
                                        startShortcutCell_->layout()->spacing());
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
    // The field holds more than a name may, so that what a paste brings is seen whole by the
    // validator, which cuts it (and says so) and keeps control characters out.
    nameField_->setMaxLength(std::numeric_limits<int>::max());
    auto nameCut = std::make_shared<bool>(false);
    nameField_->setValidator(new NameValidator(nameField_, [nameCut] { *nameCut = true; }));
    connect(nameField_, &QLineEdit::textEdited, this, [self, nameCut] {
        if (!self) return;
        self->nameNote_->setText(*nameCut ? QStringLiteral("A name holds at most %1 characters: the rest was left out.")
                                                .arg(nameLimit)
                                          : QString());
        self->nameNote_->setVisible(*nameCut);
        *nameCut = false;
        self->controlTextDidChange();
    });
    // Each rename (the field left between them) is undone by itself.
    new EditSessions(nameField_, [self] {
        if (self) self->controlTextDidChange();
    });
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
