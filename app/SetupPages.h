#pragma once

#include "app/SchedulerControl.h"
#include "core/Interval.h"
#include "core/widgets/ViewController.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>

class QCheckBox;
class QLabel;

namespace lumivex {

class IntervalPicker;
class ZarvoBackgroundView;

// What the pages of one run of the setup assistant share.
struct SetupContext {
    std::shared_ptr<SchedulerControl> scheduler;
    // Breaks this run of the assistant added: the only ones it may delete again.
    QSet<QString> addedIdentifiers;
    // Whether the user kept each default break, by identifier, as the last Continue stored it:
    // what the page shows again after Go Back.
    QHash<QString, bool> chosen;
};

// A page of the setup assistant.
class AbstractSetupController : public ViewController {
    Q_OBJECT
public:
    explicit AbstractSetupController(std::shared_ptr<SetupContext> context, QObject* parent = nullptr)
        : ViewController(parent), context_(std::move(context)) {}

    ZarvoBackgroundView* backgroundView() const { return background_; }
    QWidget* window() const;

    virtual void prepare();
    virtual bool maintainControls() { return true; }
    // Ends any edit; false keeps the assistant on this page.
    virtual bool validate();

protected:
    QWidget* loadView() override;
    // Fills the page's view (a background view) with its controls.
    virtual void buildContents(QWidget* view) = 0;
    std::shared_ptr<SetupContext> context_;

private:
    ZarvoBackgroundView* background_ = nullptr;
};

// The first page: the two default breaks, each with a check box, a duration and a frequency.
class BreaksSetupController final : public AbstractSetupController {
    Q_OBJECT
public:
    using AbstractSetupController::AbstractSetupController;

    void prepare() override;
    bool maintainControls() override;
    bool validate() override;
    // Adds, changes or removes one default break as the page says.
    void updateBreak(const SchedulerControl::BreakRef& breakItem, bool want,
                     const IntervalBridge& durationInterval, const IntervalBridge& frequencyInterval);

    // A default break as the page offers it when the scheduler has none with its identifier.
    static SchedulerControl::BreakRef makeDefaultBreak(const QString& identifier);

    QCheckBox* normalIncludeCheck = nullptr;
    QLabel* normalDurationPrompt = nullptr;
    QLabel* normalFrequencyPrompt = nullptr;
    IntervalPicker* normalDurationIntervalPicker = nullptr;
    IntervalPicker* normalFrequencyIntervalPicker = nullptr;
    QCheckBox* microIncludeCheck = nullptr;
    QLabel* microDurationPrompt = nullptr;
    QLabel* microFrequencyPrompt = nullptr;
    IntervalPicker* microDurationIntervalPicker = nullptr;
    IntervalPicker* microFrequencyIntervalPicker = nullptr;
    SchedulerControl::BreakRef normalBreak;
    SchedulerControl::BreakRef microBreak;

protected:
    void buildContents(QWidget* view) override;

private:
    // A break comes round no sooner than it lasts: the picker the user just left wins, once.
    static void keepFrequencyAtLeastDuration(IntervalPicker* duration, IntervalPicker* frequency, bool durationEdited);
};

// The second page: how idle time counts as a break.
class IdleSetupController final : public AbstractSetupController {
    Q_OBJECT
public:
    using AbstractSetupController::AbstractSetupController;

protected:
    void buildContents(QWidget* view) override;
};

}  // namespace lumivex
