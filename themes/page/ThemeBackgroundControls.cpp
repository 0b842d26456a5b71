/*
 * Two pickers and a colour button edit the selected display through the model, and a host widget
 * centres them and tells the highlighter where they are. Input goes from a widget to a setter of
 * the model, and refresh fills the widgets again from the selected display when the model signals
 * a change. Each refresh also renews shownColor_, the colour the dialog starts from.
 */
#include "themes/page/ThemeBackgroundControls.h"

#include "core/widgets/ButtonHelpers.h"
#include "model/break/Display.h"
#include "settings-ui/base/SettingsHighlighter.h"
#include "themes/page/ThemesPageModel.h"

#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

namespace lumivex {

ThemeBackgroundControls::ThemeBackgroundControls(ThemesPageModel* model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("backgroundControls"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);

    const QString usageHelp =
        tr("Use one selected theme, or rotate through the selected themes in name order or randomly on successive breaks.");
    auto* usageLabel = new QLabel(tr("Use Themes:"), this);
    usage_ = new QComboBox(this);
    usage_->setObjectName(QStringLiteral("usagePicker"));
    // Each entry carries its enum value as item data, and both the handler and refresh go by that
    // value, so the entries' order does not matter. The effect picker works the same way.
    usage_->addItem(tr("Single"), int(Break::Display::Usage::single));
    usage_->addItem(tr("In Order"), int(Break::Display::Usage::order));
    usage_->addItem(tr("Random"), int(Break::Display::Usage::random));
    usage_->setToolTip(usageHelp);
    usageLabel->setToolTip(usageHelp);
    usageLabel->setBuddy(usage_);
    // QComboBox sends activated for the user's choice only, not for setCurrentIndex, so refresh
    // can set the picker without writing back to the model.
    connect(usage_, &QComboBox::activated, this, [this](int index) {
        model_->setUsage(static_cast<Break::Display::Usage>(usage_->itemData(index).toInt()));
    });
    row->addWidget(usageLabel);
    row->addWidget(usage_);

    const QString colorHelp = tr("Choose the background color and opacity for the selected display.");
    auto* colorLabel = new QLabel(tr("Background:"), this);
    colorWell_ = new QToolButton(this);
    colorWell_->setObjectName(QStringLiteral("colorWell"));
    colorWell_->setFixedSize(44, 22);
    colorWell_->setAccessibleName(tr("Background"));
    colorWell_->setToolTip(colorHelp);
    colorLabel->setToolTip(colorHelp);
    connect(colorWell_, &QToolButton::clicked, this, [this] {
        // One dialog at a time: a click while it is open only raises it. WA_DeleteOnClose destroys
        // it on closing, which clears the QPointer, so the next click makes a new one. open()
        // returns at once; the choice arrives through colorSelected, which a cancelled dialog does
        // not send.
        if (dialog_) return dialog_->raise();
        dialog_ = new QColorDialog(shownColor_, this);
        dialog_->setOption(QColorDialog::ShowAlphaChannel);
        dialog_->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog_, &QColorDialog::colorSelected, this, &ThemeBackgroundControls::chooseColor);
        dialog_->open();
    });
    row->addWidget(colorLabel);
    row->addWidget(colorWell_);

    const QString effectHelp = tr("Use a fixed background color, a random hue, or a blurred view of the screen.");
    auto* effectLabel = new QLabel(tr("Effect:"), this);
    effect_ = new QComboBox(this);
    effect_->setObjectName(QStringLiteral("effectPicker"));
    effect_->addItem(tr("Fixed Color"), int(Break::Display::Effect::fixed));
    effect_->addItem(tr("Random Hue"), int(Break::Display::Effect::random));
    effect_->addItem(tr("Blurred"), int(Break::Display::Effect::blur));
    effect_->setToolTip(effectHelp);
    effectLabel->setToolTip(effectHelp);
    connect(effect_, &QComboBox::activated, this, [this](int index) {
        model_->setEffect(static_cast<Break::Display::Effect>(effect_->itemData(index).toInt()));
    });
    row->addWidget(effectLabel);
    row->addWidget(effect_);

    connect(model_, &ThemesPageModel::displaysChanged, this, &ThemeBackgroundControls::refresh);
    connect(model_, &ThemesPageModel::selectionChanged, this, &ThemeBackgroundControls::refresh);
    refresh();
}

void ThemeBackgroundControls::chooseColor(const QColor& color) { model_->setBackgroundColor(color); }

void ThemeBackgroundControls::refresh() {
    const auto display = model_->selectedDisplay();
    // findData turns the stored value into an index; a value without an entry gives -1, which
    // leaves the picker with nothing chosen.
    usage_->setCurrentIndex(usage_->findData(int(display->usage())));
    effect_->setCurrentIndex(effect_->findData(int(display->effect())));
    const ColorComponents& c = display->background();
    shownColor_ = QColor::fromHsvF(float(c.hue()), float(c.saturation()), float(c.brightness()), float(c.alpha()));
    colorWell_->setProperty("color", shownColor_);
    zarvo_setColorWellColor(colorWell_, shownColor_);
}

ThemeBackgroundHost::ThemeBackgroundHost(ThemesPageModel* model, std::shared_ptr<SettingsHighlighter> highlighter,
                                         QWidget* parent)
    : QWidget(parent), controls_(new ThemeBackgroundControls(model, this)), highlighter_(std::move(highlighter)) {
    setObjectName(QStringLiteral("backgroundHost"));
}

QSize ThemeBackgroundHost::sizeHint() const {
    const QSize fitting = controls_->sizeHint();
    // The extra 22 leave 11 pixels on each side at the hinted width: controls of 500 ask for 522.
    return {fitting.width() + 22, std::max(fitting.height(), 16)};
}

void ThemeBackgroundHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutControls();
}

// Showing lays out again, so the position and the highlight target are fresh even when no resize
// comes with it.
void ThemeBackgroundHost::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    layoutControls();
}

// The controls are in no layout, so their place is set here. With a hint of 500, a host 600 wide
// gives them 500 at x 50, and a host 400 wide gives them 400 at x 0. The highlighter may be null,
// and then only the geometry is set.
void ThemeBackgroundHost::layoutControls() {
    const int w = std::min(controls_->sizeHint().width(), std::max(width(), 0));
    controls_->setGeometry(std::max((width() - w) / 2, 0), 0, w, height());
    if (highlighter_) highlighter_->registerTargetInView(this, QList<QWidget*>{controls_}, highlightPath);
}

}  // namespace lumivex
