/*
 * Builds a scrolling form for one break's control settings and keeps it in step with the page
 * model. The constructor makes each widget once. A user's edit goes through a callback into the
 * model, and the model's change signals run apply(), which writes the stored values back into
 * widgets it finds by object name. The applying_ flag and blocked signals keep that write-back
 * from being taken for an edit. Rows are also filed under settings paths, and registerTargets()
 * hands those to the highlighter after each apply().
 */
#include "settings-ui/controls/ControlsView.h"

#include "core/widgets/SymbolIcons.h"
#include "model/break/Controls.h"
#include "model/break/FieldBounds.h"
#include "settings-ui/base/FlowLayout.h"
#include "settings-ui/base/FormRowsLayout.h"
#include "settings-ui/base/SettingsHighlighter.h"
#include "settings-ui/controls/ControlsPageModel.h"
#include "settings-ui/controls/LocaleNumberField.h"
#include "settings-ui/interval/IntervalPickerField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumivex {

namespace {

using Controls = Break::Controls;

// These paths are the keys of anchors_. One path may serve several rows, and addRow() treats
// presentationPath differently from the rest.
const QString presentationPath = QStringLiteral("break.selected.displays.presentation");
const QString postponeSkipPath = QStringLiteral("break.selected.controls.postponeSkip");
const QString panelVisibilityPath = QStringLiteral("break.selected.controls.panelVisibility");
const QString endingPath = QStringLiteral("break.selected.controls.ending");
const QString guardrailsPath = QStringLiteral("break.selected.controls.guardrails");

// Controls side by side that go on over further lines when the pane is narrow.
QWidget* row(QWidget* parent, const QList<QWidget*>& widgets) {
    // The widgets arrive with content_ or another box as parent. setParent() moves them into this
    // box, which then owns them, so that hiding or anchoring the box takes the whole line along.
    auto* box = new QWidget(parent);
    auto* layout = new FlowLayout(box);
    for (QWidget* widget : widgets) {
        widget->setParent(box);
        layout->addWidget(widget);
    }
    return box;
}

// Controls that read as one phrase ("[5] minutes") and so stay on one line.
QWidget* phrase(QWidget* parent, const QList<QWidget*>& widgets) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (QWidget* widget : widgets) {
        widget->setParent(box);
        layout->addWidget(widget);
    }
    // Holds the box at its size hint, so that a wider row does not pull the number away from its
    // words and a narrow one does not squeeze them.
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

void setChecked(QCheckBox* box, bool value) {
    // setChecked() emits toggled when the state changes, and toggled leads to a store callback.
    // The blocker holds until the function returns, so a value that came from the model is not
    // sent back to it.
    const QSignalBlocker blocker(box);
    box->setChecked(value);
}

}  // namespace

// Creates the rows from top to bottom. The row numbers in the comments below start at 1 and count
// the dividers, which are rows 3 and 5, and the More Options button, which is row 6. Nothing here
// reads the break's values; apply() fills them in at the end.
ControlsView::ControlsView(ControlsPageModel* model, std::shared_ptr<SettingsHighlighter> highlighter, QWidget* parent)
    : QScrollArea(parent), model_(model), highlighter_(std::move(highlighter)) {
    setObjectName(QStringLiteral("controlsView"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // content_ has no parent until setWidget() takes it over, and form_ none until addLayout()
    // does. The layout is in place before setWidget(), as QScrollArea expects, and the stretch
    // below the form keeps the rows at the top of a tall pane.
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("controlsContent"));
    auto* outer = new QVBoxLayout(content_);
    outer->setContentsMargins(pagePadding, pagePadding, pagePadding, pagePadding);
    form_ = new FormRowsLayout(nullptr, 8, 10);
    outer->addLayout(form_);
    outer->addStretch(1);
    setWidget(content_);

    // Rows 1 and 2: the fades, only for a break that covers the screens.
    auto* fadeIn = numberField(QStringLiteral("beginningSeconds"), FieldBounds::fadeSeconds,
                               QStringLiteral("Take this long for the break to start."), QStringLiteral("seconds"),
                               [this](qint64 v) { model_->edit([v](Controls& c) { c.setBeginningSeconds(v); }); });
    // The fade rows stay visible without More Options. apply() disables their fields when no
    // display has a theme, but keeps showing the stored seconds.
    addRow(QStringLiteral("Fade in over:"), fieldWithSuffix(fadeIn, QStringLiteral("seconds")), false, {presentationPath});
    auto* fadeOut = numberField(QStringLiteral("endingSeconds"), FieldBounds::fadeSeconds,
                                QStringLiteral("Take this long for the break to finish."), QStringLiteral("seconds"),
                                [this](qint64 v) { model_->edit([v](Controls& c) { c.setEndingSeconds(v); }); });
    addRow(QStringLiteral("Fade out over:"), fieldWithSuffix(fadeOut, QStringLiteral("seconds")), false, {presentationPath});

    const auto divider = [this](const QString& name) {
        auto* line = new QFrame(content_);
        line->setObjectName(name);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        // A horizontal QFrame line is drawn in the middle of the frame's height, so the 21 pixels
        // are mostly the space above and below it.
        line->setMinimumHeight(21);
        form_->addSpanningRow(line);
    };
    divider(QStringLiteral("divider1"));

    // Row 4: the postpone and skip buttons.
    auto* buttons = new QWidget(content_);
    // The three button lines form one form row, so they share the title "Break controls:" and are
    // highlighted together as one widget.
    auto* column = new QVBoxLayout(buttons);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const QString postponeHelp = QStringLiteral(
        "Optionally show a button to postpone the break; a global shortcut can be set in the Shortcuts Options.");
    const QString minutesHelp = QStringLiteral("How many minutes to postpone the break when this button is clicked.");
    // The three button switches use setButtonShown() instead of a plain edit(), because a button
    // has an effect beyond its own flag: when the last of the three is turned off, the counters
    // are turned off too.
    auto* show1 = checkBox(QStringLiteral("showPostpone1"), QStringLiteral("Show button to postpone"), postponeHelp,
                           [this](bool v) { model_->setButtonShown(ControlsPageModel::Button::postpone1, v); });
    auto* minutes1 = numberField(QStringLiteral("postponeMinutes1"), FieldBounds::postponeMinutes, minutesHelp,
                                 QStringLiteral("minutes"),
                                 [this](qint64 v) { model_->edit([v](Controls& c) { c.setPostponeMinutes1(v); }); });
    column->addWidget(row(buttons, {show1, fieldWithSuffix(minutes1, QStringLiteral("minutes"))}));
    auto* show2 = checkBox(QStringLiteral("showPostpone2"), QStringLiteral("Show button to postpone"), postponeHelp,
                           [this](bool v) { model_->setButtonShown(ControlsPageModel::Button::postpone2, v); });
    auto* minutes2 = numberField(QStringLiteral("postponeMinutes2"), FieldBounds::postponeMinutes, minutesHelp,
                                 QStringLiteral("minutes"),
                                 [this](qint64 v) { model_->edit([v](Controls& c) { c.setPostponeMinutes2(v); }); });
    column->addWidget(row(buttons, {show2, fieldWithSuffix(minutes2, QStringLiteral("minutes"))}));
    column->addWidget(checkBox(
        QStringLiteral("showSkip"), QStringLiteral("Show button to skip break"),
        QStringLiteral("Optionally show a button to skip the break; a global shortcut can be set in the Shortcuts Options."),
        [this](bool v) { model_->setButtonShown(ControlsPageModel::Button::skip, v); }));
    addRow(QStringLiteral("Break controls:"), buttons, false, {postponeSkipPath});
    divider(QStringLiteral("divider2"));

    // Row 6: More Options.
    moreButton_ = new QPushButton(content_);
    moreButton_->setObjectName(QStringLiteral("moreOptionsButton"));
    moreButton_->setFlat(true);
    moreButton_->setStyleSheet(QStringLiteral("text-align: left;"));
    moreButton_->setToolTip(QStringLiteral(
        "Show or hide options for control panel visibility, ending breaks, mindfulness, and control limits."));
    // The click only flips the flag in the model. The button's text and arrow and the visibility
    // of the lower rows follow when showsMoreOptionsChanged runs apply(), so they also follow a
    // change that did not come from this button.
    connect(moreButton_, &QPushButton::clicked, this, [this] { model_->toggleMoreOptions(); });
    form_->addSpanningRow(moreButton_);

    // Row 7: the panel's visibility.
    auto* panel = new QComboBox(content_);
    panel->setObjectName(QStringLiteral("panelVisibility"));
    panel->setAccessibleName(QStringLiteral("Control panel visibility"));
    // The order of these items must be that of the Controls::PanelVisibility values: the index is
    // cast to the enum when the user picks an item and cast back in apply(). Moving an item alone
    // would give stored values another meaning.
    panel->addItems({QStringLiteral("Always show"), QStringLiteral("Show initially, then fade out"),
                     QStringLiteral("Hide initially, show on mouse movement")});
    panel->setToolTip(QStringLiteral("Show the panel on mouse movement, then fade it out after 5 seconds of inactivity. "
                                     "Keep it visible while the pointer is over the panel."));
    // activated is emitted only for a choice the user makes, not for setCurrentIndex(), so the
    // combo boxes need neither a signal blocker nor a look at applying_.
    connect(panel, &QComboBox::activated, this, [this](int index) {
        model_->edit([index](Controls& c) { c.setPanelVisibility(Controls::PanelVisibility(index)); });
    });
    addRow(QStringLiteral("Control panel:"), row(content_, {panel}), true, {panelVisibilityPath});

    // Rows 8 and 9: ending the break.
    auto* endEarly = checkBox(QStringLiteral("showEndEarly"), QStringLiteral("Show button to end early"),
                              QStringLiteral("Optionally show a button to finish a break earlier than its duration, if "
                                             "you feel you've had enough of a break."),
                              [this](bool v) { model_->setShowEndEarly(v); });
    // The switch above uses setShowEndEarly() because turning the button on may also shorten the
    // interval: 30 minutes in a 6-second break become 3 seconds. The slot holds the picker and its
    // words, so that apply() can enable or disable both at once.
    endEarlySlot_ = new QWidget(content_);
    endEarlySlot_->setObjectName(QStringLiteral("endEarlyIntervalSlot"));
    auto* slotLayout = new QHBoxLayout(endEarlySlot_);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    IntervalPickerFieldOptions pickerOptions;
    // The picker offers the units and amounts of the same FieldBounds entries that its tool tip
    // describes, so the text and the limits change together.
    pickerOptions.includedUnits.assign(FieldBounds::clockUnits.begin(), FieldBounds::clockUnits.end());
    pickerOptions.minimumAmount = FieldBounds::endEarly.lowest;
    pickerOptions.maximumAmount = FieldBounds::endEarly.highest;
    // The getter asks the model for the controls on each call, since they can be null while no
    // break is selected. It then hands back a new interval of 1 minute in place of a null pointer.
    endEarlyPicker_ = new IntervalPickerField(
        IntervalBinding{[this] {
                            const Controls* c = model_->controls();
                            return c ? c->endEarlyInterval() : std::make_shared<Interval>(1, Interval::Units::minute);
                        },
                        [this](std::shared_ptr<Interval> value) {
                            model_->edit([value](Controls& c) { c.setEndEarlyInterval(value); });
                        }},
        pickerOptions, endEarlySlot_);
    endEarlyPicker_->setObjectName(QStringLiteral("endEarlyInterval"));
    endEarlyPicker_->setToolTip(
        QStringLiteral("How far into the break to offer the button to end early; the amount and units can both be "
                       "edited.\n\n") +
        FieldBounds::endEarly.rangeText(QStringLiteral("seconds, minutes or hours")));
    slotLayout->addWidget(endEarlyPicker_);
    // One phrase with its interval: a narrow pane moves "[6 minutes] after start" to the next line
    // whole, never "after start" alone.
    slotLayout->addWidget(new QLabel(QStringLiteral("after start"), endEarlySlot_));
    endEarlySlot_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The empty title keeps the control in the right-hand column, below the one of the row before.
    // Both ending rows are filed under endingPath and so are highlighted together.
    addRow(QString(), row(content_, {endEarly, endEarlySlot_}), true, {endingPath});
    addRow(QString(),
           row(content_, {checkBox(QStringLiteral("showEndWhenDone"), QStringLiteral("Show button to end break when done"),
                                   QStringLiteral("Keep displaying the break after its scheduled duration until you "
                                                  "click End Break."),
                                   [this](bool v) { model_->edit([v](Controls& c) { c.setShowEndWhenDone(v); }); })}),
           true, {endingPath});

    // Rows 10 and 11: mindfulness and the counters.
    auto* delay = checkBox(QStringLiteral("deferDelay"), QStringLiteral("Disable the buttons for"),
                           QStringLiteral("Optionally prevent postponing or skipping for a few seconds."),
                           [this](bool v) { model_->edit([v](Controls& c) { c.setDeferDelay(v); }); });
    // The number counts from the start of the fade-in, as the help text says, so with a fade of 5
    // seconds a delay of 8 leaves 3 seconds after the fade.
    auto* delaySeconds = numberField(
        QStringLiteral("deferDelaySeconds"), FieldBounds::deferDelaySeconds,
        QStringLiteral("How many seconds to wait before enabling the postpone and skip buttons (includes the fade-in time)."),
        QStringLiteral("seconds"),
        [this](qint64 v) { model_->edit([v](Controls& c) { c.setDeferDelaySeconds(v); }); });
    addRow(QStringLiteral("Mindfulness:"), row(content_, {delay, fieldWithSuffix(delaySeconds, QStringLiteral("seconds"))}),
           true, {guardrailsPath});
    addRow(QString(),
           row(content_, {checkBox(QStringLiteral("showDeferCounters"),
                                   QStringLiteral("Show number of times postponed/skipped/done today"),
                                   QStringLiteral("Optionally display how many times this break has been postponed, "
                                                  "skipped, and/or done today below the buttons."),
                                   [this](bool v) { model_->edit([v](Controls& c) { c.setShowDeferCounters(v); }); })}),
           true, {guardrailsPath});

    // Rows 12 and 13: the limits.
    const auto limitRow = [this](bool postpone) {
        // The prefix gives the object names postponeLimit and postponeLimitKind, or skipLimit and
        // skipLimitKind. The check boxes are named the other way round, limitPostpone and
        // limitSkip. apply() looks up all six, so a name must change in both places.
        const QString prefix = postpone ? QStringLiteral("postpone") : QStringLiteral("skip");
        auto* enabled = checkBox(
            postpone ? QStringLiteral("limitPostpone") : QStringLiteral("limitSkip"),
            postpone ? QStringLiteral("Postpone no more than") : QStringLiteral("Limit skip no more than"),
            postpone ? QStringLiteral("Optionally restrict how many times you can postpone the break, to help avoid "
                                      "postponing too often.")
                     : QStringLiteral("Optionally restrict how many times you can skip the break, to help avoid skipping "
                                      "too often."),
            [this, postpone](bool v) {
                // The row's kind is captured by value, because these callbacks run long after
                // limitRow() has returned. It picks the setter, so one lambda serves both limits.
                model_->edit([v, postpone](Controls& c) { postpone ? c.setLimitPostpone(v) : c.setLimitSkip(v); });
            });
        auto* count = numberField(
            prefix + QStringLiteral("Limit"), FieldBounds::limit,
            postpone ? QStringLiteral("How many times the break can be postponed each break, hour, or day.")
                     : QStringLiteral("How many times the break can be skipped each break, hour, or day."),
            QStringLiteral("times"),
            [this, postpone](qint64 v) {
                model_->edit([v, postpone](Controls& c) { postpone ? c.setPostponeLimit(v) : c.setSkipLimit(v); });
            });
        auto* kind = new QComboBox(content_);
        kind->setObjectName(prefix + QStringLiteral("LimitKind"));
        kind->setAccessibleName(QStringLiteral("Limit period"));
        // The order must be that of the Controls::LimitKind values, since the index is cast to the
        // enum here and back in apply(): Day is 0, Hour 1 and Break 2.
        kind->addItems({QStringLiteral("Day"), QStringLiteral("Hour"), QStringLiteral("Break")});
        kind->setFixedWidth(90);
        kind->setToolTip(postpone ? QStringLiteral("The units for the postpone limit.")
                                  : QStringLiteral("The units for the skip limit."));
        connect(kind, &QComboBox::activated, this, [this, postpone](int index) {
            const auto value = Controls::LimitKind(index);
            model_->edit([value, postpone](Controls& c) {
                postpone ? c.setPostponeLimitKind(value) : c.setSkipLimitKind(value);
            });
        });
        // "[3] times per [Day]" stays together when the row wraps.
        return row(content_, {enabled, phrase(content_, {fieldWithSuffix(count, QStringLiteral("times per")), kind})});
    };
    addRow(QStringLiteral("Control limits:"), limitRow(true), true, {guardrailsPath});
    // rowCount() - 1 is the index of the row just added, so this must stay between the two limit
    // rows. After the next addRow() the extra space would go to the skip limit.
    form_->setRowTopSpacing(form_->rowCount() - 1, 10);
    addRow(QString(), limitRow(false), true, {guardrailsPath});

    // Either signal refreshes the whole page, because one value can decide the state of several
    // controls. The direct call after them fills the page before the model has signalled anything.
    connect(model_, &ControlsPageModel::changed, this, &ControlsView::apply);
    connect(model_, &ControlsPageModel::showsMoreOptionsChanged, this, &ControlsView::apply);
    apply();
}

// Makes a whole-number field whose edits reach the model only after being cut to the bound. The
// callback and the bound are copied into the connection, so callers may pass temporaries. The
// field starts without a value of its own; apply() finds it by name and sets it.
LocaleNumberField* ControlsView::numberField(const QString& name, Bound bound, const QString& help, const QString& unit,
                                             std::function<void(qint64)> store) {
    auto* field = new LocaleNumberField(0, content_);
    field->setObjectName(name);
    field->setFixedWidth(40);
    // The range where the number is typed: what is typed past it is stored as its nearest end.
    field->setToolTip(help + QStringLiteral("\n\n") + bound.rangeText(unit));
    connect(field, &LocaleNumberField::valueEdited, this, [this, bound, store](double value) {
        // setValue() emits nothing, but apply() can disable a field that has the focus. The field
        // then loses the focus, which ends its editing and can bring a half-typed number here.
        // Such a number is dropped, so the model does not change while apply() is reading it.
        if (applying_) return;
        // The bound is applied to the double before the cast to qint64, then once more to the
        // whole number. Typing 150 into a fade field stores 99, and 5000 postpone minutes become
        // 999.
        store(ControlsPageModel::clamped(qint64(bound.clamped(value)), bound.lowest, bound.highest));
    });
    return field;
}

QWidget* ControlsView::fieldWithSuffix(LocaleNumberField* field, const QString& suffix) {
    // The row's title is a separate label that is not tied to the field, so the suffix is what a
    // screen reader gets as the field's name. The suffix label has no parent until phrase() adopts
    // it.
    field->setAccessibleName(suffix);
    auto* label = new QLabel(suffix);
    return phrase(content_, {field, label});
}

QCheckBox* ControlsView::checkBox(const QString& name, const QString& title, const QString& help,
                                  std::function<void(bool)> store) {
    auto* box = new QCheckBox(title, content_);
    box->setObjectName(name);
    box->setToolTip(help);
    connect(box, &QCheckBox::toggled, this, [this, store](bool on) {
        // toggled is also emitted when code changes the box. setChecked() above already blocks
        // that, and this check covers a change made during apply() by any other way.
        if (!applying_) store(on);
    });
    return box;
}

// Adds one form row and files its widgets for later: under moreWidgets_ if it belongs to More
// Options, and under each given path for the highlighter. An empty label still makes a title
// widget, so the content keeps its column.
void ControlsView::addRow(const QString& label, QWidget* content, bool more, const QStringList& paths) {
    auto* title = new QLabel(label, content_);
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form_->addRow(title, content);
    // Title and content are separate widgets in the form, so both are listed; hiding only the
    // content would leave its title behind.
    if (more) moreWidgets_ << title << content;
    for (const QString& path : paths) {
        anchor(content, path);
        // The fade rows are anchored whole, the others by their controls.
        if (path == presentationPath) anchor(title, path);
    }
}

// The list for a path is created on first use and grows with each row: guardrailsPath collects
// four widgets, from rows 10 to 13. QPointer turns null when its widget is deleted, so no entry is
// left dangling.
void ControlsView::anchor(QWidget* widget, const QString& path) { anchors_[path] << widget; }

// Brings the page in line with the model without writing to it, so it can run after every change
// signal. Visibility and the More Options button come first because they do not depend on a break;
// everything after the null check reads the break's controls.
void ControlsView::apply() {
    const Break::Controls* c = model_->controls();
    content_->setVisible(c != nullptr);
    const bool more = model_->showsMoreOptions();
    moreButton_->setText(more ? QStringLiteral("Hide More Options") : QStringLiteral("Show More Options"));
    moreButton_->setIcon(zarvo_symbolImage(more ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right")));
    for (QWidget* widget : moreWidgets_) widget->setVisible(more);
    // Without a break the content is hidden and the fields keep their last values. The targets are
    // still registered, this time with empty lists, so that the highlighter is not left with
    // widgets of a hidden page.
    if (!c) return registerTargets();

    // From here to the reset below, edits are ignored. There must be no return in between, or the
    // fields and check boxes would stop storing for good.
    applying_ = true;
    // Each name below must be exactly an object name given in the constructor, on a widget of that
    // type, since findChild() returns null when nothing matches.
    const auto field = [this](const char* name) { return content_->findChild<LocaleNumberField*>(QLatin1String(name)); };
    const auto box = [this](const char* name) { return content_->findChild<QCheckBox*>(QLatin1String(name)); };
    const auto combo = [this](const char* name) { return content_->findChild<QComboBox*>(QLatin1String(name)); };
    // The theme names "[NONE]" and "" count as no theme and disable both fades, while "[BLANK]"
    // and "Clouds" enable them.
    const bool themed = model_->hasThemedDisplay();
    field("beginningSeconds")->setValue(double(c->beginningSeconds()));
    field("beginningSeconds")->setEnabled(themed);
    field("endingSeconds")->setValue(double(c->endingSeconds()));
    field("endingSeconds")->setEnabled(themed);
    setChecked(box("showPostpone1"), c->showPostpone1());
    field("postponeMinutes1")->setValue(double(c->postponeMinutes1()));
    // A switch that is off only disables its number. The value stays stored and shown, so turning
    // the button on again brings back the same minutes.
    field("postponeMinutes1")->setEnabled(c->showPostpone1());
    setChecked(box("showPostpone2"), c->showPostpone2());
    field("postponeMinutes2")->setValue(double(c->postponeMinutes2()));
    field("postponeMinutes2")->setEnabled(c->showPostpone2());
    setChecked(box("showSkip"), c->showSkip());
    combo("panelVisibility")->setCurrentIndex(int(c->panelVisibility()));
    setChecked(box("showEndEarly"), c->showEndEarly());
    endEarlySlot_->setEnabled(c->showEndEarly());
    // The picker is not given a value; it reads the model again through its binding. This is
    // needed even when the user changed only the switch, as that may have shortened the interval.
    endEarlyPicker_->refresh();
    setChecked(box("showEndWhenDone"), c->showEndWhenDone());
    setChecked(box("deferDelay"), c->deferDelay());
    field("deferDelaySeconds")->setValue(double(c->deferDelaySeconds()));
    field("deferDelaySeconds")->setEnabled(c->deferDelay());
    // Counters appear below the buttons, so their box is usable only while at least one button is
    // shown. A stored tick stays visible in the disabled box and is not cleared here.
    const bool anyButton = c->showPostpone1() || c->showPostpone2() || c->showSkip();
    setChecked(box("showDeferCounters"), c->showDeferCounters());
    box("showDeferCounters")->setEnabled(anyButton);
    for (const bool postpone : {true, false}) {
        // The postpone limit covers both postpone buttons, so it stays available until both are
        // off. The skip limit depends on the skip button alone.
        const bool available = postpone ? (c->showPostpone1() || c->showPostpone2()) : c->showSkip();
        const bool on = postpone ? c->limitPostpone() : c->limitSkip();
        QCheckBox* limit = box(postpone ? "limitPostpone" : "limitSkip");
        setChecked(limit, on);
        limit->setEnabled(available);
        LocaleNumberField* count = field(postpone ? "postponeLimit" : "skipLimit");
        count->setValue(double(postpone ? c->postponeLimit() : c->skipLimit()));
        // The number and its period need both the button and the limit switch. With skip shown and
        // its limit off, the limit's box can be ticked while these two stay disabled.
        count->setEnabled(available && on);
        QComboBox* kind = combo(postpone ? "postponeLimitKind" : "skipLimitKind");
        kind->setCurrentIndex(int(postpone ? c->postponeLimitKind() : c->skipLimitKind()));
        kind->setEnabled(available && on);
    }
    applying_ = false;
    registerTargets();
}

void ControlsView::registerTargets() {
    // The highlighter is optional; without one the page works and simply has no targets.
    if (!highlighter_) return;
    for (auto it = anchors_.cbegin(); it != anchors_.cend(); ++it) {
        // A new list is built for each path from the widgets that still exist. Rows hidden by More
        // Options are passed on too, as visibility is not tested here. With no break the list
        // stays empty but is still registered.
        QList<QWidget*> widgets;
        if (model_->controls())
            for (const auto& widget : it.value())
                if (widget) widgets << widget;
        highlighter_->registerTargetInView(this, widgets, it.key());
    }
}

}  // namespace lumivex
