/*
 * Builds the setup assistant's pages and carries the user's choice of starting breaks into the
 * scheduler. Loading a page makes its background view, adds the controls and then calls prepare(),
 * which on the breaks page takes each default break from the scheduler, or makes one, and fills
 * the controls from it. Edits stay in the pickers until validate() passes them to updateBreak(),
 * which adds, changes, switches off or deletes the break. The shared context remembers the ticks
 * and the breaks added in this run, so going back and forth gives consistent results. The idle
 * page only shows text.
 */
#include "app/SetupPages.h"

#include "settings-ui/interval/IntervalPicker.h"
#include "core/ColorComponents.h"
#include "core/widgets/WindowHelpers.h"
#include "core/widgets/ZarvoBackgroundView.h"
#include "model/break/BreakControls.h"
#include "model/break/BreakInfo.h"
#include "model/break/BreakSchedule.h"
#include "model/break/BreakState.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

namespace lumivex {

// ---- AbstractSetupController ----

QWidget* AbstractSetupController::loadView() {
    // Set before the two calls below, because prepare() reaches the view through backgroundView().
    background_ = new ZarvoBackgroundView();
    buildContents(background_);
    // The page's controls exist now: fill them.
    prepare();
    return background_;
}

// Null until loadView() has run.
QWidget* AbstractSetupController::window() const { return background_ ? background_->window() : nullptr; }

void AbstractSetupController::prepare() {
    ZarvoBackgroundView* background = backgroundView();
    background->setAllowMouseDownToMoveWindow(true);
    background->setDrawsBackground(true);
    // The colour is read from the palette at each prepare(); a palette change in between is not
    // followed here.
    background->setBackgroundColor(QApplication::palette().color(QPalette::Window));
}

// The base page accepts whatever it holds; a page with something to store overrides this and calls
// it first.
bool AbstractSetupController::validate() {
    zarvo_forceEndEditingForView(window(), nullptr);
    return true;
}

// ---- BreaksSetupController ----

namespace {

// Starting values of a break. Colour parts run from 0 to 1, and each interval is an amount
// followed by its unit, numbered 0 for seconds, 1 for minutes and 2 for hours.
struct DefaultBreak {
    const char* identifier;
    double red, green, blue;
    const char* comments;
    qint64 durationAmount, durationUnits, frequencyAmount, frequencyUnits;
    qint64 beginningSeconds, endingSeconds;
};

// The numbers after the text read: 10 minutes long, every 1 hour, with 10 seconds each for
// beginning and ending.
const DefaultBreak normalDefaults{
    "Normal", 0.864, 0.152, 0.211,
    "The main rest opportunities throughout the day.  You should stand up and move around if possible, or at least "
    "sit back from your computer; change your eye focus level and relax your muscles.",
    10, 1, 1, 2, 10, 10};
// Here they read: 15 seconds long, every 15 minutes, with 3 seconds for beginning and 2 for
// ending.
const DefaultBreak microDefaults{
    "Micro", 0.256, 0.734, 0.299,
    "Very brief and frequent breaks.  You should sit back, un-tense your muscles, and look around the room to change "
    "your eye focus level.",
    15, 0, 15, 1, 3, 2};

QLabel* prompt(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

}  // namespace

// The break is only made here, not given to the scheduler; that waits for updateBreak(). An
// identifier other than "Micro" gives the normal break, which then carries the identifier "Normal"
// and not the one passed in.
SchedulerControl::BreakRef BreaksSetupController::makeDefaultBreak(const QString& identifier) {
    const DefaultBreak& d = identifier == QStringLiteral("Micro") ? microDefaults : normalDefaults;
    auto item = BreakBridge::makeBreak();
    item->info()->setIdentifier(QLatin1String(d.identifier));
    item->info()->setName(QLatin1String(d.identifier));
    item->info()->setLabel(*ColorComponentsBridge::colorWithColor(QColor::fromRgbF(float(d.red), float(d.green), float(d.blue), 1.0f)));
    item->info()->setComments(QLatin1String(d.comments));
    item->schedule()->setDurationInterval(*IntervalBridge::intervalWithAmount(d.durationAmount, d.durationUnits));
    item->schedule()->setFrequencyInterval(*IntervalBridge::intervalWithAmount(d.frequencyAmount, d.frequencyUnits));
    item->controls()->setBeginningSeconds(d.beginningSeconds);
    item->controls()->setEndingSeconds(d.endingSeconds);
    return item;
}

void BreaksSetupController::buildContents(QWidget* view) {
    auto* layout = new QVBoxLayout(view);
    auto* heading = new QLabel(tr("<b>Welcome to Lumivex</b>"), view);
    auto* intro = new QLabel(tr("Lumivex reminds you to take breaks. Choose the breaks to start with; you can "
                                "change them, or add others, in the settings at any time."),
                             view);
    intro->setWordWrap(true);
    layout->addWidget(heading);
    layout->addWidget(intro);
    // Lays out one break's controls and hands them back through the pointer references, which are
    // the page's own members. Both breaks thus get the same grid and the same limits.
    const auto section = [&](const QString& title, QCheckBox*& check, QLabel*& durationPrompt,
                             QLabel*& frequencyPrompt, IntervalPicker*& duration, IntervalPicker*& frequency) {
        auto* grid = new QGridLayout();
        check = new QCheckBox(title, view);
        durationPrompt = prompt(tr("Break for"), view);
        frequencyPrompt = prompt(tr("every"), view);
        duration = new IntervalPicker(view);
        frequency = new IntervalPicker(view);
        for (IntervalPicker* picker : {duration, frequency}) {
            picker->setupForShortTerm();
            picker->setMinimumAmount(1);
            picker->setMaximumAmount(999);
        }
        // The check box spans all four columns; the row below holds prompt, picker, prompt,
        // picker.
        grid->addWidget(check, 0, 0, 1, 4);
        grid->addWidget(durationPrompt, 1, 0);
        grid->addWidget(duration, 1, 1);
        grid->addWidget(frequencyPrompt, 1, 2);
        grid->addWidget(frequency, 1, 3);
        layout->addLayout(grid);
    };
    section(tr("Normal breaks: longer rests through the day"), normalIncludeCheck, normalDurationPrompt,
            normalFrequencyPrompt, normalDurationIntervalPicker, normalFrequencyIntervalPicker);
    section(tr("Micro breaks: short, frequent pauses"), microIncludeCheck, microDurationPrompt, microFrequencyPrompt,
            microDurationIntervalPicker, microFrequencyIntervalPicker);
    layout->addStretch();
    // Ties the two pickers of one break together. The inner lambdas copy the pointers, since this
    // lambda's parameters are gone by the time a signal arrives.
    const auto pair = [this](IntervalPicker* duration, IntervalPicker* frequency) {
        connect(duration, &IntervalPicker::editingFinished, this,
                [duration, frequency] { keepFrequencyAtLeastDuration(duration, frequency, true); });
        connect(frequency, &IntervalPicker::editingFinished, this,
                [duration, frequency] { keepFrequencyAtLeastDuration(duration, frequency, false); });
    };
    // The pointers are copied here, so both section() calls must have filled the members already.
    pair(normalDurationIntervalPicker, normalFrequencyIntervalPicker);
    pair(microDurationIntervalPicker, microFrequencyIntervalPicker);
    connect(normalIncludeCheck, &QCheckBox::toggled, this, [this] { maintainControls(); });
    connect(microIncludeCheck, &QCheckBox::toggled, this, [this] { maintainControls(); });
}

void BreaksSetupController::prepare() {
    AbstractSetupController::prepare();
    // Prefers the scheduler's own break, so that the page edits the stored one; a fresh default
    // stands in when there is none.
    const auto find = [this](const QString& identifier) {
        auto item = context_->scheduler->breakWithIdentifier(identifier);
        return item ? item : makeDefaultBreak(identifier);
    };
    normalBreak = find(QStringLiteral("Normal"));
    microBreak = find(QStringLiteral("Micro"));
    // The box shows what is stored: the choice made at the last Continue of this run, else whether
    // the break exists and is on (a default break not yet added is offered checked).
    const auto fill = [this](const SchedulerControl::BreakRef& item, QCheckBox* check, IntervalPicker* duration,
                             IntervalPicker* frequency) {
        const QString identifier = item->info()->identifier();
        const bool exists = context_->scheduler->breakWithIdentifier(identifier) != nullptr;
        // The remembered choice has to come first: a new break unticked at Continue is never
        // added, so `!exists` alone would tick it again.
        check->setChecked(context_->chosen.value(identifier, !exists || item->state()->isEnabled()));
        // Copies: the pickers edit their interval in place, and only Continue changes the break.
        duration->setInterval(item->schedule()->durationInterval()->copy());
        frequency->setInterval(item->schedule()->frequencyInterval()->copy());
    };
    fill(normalBreak, normalIncludeCheck, normalDurationIntervalPicker, normalFrequencyIntervalPicker);
    fill(microBreak, microIncludeCheck, microDurationIntervalPicker, microFrequencyIntervalPicker);
    // Needed besides the toggled connections: a new check box starts unticked, so filling it with
    // false emits no signal and its pickers would stay enabled.
    maintainControls();
}

bool BreaksSetupController::maintainControls() {
    const auto apply = [](bool on, QLabel* a, QLabel* b, IntervalPicker* c, IntervalPicker* d) {
        // The casts give the braced list a single element type, which the loop needs.
        for (QWidget* w : {static_cast<QWidget*>(a), static_cast<QWidget*>(b), static_cast<QWidget*>(c),
                           static_cast<QWidget*>(d)})
            w->setEnabled(on);
    };
    apply(normalIncludeCheck->isChecked(), normalDurationPrompt, normalFrequencyPrompt, normalDurationIntervalPicker,
          normalFrequencyIntervalPicker);
    apply(microIncludeCheck->isChecked(), microDurationPrompt, microFrequencyPrompt, microDurationIntervalPicker,
          microFrequencyIntervalPicker);
    return AbstractSetupController::maintainControls();
}

void BreaksSetupController::keepFrequencyAtLeastDuration(IntervalPicker* duration, IntervalPicker* frequency,
                                                         bool durationEdited) {
    // Equal lengths are allowed. With 10 minutes every hour, setting the duration to 2 hours
    // raises the frequency to 2 hours; setting the frequency to 5 minutes instead lowers the
    // duration to 5 minutes.
    if (frequency->amountTimeInterval() >= duration->amountTimeInterval()) return;
    if (durationEdited)
        frequency->setInterval(duration->interval()->copy());
    else
        duration->setInterval(frequency->interval()->copy());
}

bool BreaksSetupController::validate() {
    // Must come before the pickers are read, so that an edit still open is ended first.
    const bool result = AbstractSetupController::validate();
    updateBreak(normalBreak, normalIncludeCheck->isChecked(), *normalDurationIntervalPicker->interval(),
                *normalFrequencyIntervalPicker->interval());
    updateBreak(microBreak, microIncludeCheck->isChecked(), *microDurationIntervalPicker->interval(),
                *microFrequencyIntervalPicker->interval());
    return result;
}

// Brings the scheduler in line with one check box. A wanted break is added or updated; an unwanted
// one is deleted or switched off, and nothing but the choice is recorded if it was never added.
// The intervals are used only when the break is wanted.
void BreaksSetupController::updateBreak(const SchedulerControl::BreakRef& breakItem, bool want,
                                        const IntervalBridge& durationInterval,
                                        const IntervalBridge& frequencyInterval) {
    SchedulerControl& scheduler = *context_->scheduler;
    const QString identifier = breakItem->info()->identifier();
    // Taken before anything is added, so the branches below see the state from before this call.
    const bool exists = scheduler.breakWithIdentifier(identifier) != nullptr;
    context_->chosen.insert(identifier, want);
    if (want) {
        const auto schedule = breakItem->schedule();
        // Compared before the setters below overwrite the old values. Lengths count, not units:
        // going from 60 seconds to 1 minute is no change.
        const bool changed = schedule->durationInterval()->timeInterval() != durationInterval.timeInterval() ||
                             schedule->frequencyInterval()->timeInterval() != frequencyInterval.timeInterval();
        breakItem->schedule()->setDurationInterval(durationInterval);
        breakItem->schedule()->setFrequencyInterval(frequencyInterval);
        breakItem->state()->setIsEnabled(true);
        if (!exists) {
            scheduler.addBreak(breakItem);
            // Remembered so that unticking the break later in this run deletes it.
            context_->addedIdentifiers.insert(identifier);
            scheduler.resetBreak(breakItem, QStringLiteral("click to configure break"));
        } else if (changed) {
            // Changed after Go Back (or in a later run of the assistant): the due date follows what
            // the page shows now, not what it showed at the first Continue.
            scheduler.resetBreak(breakItem, QStringLiteral("click to configure break"));
        } else {
            // Saved without a reset, as the lengths are the same; the units or the enabled flag
            // may still differ.
            scheduler.saveBreak(breakItem);
        }
    } else if (exists) {
        // Only a break this run added goes away; an older one (with its history) is switched off.
        if (context_->addedIdentifiers.remove(identifier)) {
            // remove() is true only if the identifier was in the set, and it also forgets it, so
            // ticking the break again later goes through the adding branch afresh.
            scheduler.deleteBreak(breakItem);
        } else {
            // Interval edits made on the page are dropped here; the break keeps its former ones.
            breakItem->state()->setIsEnabled(false);
            scheduler.saveBreak(breakItem);
        }
    }
}

// ---- IdleSetupController ----

void IdleSetupController::buildContents(QWidget* view) {
    // No control is kept in a member, as nothing here is read back; the inherited prepare() and
    // validate() are enough.
    auto* layout = new QVBoxLayout(view);
    auto* heading = new QLabel(tr("<b>Idle time counts as a break</b>"), view);
    auto* text = new QLabel(
        tr("When you step away from the computer, Lumivex notices that the keyboard and mouse are idle and counts "
           "the time as a natural break, so a break that falls due while you are away does not interrupt you when "
           "you return.\n\nLumivex reads idle time from the display server; no permission needs to be given."),
        view);
    text->setWordWrap(true);
    layout->addWidget(heading);
    layout->addWidget(text);
    layout->addStretch();
}

}  // namespace lumivex
