/*
 * Builds the option controls of a break's actions and keeps them in step with the action's model.
 * Data runs two ways: a handler writes a user's edit into the model and then calls
 * maintainControls(), while apply() writes the model into the controls. The second must not be
 * taken for the first, so the handlers listen to signals that only a user causes, or test
 * applying_ where a slider or check box reports both. The speech and shortcut rows also wait for
 * lists that may come later, and run apply() again when they are there.
 */
#include "settings-ui/actions/ActionOptionViews.h"

#include "actions/ActionsManager.h"
#include "actions/ScriptFiles.h"
#include "actions/ScriptsManager.h"
#include "actions/SpeechActionPerformer.h"
#include "core/widgets/ButtonHelpers.h"
#include "core/widgets/SymbolIcons.h"
#include "core/widgets/WindowHelpers.h"
#include "model/break/BreakScriptAction.h"
#include "model/break/BreakSpeechAction.h"
#include "model/break/FadeAction.h"
#include "model/break/FlashScreenAction.h"
#include "model/break/NotificationAction.h"
#include "model/break/ShortcutAction.h"
#include "model/break/SoundAction.h"
#include "model/break/SoundVolumeAction.h"
#include "platform/UserDefaults.h"
#include "settings-ui/actions/ActionVoices.h"
#include "settings-ui/actions/ActionsPageModel.h"
#include "settings-ui/actions/ActionsPageServices.h"
#include "settings-ui/actions/SoundPathsCache.h"
#include "settings-ui/controls/LocaleNumberField.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace lumivex {

namespace {

// The cast is unchecked: Kind must be the kind the action really holds, which each row class below
// knows for its own action. Handlers fetch the model anew at each call and keep no reference to
// it.
template <class Kind>
Kind& modelOf(const std::shared_ptr<BreakAction>& action) {
    return static_cast<Kind&>(*action->action());
}

// The layout installs itself on the owner. Its margins are zero because these rows sit inside
// other layouts, where the default margins would add up and push the controls out of line.
QHBoxLayout* rowLayout(QWidget* owner) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// The colour comes from a palette role, so it follows a change of theme. Wrapping lets a long text
// grow downwards and not widen the pane.
QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    return label;
}

// For changes that come from the model and not from the user, so the combo's signals are held
// back. An index of -1 is allowed and leaves no entry selected.
void setComboIndex(QComboBox* combo, int index) {
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(index);
}

// Setting a line edit's text moves the cursor to the end and drops the undo history, even if the
// text is the same. The test keeps a refresh during typing from disturbing the user.
void setText(QLineEdit* field, const QString& text) {
    if (field->text() != text) field->setText(text);
}

}  // namespace

// ---- Flash screen ----

FlashScreenOptions::FlashScreenOptions(ActionsPageModel* model, std::shared_ptr<BreakAction> action, QWidget* parent)
    : ActionOptions(model, std::move(action), parent) {
    // Two lines, so the row fits a pane of the width the window opens at.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* first = new QHBoxLayout;
    auto* second = new QHBoxLayout;
    column->addLayout(first);
    column->addLayout(second);
    // The pointer names the line being filled: it starts on the first and is turned to the second
    // before the effect is added.
    QHBoxLayout* layout = first;
    layout->addWidget(new QLabel(QStringLiteral("Duration:"), this));
    duration_ = new LocaleNumberField(0, this);
    duration_->setObjectName(QStringLiteral("milliseconds"));
    duration_->setAccessibleName(QStringLiteral("Duration"));
    duration_->setFixedWidth(70);
    duration_->setToolTip(QStringLiteral("Total duration of the fade in and out.\n\n") +
                          FieldBounds::flashMilliseconds.rangeText(QStringLiteral("milliseconds")));
    // The value is brought into the bounds before the cast to a whole number, so a huge entry
    // cannot overflow it. The cast drops a fraction: 250.9 within the bounds is kept as 250.
    connect(duration_, &LocaleNumberField::valueEdited, this, [this](double value) {
        modelOf<Break::FlashScreenAction>(action_).milliseconds = qint64(FieldBounds::flashMilliseconds.clamped(value));
        model_->maintainControls();
    });
    layout->addWidget(duration_);
    layout->addWidget(new QLabel(QStringLiteral("milliseconds"), this));
    layout->addWidget(new QLabel(QStringLiteral("Color:"), this));
    colorWell_ = new QPushButton(this);
    colorWell_->setObjectName(QStringLiteral("colorWell"));
    colorWell_->setAccessibleName(QStringLiteral("Color"));
    colorWell_->setFixedSize(44, 22);
    colorWell_->setToolTip(QStringLiteral("Choose the flash color and opacity."));
    connect(colorWell_, &QPushButton::clicked, this, [this] {
        const auto& c = modelOf<Break::FlashScreenAction>(action_).flash;
        // The dialog belongs to the window and not to this row, so it can outlast the row. The
        // connection's context object and this pointer both keep a late choice from reaching a
        // deleted row.
        QPointer<FlashScreenOptions> self = this;
        auto* dialog = new QColorDialog(QColor::fromHsvF(c.hue(), c.saturation(), c.brightness(), c.alpha()), window());
        dialog->setOption(QColorDialog::ShowAlphaChannel);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QColorDialog::colorSelected, this, [self](const QColor& color) {
            if (self) self->storeColor(color);
        });
        // Returns at once; the choice comes through colorSelected, which a cancelled dialog does
        // not emit, so cancelling leaves the stored colour as it was. The dialog deletes itself on
        // closing.
        dialog->open();
    });
    layout->addWidget(colorWell_);
    layout->addStretch(1);
    layout = second;
    layout->addWidget(new QLabel(QStringLiteral("Effect:"), this));
    effect_ = new QComboBox(this);
    effect_->setObjectName(QStringLiteral("effect"));
    // The position of an entry is its stored value: the handler casts the index to DisplayEffect
    // and apply() casts back. A new or moved entry needs the same change in the enumeration.
    effect_->addItems({QStringLiteral("Fixed Color"), QStringLiteral("Random Hue"), QStringLiteral("Blurred")});
    effect_->setToolTip(QStringLiteral("Flash a fixed color, a random hue, or a blurred view of the screen."));
    connect(effect_, &QComboBox::activated, this, [this](int index) {
        modelOf<Break::FlashScreenAction>(action_).effect = DisplayEffect(index);
        model_->maintainControls();
    });
    layout->addWidget(effect_);
    layout->addStretch(1);
}

// The colour is taken apart as hue, saturation and value because ColorComponents is built from
// these, in this order, with the opacity last.
void FlashScreenOptions::storeColor(const QColor& color) {
    if (!color.isValid()) return;
    float h = 0, s = 0, v = 0, a = 0;
    // For pure white this gives a hue of -1, a saturation of 0 and a value of 1; the hue is then
    // stored as 0 and the rest as it is.
    color.toHsv().getHsvF(&h, &s, &v, &a);
    // An achromatic colour has no hue (-1).
    modelOf<Break::FlashScreenAction>(action_).flash = ColorComponents(h < 0 ? 0.0 : double(h), s, v, a);
    model_->maintainControls();
}

void FlashScreenOptions::apply() {
    const auto& flash = modelOf<Break::FlashScreenAction>(action_);
    duration_->setValue(double(flash.milliseconds));
    const QColor color = QColor::fromHsvF(flash.flash.hue(), flash.flash.saturation(), flash.flash.brightness(), flash.flash.alpha());
    zarvo_setColorWellColor(colorWell_, color);
    // A blurred view of the screen takes no colour, so the well is disabled for it. The stored
    // colour is kept and is there again when another effect is chosen.
    colorWell_->setEnabled(flash.effect != DisplayEffect::blur);
    setComboIndex(effect_, int(flash.effect));
}

// ---- Sound volume ----

double SoundVolumeOptions::clampedNumber(double value, Bound bound) {
    // NaN compares false with both bounds and could slip through a plain clamp, so it is caught
    // first. Infinity goes the same way: even the positive one becomes the lowest value and not
    // the highest.
    return std::isfinite(value) ? bound.clamped(value) : double(bound.lowest);
}

SoundVolumeOptions::SoundVolumeOptions(ActionsPageModel* model, std::shared_ptr<BreakAction> action, QWidget* parent)
    : ActionOptions(model, std::move(action), parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The two pointers line and row are used again for the fade below, so what is added after that
    // point lands on the second line.
    auto* line = new QWidget(this);
    auto* row = rowLayout(line);
    row->addWidget(new QLabel(QStringLiteral("Volume:"), line));
    operation_ = new QComboBox(line);
    operation_->setObjectName(QStringLiteral("operation"));
    // Stored by position, as with the flash effect: entry 2, "Set to", must be the value of
    // Operation::set. apply() relies on the same order when it selects the entry.
    operation_->addItems({QStringLiteral("Increase by"), QStringLiteral("Decrease by"), QStringLiteral("Set to"),
                          QStringLiteral("Mute"), QStringLiteral("Restore Remembered Volume")});
    operation_->setToolTip(QStringLiteral("Choose how this action changes or restores the system sound volume."));
    connect(operation_, &QComboBox::activated, this, [this](int index) {
        modelOf<Break::SoundVolumeAction>(action_).operation = Break::SoundVolumeAction::Operation(index);
        model_->maintainControls();
    });
    row->addWidget(operation_);
    // The field and its percent sign share one box, so that apply() can hide or show both with one
    // call for operations that take no amount.
    amountBox_ = new QWidget(line);
    auto* amountRow = rowLayout(amountBox_);
    amount_ = new LocaleNumberField(6, amountBox_);
    amount_->setObjectName(QStringLiteral("amount"));
    amount_->setAccessibleName(QStringLiteral("Amount"));
    amount_->setFixedWidth(50);
    // The same bounds serve all three operations with an amount, whether it is a change or a
    // target. An entry that is no finite number is stored as the lowest bound.
    connect(amount_, &LocaleNumberField::valueEdited, this, [this](double value) {
        modelOf<Break::SoundVolumeAction>(action_).amount = clampedNumber(value, FieldBounds::outputVolumePercent);
        model_->maintainControls();
    });
    amountRow->addWidget(amount_);
    amountRow->addWidget(new QLabel(QStringLiteral("%"), amountBox_));
    row->addWidget(amountBox_);
    row->addStretch(1);
    column->addWidget(line);
    // The fade on a line of its own: with an amount beside the operation, one line is wider than
    // a pane of the width the window opens at.
    line = new QWidget(this);
    line->setObjectName(QStringLiteral("fadeLine"));
    // The layout goes on the new line widget, not on the row itself, whose layout is already the
    // column.
    row = rowLayout(line);
    row->addWidget(new QLabel(QStringLiteral("Fade:"), line));
    duration_ = new LocaleNumberField(6, line);
    duration_->setObjectName(QStringLiteral("duration"));
    duration_->setAccessibleName(QStringLiteral("Duration"));
    duration_->setFixedWidth(50);
    duration_->setToolTip(QStringLiteral("Fade duration in seconds; use zero to change the volume immediately.\n\n") +
                          FieldBounds::volumeFadeSeconds.rangeText(QStringLiteral("seconds")));
    connect(duration_, &LocaleNumberField::valueEdited, this, [this](double value) {
        modelOf<Break::SoundVolumeAction>(action_).duration = clampedNumber(value, FieldBounds::volumeFadeSeconds);
        model_->maintainControls();
    });
    row->addWidget(duration_);
    row->addWidget(new QLabel(QStringLiteral("seconds"), line));
    row->addStretch(1);
    column->addWidget(line);
    remember_ = new QCheckBox(QStringLiteral("Remember the old volume"), this);
    remember_->setObjectName(QStringLiteral("rememberVolume"));
    remember_->setToolTip(QStringLiteral("Keeps the first remembered level until restored or Lumivex quits."));
    connect(remember_, &QCheckBox::toggled, this, [this](bool on) {
        // toggled() is emitted for setChecked() too. Without this test, showing a stored value
        // would count as an edit and call maintainControls() from within apply().
        if (applying_) return;
        modelOf<Break::SoundVolumeAction>(action_).rememberVolume = on;
        model_->maintainControls();
    });
    column->addWidget(remember_);
    explanation_ = secondaryLabel(QString(), this);
    explanation_->setObjectName(QStringLiteral("explanation"));
    column->addWidget(explanation_);
}

// The flag is set for the whole refresh and cleared at its end; an early return added in between
// would leave the check box deaf to the user.
void SoundVolumeOptions::apply() {
    applying_ = true;
    using Operation = Break::SoundVolumeAction::Operation;
    const auto& volume = modelOf<Break::SoundVolumeAction>(action_);
    setComboIndex(operation_, int(volume.operation));
    // Mute and restore work without a number. The amount stays in the model while it is hidden, so
    // going back to one of these three operations shows the former number.
    const bool withAmount = volume.operation == Operation::increase || volume.operation == Operation::decrease ||
                            volume.operation == Operation::set;
    amountBox_->setVisible(withAmount);
    // One field has two meanings: for "Set to" the number is the level itself, otherwise the
    // distance to move. The text is therefore chosen anew at each refresh.
    amount_->setToolTip(volume.operation == Operation::set
                            ? QStringLiteral("Target volume from zero to 100 percent.")
                            : QStringLiteral("Change the volume by this many percentage points.\n\n") +
                                  FieldBounds::outputVolumePercent.rangeText(QStringLiteral("percentage points")));
    amount_->setValue(volume.amount);
    duration_->setValue(volume.duration);
    // Restoring uses a remembered level and does not take a new one, so the box is hidden. Its
    // stored value is not changed by that.
    remember_->setVisible(volume.operation != Operation::restore);
    remember_->setChecked(volume.rememberVolume);
    explanation_->setText(volume.operation == Operation::restore
                              ? QStringLiteral("Restores the volume and mute state remembered by another action in "
                                               "this break, on the same output device.")
                              : QStringLiteral("Changes the system sound volume. Remember it to restore with another "
                                               "Sound Volume action in this break."));
    applying_ = false;
}

// ---- Sound ----

SoundOptions::SoundOptions(ActionsPageModel* model, std::shared_ptr<BreakAction> action, QWidget* parent)
    : ActionOptions(model, std::move(action), parent) {
    auto* row = rowLayout(this);
    sound_ = new QComboBox(this);
    sound_->setObjectName(QStringLiteral("sound"));
    sound_->setAccessibleName(QStringLiteral("Sound"));
    sound_->setToolTip(QStringLiteral("Select the sound to play."));
    // activated() comes from the user alone, so selecting an entry in apply() does not land here.
    connect(sound_, &QComboBox::activated, this, [this](int index) {
        const QVariant data = sound_->itemData(index);
        // Titles and separators carry no data and choose nothing.
        if (!data.isValid()) return;
        const QVariantMap entry = data.toMap();
        SoundActionChoice choice{Break::SoundAction::Source(entry.value(QStringLiteral("source")).toInt()), std::nullopt};
        // A missing file name is kept apart from an empty one: apply() compares the optional
        // values, and an entry without a name matches only a choice without one.
        if (entry.contains(QStringLiteral("filename"))) choice.filename = entry.value(QStringLiteral("filename")).toString();
        model_->setSoundChoice(modelOf<Break::SoundAction>(action_), choice);
        // The combo already shows the picked entry. Reading the model back puts the selection on
        // the sound really stored, so the file command does not remain as if it were a sound.
        apply();
    });
    // A stored source the menu has no entry for (none, or a file still to be chosen) plays nothing:
    // it is shown as such and kept until the user picks a sound.
    sound_->setPlaceholderText(QStringLiteral("None"));
    // Long sound names shorten rather than widen the row.
    sound_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // With the size policy above, the width is worked out from 14 characters and an icon, whatever
    // the names in the list are.
    sound_->setMinimumContentsLength(14);
    row->addWidget(sound_, 1);
    row->addWidget(new QLabel(QStringLiteral("Volume:"), this));
    volume_ = new QSlider(Qt::Horizontal, this);
    volume_->setObjectName(QStringLiteral("volume"));
    // The slider counts whole percent, while the model keeps a fraction: 45 on the slider is
    // stored as 0.45. The range is set before the handler is connected, so a start value moved
    // into the range writes nothing.
    volume_->setRange(int(FieldBounds::soundPlaybackPercent.lowest), int(FieldBounds::soundPlaybackPercent.highest));
    volume_->setFixedWidth(100);
    volume_->setToolTip(QStringLiteral("Choose the volume to play the sound."));
    connect(volume_, &QSlider::valueChanged, this, [this](int value) {
        // The slider reports a value set by apply() as well. Without the test, the rounded
        // percentage would replace the stored volume merely because the row was shown.
        if (!applying_) model_->setSoundVolume(modelOf<Break::SoundAction>(action_), value / 100.0);
    });
    row->addWidget(volume_);
    loops_ = new QCheckBox(QStringLiteral("Repeat"), this);
    loops_->setObjectName(QStringLiteral("loops"));
    loops_->setToolTip(QStringLiteral("Continuously play the sound until another sound is played, or a Fadeout Sound action."));
    connect(loops_, &QCheckBox::toggled, this, [this](bool on) {
        if (applying_) return;
        modelOf<Break::SoundAction>(action_).loops = on;
        model_->maintainControls();
    });
    row->addWidget(loops_);
    fillMenu();
}

// Rebuilds the entries but selects nothing in particular, so a caller outside the constructor has
// to choose the entry afterwards, as apply() does.
void SoundOptions::fillMenu() {
    const QSignalBlocker blocker(sound_);
    sound_->clear();
    // Single entries can be disabled only through the item model behind the combo. If the cast
    // fails, titles stay enabled, but they still carry no data and so choose nothing.
    auto* items = qobject_cast<QStandardItemModel*>(sound_->model());
    for (const SoundMenuEntry& entry : SoundMenus::soundActionMenu(modelOf<Break::SoundAction>(action_), SoundPathsCache::shared())) {
        if (entry.kind == SoundMenuEntry::Kind::separator) {
            sound_->insertSeparator(sound_->count());
            continue;
        }
        // The same two keys are read by the handler in the constructor and by the search in
        // apply(); a renamed key has to change in all three places.
        QVariantMap data{{QStringLiteral("source"), int(entry.source)}};
        if (entry.filename) data.insert(QStringLiteral("filename"), *entry.filename);
        sound_->addItem(entry.folderSymbol ? zarvo_symbolImage(QStringLiteral("folder")) : QIcon(), entry.title,
                        entry.kind == SoundMenuEntry::Kind::title ? QVariant() : QVariant(data));
        if (entry.kind == SoundMenuEntry::Kind::title && items)
            items->item(sound_->count() - 1)->setEnabled(false);
    }
}

void SoundOptions::apply() {
    applying_ = true;
    const auto& sound = modelOf<Break::SoundAction>(action_);
    const int musicRows = sound.musicName && !sound.musicName->isEmpty() ? 1 : 0;
    // The music entry comes and goes with the music name, and entry 1 tells whether it is there:
    // the file command stands there without it. A name just set while the command is still at 1
    // gives true == true, and a name just removed gives false == false; both refill the menu. If
    // name and menu agree, the sides differ and the menu stays. The text must match the menu's own
    // title exactly.
    if ((sound_->itemText(1) == QStringLiteral("Choose Sound or Music File…")) == bool(musicRows)) fillMenu();
    const SoundActionChoice choice = ActionsPageModel::soundChoice(sound);
    // Stays -1 if nothing matches, which shows the placeholder and leaves the stored sound alone.
    int selected = -1;
    // "Choose Sound or Music File…" is a command, never the sound shown.
    const bool silent = choice.source == Break::SoundAction::Source::none ||
                        choice.source == Break::SoundAction::Source::chooseFile;
    // A silent choice skips the search altogether. Otherwise the loop runs to the end, so of
    // several matching entries the last is selected.
    for (int i = 0; i < sound_->count() && !silent; ++i) {
        const QVariantMap data = sound_->itemData(i).toMap();
        // An empty map marks a title or separator. It is tested first, since a missing source
        // would read as 0 and could pass for a real one.
        if (data.isEmpty() || Break::SoundAction::Source(data.value(QStringLiteral("source")).toInt()) != choice.source) continue;
        const std::optional<QString> filename = data.contains(QStringLiteral("filename"))
                                                    ? std::optional<QString>(data.value(QStringLiteral("filename")).toString())
                                                    : std::nullopt;
        if (filename == choice.filename) selected = i;
    }
    setComboIndex(sound_, selected);
    // Rounded and not cut: 0.29 * 100 is slightly below 29 in floating point, and a plain cast
    // would show 28.
    volume_->setValue(int(std::lround(sound.volume * 100)));
    loops_->setChecked(sound.loops);
    applying_ = false;
}

// ---- Notification ----

NotificationOptions::NotificationOptions(ActionsPageModel* model, std::shared_ptr<BreakAction> action, QWidget* parent)
    : ActionOptions(model, std::move(action), parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    // Makes one labelled line of the grid and hands back its edit field. The fixed label width
    // keeps the fields of all lines starting at the same place.
    const auto field = [this, grid](int row, const QString& label, const QString& name, const QString& help) {
        auto* title = new QLabel(label, this);
        title->setFixedWidth(60);
        title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setToolTip(help);
        grid->addWidget(title, row, 0);
        grid->addWidget(edit, row, 1);
        return edit;
    };
    title_ = field(0, QStringLiteral("Title:"), QStringLiteral("title"), QStringLiteral("Text to display at the top of the notification."));
    message_ = field(1, QStringLiteral("Message:"), QStringLiteral("message"),
                     QStringLiteral("Text to display at the bottom of the notification."));
    // textEdited() is emitted for typing but not for setText(), so these two handlers need no
    // guard against apply().
    connect(title_, &QLineEdit::textEdited, this, [this](const QString& text) {
        modelOf<Break::NotificationAction>(action_).title = text;
        model_->maintainControls();
    });
    connect(message_, &QLineEdit::textEdited, this, [this](const QString& text) {
        modelOf<Break::NotificationAction>(action_).message = text;
        model_->maintainControls();
    });
    auto* soundLabel = new QLabel(QStringLiteral("Sound:"), this);
    soundLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sound_ = new QComboBox(this);
    sound_->setObjectName(QStringLiteral("soundName"));
    sound_->setMaximumWidth(300);
    sound_->setToolTip(QStringLiteral("Select the sound to play with the notification."));
    // Filled once, when the row is made. An entry without a file name gets no data, which the
    // handler below stores as no sound.
    for (const SoundMenuEntry& entry : SoundMenus::notificationMenu(SoundPathsCache::shared())) {
        if (entry.kind == SoundMenuEntry::Kind::separator) sound_->insertSeparator(sound_->count());
        else sound_->addItem(entry.title, entry.filename ? QVariant(*entry.filename) : QVariant());
    }
    connect(sound_, &QComboBox::activated, this, [this](int index) {
        // Invalid data clears the optional name; this differs from storing an empty string, which
        // apply() would go on to look for in the menu.
        const QVariant data = sound_->itemData(index);
        modelOf<Break::NotificationAction>(action_).soundName =
            data.isValid() ? std::optional<QString>(data.toString()) : std::nullopt;
        model_->maintainControls();
    });
    grid->addWidget(soundLabel, 2, 0);
    grid->addWidget(sound_, 2, 1, Qt::AlignLeft);
}

void NotificationOptions::apply() {
    const auto& notification = modelOf<Break::NotificationAction>(action_);
    setText(title_, notification.title);
    setText(message_, notification.message);
    // Three cases: no stored name selects entry 0; a listed name selects its entry; a name that is
    // not in the menu gives -1, so the combo is blank and the stored name remains until the user
    // picks another.
    int selected = 0;
    if (notification.soundName) {
        selected = -1;
        // Starts at 1 because entry 0 stands for no sound. The first match is taken.
        for (int i = 1; i < sound_->count(); ++i) {
            const QVariant data = sound_->itemData(i);
            if (data.isValid() && data.toString() == *notification.soundName && !sound_->itemText(i).isEmpty()) {
                selected = i;
                break;
            }
        }
    }
    setComboIndex(sound_, selected);
}

// ---- Fade ----

FadeOptions::FadeOptions(ActionsPageModel* model, std::shared_ptr<BreakAction> action, QWidget* parent)
    : ActionOptions(model, std::move(action), parent) {
    auto* row = rowLayout(this);
    // Set on the row itself, so the labels and the field show it too: a widget without a tooltip
    // of its own leaves the event to its parent.
    setToolTip(QStringLiteral("Fade out any playing sound over this many seconds.\n\n") +
               FieldBounds::fadeOutSeconds.rangeText(QStringLiteral("seconds")));
    row->addWidget(new QLabel(QStringLiteral("Fade Out:"), this));
    duration_ = new LocaleNumberField(0, this);
    duration_->setObjectName(QStringLiteral("duration"));
    duration_->setAccessibleName(QStringLiteral("Duration"));
    duration_->setFixedWidth(40);
    connect(duration_, &LocaleNumberField::valueEdited, this, [this](double value) {
        // A negative or huge fade never reaches the performer.
        modelOf<Break::FadeAction>(action_).duration = qint64(FieldBounds::fadeOutSeconds.clamped(value));
        model_->maintainControls();
    });
    row->addWidget(duration_);
    row->addWidget(new QLabel(QStringLiteral("seconds"), this));
    row->addStretch(1);
}

// The model keeps whole seconds, which the field takes as a double without loss for values in
// range.
void FadeOptions::apply() { duration_->setValue(double(modelOf<Break::FadeAction>(action_).duration)); }

// ---- Script ----

ScriptOptions::ScriptOptions(ActionsPageModel* model, std::shared_ptr<BreakAction> action, QWidget* parent)
    : ActionOptions(model, std::move(action), parent) {
    auto* row = rowLayout(this);
    notInstalled_ = secondaryLabel(QStringLiteral("This script isn’t installed."), this);
    notInstalled_->setObjectName(QStringLiteral("notInstalled"));
    row->addWidget(notInstalled_);
    row->addStretch(1);
    getOrOpen_ = new QPushButton(this);
    getOrOpen_->setObjectName(QStringLiteral("getOrOpen"));
    // One button serves both states; apply() names it by whether the script is installed, and the
    // model gets the same call in either case.
    connect(getOrOpen_, &QPushButton::clicked, this, [this] { model_->openScript(action_); });
    row->addWidget(getOrOpen_);
    info_ = new QToolButton(this);
    info_->setObjectName(QStringLiteral("scriptInfo"));
    info_->setAutoRaise(true);
    info_->setIcon(zarvo_symbolImage(QStringLiteral("info.circle")));
    info_->setAccessibleName(QStringLiteral("Show Script Info"));
    info_->setToolTip(QStringLiteral("Show this script’s description and setup instructions."));
    connect(info_, &QToolButton::clicked, this, [this] {
        // Without a host there is no browser to show, and the click does nothing.
        if (ActionsPageHost* host = model_->host())
            host->presentScriptBrowser(std::static_pointer_cast<BreakScriptAction>(action_)->scriptFilename());
    });
    row->addWidget(info_);
}

// Works out anew whether the script is installed, so it has to run again after a download for the
// button to change from getting to opening.
void ScriptOptions::apply() {
    const QString filename = std::static_pointer_cast<BreakScriptAction>(action_)->scriptFilename();
    const auto& services = model_->services();
    const auto& scripts = services ? services->scripts : nullptr;
    // Missing services count as not installed, which ends below in a disabled button and not in a
    // call through a null pointer.
    const bool installed = scripts && scripts->isInstalled(filename);
    notInstalled_->setVisible(!installed);
    if (installed) {
        const auto path = scripts->scriptPathForFilename(filename);
        // An editor is asked for only if the path is known, is no app bundle and the service is
        // set. Otherwise the name is empty and the script's own is used: my.tool.sh gives "Open
        // my.tool", as only the last suffix is cut.
        const QString editor = path && QFileInfo(*path).suffix() != QLatin1String("app") && services->editorName
                                   ? services->editorName(*path)
                                   : QString();
        getOrOpen_->setText(editor.isEmpty() ? QStringLiteral("Open ") + QFileInfo(filename).completeBaseName()
                                             : QStringLiteral("Open with ") + editor);
        getOrOpen_->setToolTip(QStringLiteral("Edit the script in its default editor."));
        // The button may still be disabled from the time before the script was installed.
        getOrOpen_->setEnabled(true);
    } else {
        const bool downloading = scripts && scripts->isDownloading(filename);
        getOrOpen_->setText(downloading ? QStringLiteral("Getting…") : QStringLiteral("Get"));
        getOrOpen_->setToolTip(QStringLiteral("Download and install this script."));
        getOrOpen_->setEnabled(scripts && scripts->canDownload(filename));
    }
}

// ---- Speech ----

SpeechOptions::SpeechOptions(ActionsPageModel* model, std::shared_ptr<BreakAction> action, QWidget* parent)
    : ActionOptions(model, std::move(action), parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    message_ = new QLineEdit(this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setAccessibleName(QStringLiteral("Message"));
    message_->setToolTip(QStringLiteral("Text to speak."));
    connect(message_, &QLineEdit::textEdited, this, [this](const QString& text) {
        std::static_pointer_cast<BreakSpeechAction>(action_)->setMessage(text);
        model_->maintainControls();
    });
    column->addWidget(message_);
    auto* line = new QWidget(this);
    auto* row = rowLayout(line);
    row->addWidget(new QLabel(QStringLiteral("Voice:"), line));
    voice_ = new QToolButton(line);
    voice_->setObjectName(QStringLiteral("voice"));
    voice_->setPopupMode(QToolButton::InstantPopup);
    voice_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    voice_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    voice_->setToolTip(QStringLiteral("Select the voice to use."));
    // One menu object lasts as long as the button. fillMenu() empties and refills it, so the
    // connection to aboutToShow made here stays good.
    voice_->setMenu(new QMenu(voice_));
    // Changes that came while the menu was open, or a screen that came or went since it was laid out.
    connect(voice_->menu(), &QMenu::aboutToShow, this, [this] {
        if (menuStale_ || menuRows() != entriesRows_) fillMenu();
    });
    row->addWidget(voice_, 1);
    attributesButton_ = new QPushButton(QStringLiteral("Attributes"), line);
    attributesButton_->setObjectName(QStringLiteral("attributesButton"));
    attributesButton_->setToolTip(QStringLiteral("Click to tweak the voice attributes."));
    connect(attributesButton_, &QPushButton::clicked, this, &SpeechOptions::showAttributes);
    row->addWidget(attributesButton_);
    column->addWidget(line);
}

// Reads the voices and shows them. It runs on the first apply(), when the background listing ends
// and when the user switches between the preferred and all voices.
void SpeechOptions::loadVoices() {
    const auto& services = model_->services();
    const bool all = services && services->defaults && services->defaults->boolForKey(includeAllVoicesKey);
    voices_ = services && services->voices ? services->voices(all) : QList<QVariantMap>();
    // Set before the apply() at the end, which would otherwise call back into this method without
    // end.
    loaded_ = true;
    // The speech engine lists its voices in the background: the row shows the action's own voice
    // meanwhile and is listed again once they are there.
    listing_ = services && services->voicesListed && !services->voicesListed();
    if (listing_)
        services->whenVoicesListed([self = QPointer<SpeechOptions>(this)] {
            // Several loads during one listing leave several callbacks. The first to find the list
            // complete clears listing_, and the others then do nothing. The guarded pointer covers
            // a row deleted in the meantime.
            if (self && self->listing_) self->loadVoices();
        });
    // Makes fillMenu() group the voices again, even if neither the number of rows nor the
    // preference has changed.
    entriesStale_ = true;
    auto& speech = static_cast<BreakSpeechAction&>(*action_);
    // The listing itself never replaces a voice the user chose (see applyListing).
    if (ActionVoices::applyListing(speech, voices_, model_->wasAddedHere(action_->identifier())))
        model_->maintainControls();
    apply();
}

int SpeechOptions::menuRows() const {
    // Menus break into columns by the height of a screen Qt picks itself (the pointer's, or the
    // first), not always the one they open on: counting on the lowest screen fits them on all.
    int height = 0;
    // Takes the lowest usable height: screens of 1080 and 768 give 768. A height of zero is passed
    // over, since it would win the comparison and leave no room.
    for (const QScreen* screen : QGuiApplication::screens()) {
        const int available = screen->availableGeometry().height();
        if (available > 0 && (height == 0 || available < height)) height = available;
    }
    if (height == 0) return 30;
    // A menu of the voice menu's style and font, measured with two entries.
    QMenu probe(voice_);
    QAction* first = probe.addAction(QStringLiteral("Voice"));
    first->setCheckable(true);
    probe.addAction(QStringLiteral("Voice"))->setCheckable(true);
    const int row = probe.actionGeometry(first).height();
    if (row <= 0) return 30;
    // What the menu needs beyond its rows: the height for two entries less two rows, plus the
    // desktop frame at top and bottom.
    const int frame = probe.sizeHint().height() - 2 * row + 2 * probe.style()->pixelMetric(QStyle::PM_MenuDesktopFrameWidth, nullptr, &probe);
    // With a height of 768, rows of 24, a two-entry menu of 56 and no desktop frame, the rest is 8
    // and (768 - 8) / 24 gives 31. The lower limit keeps a few entries even on a tiny screen.
    return std::max(3, (height - frame) / row);
}

void SpeechOptions::addEntries(QMenu* menu, const QList<VoiceMenuEntry>& entries) {
    // Read at each call and so also when a submenu is opened: its check mark shows the voice
    // chosen at that moment, not the one from when the outer menu was filled.
    const QString chosen = static_cast<BreakSpeechAction&>(*action_).voiceName();
    for (const VoiceMenuEntry& entry : entries) {
        switch (entry.kind) {
        case VoiceMenuEntry::Kind::separator: menu->addSeparator(); break;
        case VoiceMenuEntry::Kind::heading: menu->addAction(entry.title)->setEnabled(false); break;
        case VoiceMenuEntry::Kind::voice: {
            QAction* item = menu->addAction(entry.title);
            item->setCheckable(true);
            item->setChecked(entry.voice.name == chosen);
            // Copied into the handler, because the entry belongs to a list that may be replaced
            // while the menu item still exists.
            const QVariantMap attributes = entry.voice.attributes;
            connect(item, &QAction::triggered, this, [this, attributes] {
                // The model is told only if choose() reports true.
                if (ActionVoices::choose(static_cast<BreakSpeechAction&>(*action_), attributes)) model_->maintainControls();
            });
            break;
        }
        case VoiceMenuEntry::Kind::submenu: {
            // Filled when first opened: the whole list holds thousands of voices.
            QMenu* submenu = menu->addMenu(entry.title);
            const QList<VoiceMenuEntry> children = entry.entries;
            connect(submenu, &QMenu::aboutToShow, this, [this, submenu, children] {
                // aboutToShow comes at every opening; the test keeps the entries from being added
                // a second time. They come from a copy held by the handler, and deeper submenus
                // are filled in the same way.
                if (submenu->isEmpty()) addEntries(submenu, children);
            });
            break;
        }
        }
    }
}

void SpeechOptions::fillMenu() {
    QMenu* menu = voice_->menu();
    // Not under the pointer of someone choosing: a finished preview refreshes the row too.
    menuStale_ = menu->isVisible();
    // Leaves the open menu as it is. The flag stays set, and the next opening fills the menu
    // again.
    if (menuStale_) return;
    // Removes the actions but not the submenus, which are child widgets of their own and would
    // pile up with each refill.
    menu->clear();
    // Later: a choice made in a submenu is still being delivered when the menu is filled again.
    for (QMenu* submenu : menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) submenu->deleteLater();
    const auto& services = model_->services();
    const bool all = services && services->defaults && services->defaults->boolForKey(includeAllVoicesKey);
    const int rows = menuRows();
    // apply() fills the menu at every refresh, so the grouped entries are kept. They are made
    // again after a new listing, for another number of rows or for a changed preference; the check
    // marks come from addEntries() and are fresh in any case.
    if (entriesStale_ || rows != entriesRows_ || all != entriesIncludeAll_) {
        entries_ = ActionVoices::menuEntries(ActionVoices::group(voices_), all, rows);
        entriesRows_ = rows;
        entriesIncludeAll_ = all;
        entriesStale_ = false;
    }
    addEntries(menu, entries_);
    menu->addSeparator();
    QAction* more = menu->addAction(all ? QStringLiteral("Show Preferred") : QStringLiteral("Show More"));
    more->setToolTip(QStringLiteral("Preferred voices speak the desktop's language."));
    connect(more, &QAction::triggered, this, [this, all] {
        // Stores the opposite of what this menu was built with. The voices are then loaded again
        // and not just regrouped, since the service is asked for a different list.
        if (const auto& s = model_->services(); s && s->defaults) s->defaults->setBool(!all, includeAllVoicesKey);
        loadVoices();
    });
}

void SpeechOptions::showAttributes() {
    // Built at the first use and kept afterwards. The sliders and the Reset button exist only from
    // then on, which is why apply() tests for the popup before it touches them.
    if (!attributes_) {
        attributes_ = new QFrame(this, Qt::Popup);
        attributes_->setObjectName(QStringLiteral("speechAttributes"));
        attributes_->setFixedWidth(260);
        auto* grid = new QGridLayout(attributes_);
        struct Row {
            const char* label;
            Bound range;
            int scale;
            const char* help;
        };
        // The order of these lines is a contract: the line number picks the setter in the handler,
        // and apply() lists its values in the same order. A new line needs its place in both. The
        // scale turns whole slider steps into the stored number.
        const Row rows[] = {{"Rate:", FieldBounds::speechRate, 1, "Choose how quickly the voice speaks."},
                            {"Pitch:", FieldBounds::speechPitch, 1, "Choose the pitch of the voice."},
                            {"Inflection:", FieldBounds::speechInflection, 1,
                             "Choose how much the pitch varies while speaking."},
                            {"Volume:", FieldBounds::speechVolumePercent, 100, "Choose the volume of the spoken text."}};
        int r = 0;
        for (const Row& row : rows) {
            auto* label = new QLabel(QLatin1String(row.label), attributes_);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            auto* slider = new QSlider(Qt::Horizontal, attributes_);
            // "Rate:" loses its colon and becomes "rate".
            slider->setObjectName(QString::fromLatin1(row.label).chopped(1).toLower());
            slider->setRange(int(row.range.lowest), int(row.range.highest));
            slider->setToolTip(QLatin1String(row.help));
            const int index = r;
            const int scale = row.scale;
            connect(slider, &QSlider::valueChanged, this, [this, index, scale](int value) {
                if (applying_) return;
                auto& speech = static_cast<BreakSpeechAction&>(*action_);
                // The volume has a scale of 100, so 80 on the slider is stored as 0.8; the others
                // are stored as they stand.
                const double v = double(value) / scale;
                if (index == 0) speech.setRate(v);
                else if (index == 1) speech.setPitch(v);
                else if (index == 2) speech.setInflection(v);
                else speech.setVolume(v);
                model_->maintainControls();
            });
            sliders_ << slider;
            grid->addWidget(label, r, 0);
            grid->addWidget(slider, r, 1);
            ++r;
        }
        reset_ = new QPushButton(QStringLiteral("Reset"), attributes_);
        reset_->setObjectName(QStringLiteral("reset"));
        reset_->setToolTip(QStringLiteral("Restore the selected voice’s default attributes."));
        connect(reset_, &QPushButton::clicked, this, [this] {
            if (model_->host()) SpeechActionPerformer::resetDefaultsForAction(static_cast<BreakSpeechAction&>(*action_));
            model_->maintainControls();
        });
        grid->addWidget(reset_, r, 0, 1, 2, Qt::AlignRight);
    }
    // Now that the popup exists, this puts its sliders on the action's values before it is shown.
    apply();
    // The size has to be settled before the move, which needs it to keep the popup on the screen.
    attributes_->adjustSize();
    zarvo_moveOnScreen(attributes_, attributesButton_->mapToGlobal(QPoint(0, attributesButton_->height())), attributesButton_);
    attributes_->show();
}

void SpeechOptions::apply() {
    // The first refresh loads the voices, and loading ends with a refresh of its own, so nothing
    // is left to do here.
    if (!loaded_) return loadVoices();
    applying_ = true;
    auto& speech = static_cast<BreakSpeechAction&>(*action_);
    setText(message_, speech.message());
    const bool listed = ActionVoices::isListed(speech.voiceName(), voices_);
    // Until the engine has listed its voices, a row added here has no voice of the user's yet: the
    // model's stand-in name may be no voice of this computer at all.
    const bool unchosen = speech.voiceName().isEmpty() || (!listed && model_->wasAddedHere(action_->identifier()));
    // An action with no voice speaks in the desktop's default one.
    if ((listing_ && unchosen) || speech.voiceName().isEmpty()) voice_->setText(QStringLiteral("Default"));
    else voice_->setText(listed || !loaded_ || listing_ ? speech.voiceName() : speech.voiceName() + QStringLiteral(" (unavailable)"));
    // Comes after the button's text on purpose or not at all: if the menu is open it is left
    // alone, but the text above is already right.
    fillMenu();
    if (attributes_) {
        // A rate or pitch of 0 is the voice's own, which the performer speaks at its defaults: the
        // sliders stand there, and the stored 0 stays until one is moved.
        const double rate = speech.rate() == 0 ? SpeechActionPerformer::defaultRate : speech.rate();
        const double pitch = speech.pitch() == 0 ? SpeechActionPerformer::defaultPitch : speech.pitch();
        // In the order of the popup's lines, with the volume brought back to percent.
        const double values[] = {rate, pitch, speech.inflection(), speech.volume() * 100};
        // A slider moves a value outside its range to the nearest end and holds whole numbers
        // only. As applying_ is set, neither change is written back, and the stored value stays
        // exact until the user moves the slider.
        for (int i = 0; i < sliders_.size(); ++i) sliders_[i]->setValue(int(std::lround(values[i])));
        // A stored 0 has become the default by now and counts as such. The volume is not compared,
        // so the button does not depend on it.
        const bool atDefaults = rate == SpeechActionPerformer::defaultRate && pitch == SpeechActionPerformer::defaultPitch &&
                                speech.inflection() == SpeechActionPerformer::defaultInflection;
        reset_->setEnabled(model_->host() && !atDefaults);
    }
    applying_ = false;
}

// ---- Shortcut ----

ShortcutOptions::ShortcutOptions(ActionsPageModel* model, std::shared_ptr<BreakAction> action, QWidget* parent)
    : ActionOptions(model, std::move(action), parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* line = new QWidget(this);
    auto* row = rowLayout(line);
    row->addWidget(new QLabel(QStringLiteral("Shortcut:"), line));
    picker_ = new QComboBox(line);
    picker_->setObjectName(QStringLiteral("shortcutPicker"));
    picker_->setToolTip(QStringLiteral("Select a shortcut to run at this action's chosen time."));
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        auto& shortcut = modelOf<Break::ShortcutAction>(action_);
        // The first entry carries an empty id, so picking it clears both the id and the name. The
        // id is what finds the command later; the name is kept to show it by when the list does
        // not have it.
        const QString id = picker_->itemData(index).toString();
        shortcut.shortcutIdentifier = id;
        shortcut.shortcutName.clear();
        for (const ShortcutChoice& choice : choices_)
            if (choice.id == id) {
                shortcut.shortcutName = choice.name;
                break;
            }
        model_->maintainControls();
    });
    row->addWidget(picker_, 1);
    refresh_ = new QToolButton(line);
    refresh_->setObjectName(QStringLiteral("refresh"));
    refresh_->setIcon(zarvo_symbolImage(QStringLiteral("arrow.clockwise")));
    refresh_->setAccessibleName(QStringLiteral("Refresh"));
    refresh_->setToolTip(QStringLiteral("Refresh the list of shortcuts."));
    connect(refresh_, &QToolButton::clicked, this, &ShortcutOptions::list);
    row->addWidget(refresh_);
    open_ = new QPushButton(QStringLiteral("Open"), line);
    open_->setObjectName(QStringLiteral("open"));
    open_->setToolTip(QStringLiteral("Open this shortcut in the Shortcuts editor."));
    connect(open_, &QPushButton::clicked, this, [this] {
        const auto& services = model_->services();
        const auto& shortcut = modelOf<Break::ShortcutAction>(action_);
        // The folder and the way to open a file come as functions that may be unset; without
        // either, the click does nothing.
        if (!services || !services->shortcutsFolder || !services->openForEditing) return;
        const auto folder = services->shortcutsFolder();
        if (!folder) return;
        // The command's own file, found inside the folder, opened for editing and never run.
        if (const auto path = ScriptFiles::resolveInside(*folder, shortcut.shortcutIdentifier)) services->openForEditing(*path);
    });
    row->addWidget(open_);
    column->addWidget(line);
    input_ = new QLineEdit(this);
    input_->setObjectName(QStringLiteral("input"));
    input_->setPlaceholderText(QStringLiteral("Optional text input"));
    input_->setToolTip(QStringLiteral("Text to pass to the shortcut as Shortcut Input. Leave empty to run without input."));
    connect(input_, &QLineEdit::textEdited, this, [this](const QString& text) {
        modelOf<Break::ShortcutAction>(action_).input = text;
        model_->maintainControls();
    });
    column->addWidget(input_);
    status_ = secondaryLabel(QString(), this);
    status_->setObjectName(QStringLiteral("status"));
    column->addWidget(status_);
    column->addWidget(secondaryLabel(
        QStringLiteral("Shortcuts that ask for input may display their own interface during the break."), this));
    result_ = secondaryLabel(QString(), this);
    result_->setObjectName(QStringLiteral("previewResult"));
    column->addWidget(result_);
    // Has to come last: it calls apply(), which uses the controls made above.
    list();
}

void ShortcutOptions::list() {
    // One request at a time: a second click while the list is on its way is dropped. Without a
    // source the method returns before the flag is set, so the row is not left loading for ever.
    if (loading_) return;
    const auto& services = model_->services();
    if (!services || !services->shortcuts) return;
    loading_ = true;
    // Shows the loading state before the request goes out, and disables the refresh button with
    // it.
    apply();
    QPointer<ShortcutOptions> self = this;
    services->shortcuts->list([self](std::variant<QList<ShortcutChoice>, ActionError> result) {
        // The answer may come after the row is gone.
        if (!self) return;
        self->loading_ = false;
        if (const auto* error = std::get_if<ActionError>(&result)) {
            // A failed listing keeps the choices of the last good one, so the picker still offers
            // them beside the message.
            self->error_ = error->description;
        } else {
            self->choices_ = std::get<QList<ShortcutChoice>>(result);
            // An empty list is no failure but is told in the same place. A list with entries
            // clears the message of an earlier attempt.
            self->error_ = self->choices_.isEmpty() ? std::optional<QString>(emptyListText) : std::nullopt;
            auto& shortcut = modelOf<Break::ShortcutAction>(self->action_);
            // Matched by id, since the name is what may have changed. The model is told only if
            // the name differs, so an ordinary refresh saves nothing.
            for (const ShortcutChoice& choice : self->choices_)
                if (choice.id == shortcut.shortcutIdentifier && choice.name != shortcut.shortcutName) {
                    // Renamed since it was chosen: remembered under its new name.
                    shortcut.shortcutName = choice.name;
                    self->model_->maintainControls();
                }
        }
        self->apply();
    });
}

void ShortcutOptions::fillPicker() {
    const QSignalBlocker blocker(picker_);
    const auto& shortcut = modelOf<Break::ShortcutAction>(action_);
    picker_->clear();
    picker_->addItem(QStringLiteral("Choose a Shortcut"), QString());
    bool listed = false;
    for (const ShortcutChoice& choice : choices_) listed = listed || choice.id == shortcut.shortcutIdentifier;
    // A stored command that is not in the list, or not yet while it loads, gets an entry of its
    // own. Without it the picker would fall back to "Choose a Shortcut" and hide what is stored.
    if (!shortcut.shortcutIdentifier.isEmpty() && !listed)
        picker_->addItem(shortcut.shortcutName.isEmpty() ? QStringLiteral("Unavailable Shortcut")
                                                          : shortcut.shortcutName + QStringLiteral(" (unavailable)"),
                         shortcut.shortcutIdentifier);
    for (const ShortcutChoice& choice : choices_) picker_->addItem(choice.name, choice.id);
    // findData() gives -1 for an id it does not find, which becomes entry 0. An empty id finds the
    // empty data of that same entry.
    picker_->setCurrentIndex(std::max(0, picker_->findData(shortcut.shortcutIdentifier)));
    // Only a listed command can be opened; the entry made for an unavailable one cannot.
    open_->setEnabled(listed);
}

void ShortcutOptions::apply() {
    const auto& shortcut = modelOf<Break::ShortcutAction>(action_);
    fillPicker();
    refresh_->setEnabled(!loading_);
    setText(input_, shortcut.input);
    // An error goes before the loading text, so a message from the last attempt stays in view
    // until the new answer replaces or clears it.
    status_->setText(error_ ? *error_ : loading_ ? QStringLiteral("Loading shortcuts…") : QString());
    status_->setVisible(!status_->text().isEmpty());
    // Results are kept by action; an action never previewed gives an empty text, and its label is
    // hidden so that it takes no space.
    const QString result = model_->shortcutPreviewResults().value(action_->identifier());
    result_->setText(result);
    result_->setVisible(!result.isEmpty());
}

}  // namespace lumivex
