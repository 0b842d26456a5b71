#pragma once

#include "model/break/Break.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace lumivex {

class BreakAction;
class BreakControls;
class BreakDisplay;
class BreakInfo;
class BreakLocal;
class BreakSchedule;
class BreakState;

// The selector-based layer's face of one break (its name there is "Break"). It wraps the break and
// the bridges of its parts, all over the very same model objects: a change through a bridge is the
// model's change, and the other way round.
//
// The action bridges are a snapshot made with the bridge; the displays and the remaining actions are
// made anew at every call. Main thread only.
class BreakBridge {
public:
    using ActionBridges = std::vector<std::shared_ptr<BreakAction>>;

    explicit BreakBridge(std::shared_ptr<Break> model);
    ~BreakBridge();

    // Posted by other parts of the program with the break as its object.
    static QString rescheduledNotification() { return QStringLiteral("breakRescheduledNotification"); }
    // A bridge over a new break.
    static std::shared_ptr<BreakBridge> makeBreak();
    // A bridge over the break decoded from the data, or over a new break when the data is not one.
    // Never fails.
    static std::shared_ptr<BreakBridge> decodeFromJSON(const QByteArray& data);

    const std::shared_ptr<Break>& document() const { return document_; }

    bool haveSeenChanges() const;
    bool hasChanges() const;

    // The stored part bridges; the setters replace only the stored bridge, not the model.
    const std::shared_ptr<BreakInfo>& info() const { return info_; }
    void setInfo(std::shared_ptr<BreakInfo> info) { info_ = std::move(info); }
    const std::shared_ptr<BreakSchedule>& schedule() const { return schedule_; }
    void setSchedule(std::shared_ptr<BreakSchedule> schedule) { schedule_ = std::move(schedule); }
    const std::shared_ptr<BreakControls>& controls() const { return controls_; }
    void setControls(std::shared_ptr<BreakControls> controls) { controls_ = std::move(controls); }
    const std::shared_ptr<BreakLocal>& local() const { return local_; }
    void setLocal(std::shared_ptr<BreakLocal> local) { local_ = std::move(local); }

    // One new bridge per display of the break, in order.
    std::vector<std::shared_ptr<BreakDisplay>> displays() const;
    // The first display, and the second; none when the break has fewer.
    std::shared_ptr<BreakDisplay> themeDisplay() const;
    std::shared_ptr<BreakDisplay> otherDisplay() const;

    // The snapshot of action bridges; the setter replaces only the snapshot.
    const ActionBridges& actions() const { return actions_; }
    void setActions(ActionBridges actions) { actions_ = std::move(actions); }
    // New bridges over the break's remaining actions.
    ActionBridges remainingActions() const;

    const std::shared_ptr<BreakState>& state() const { return wrappedState_; }
    // Makes the run state of the given bridge's break this break's run state (the two breaks then
    // share it), and wraps it in a new bridge.
    void setState(const BreakState& state);

    std::optional<QByteArray> json() const;
    // The break's statistics code; empty while the analytics have not installed theirs.
    QString stats() const;

    // ---- Operations ----

    // The interval values that stand for special outcomes (seconds).
    static double timeIntervalSkip();
    static double timeIntervalPreview();
    static double timeIntervalFrequency();
    static double timeIntervalIgnoreIdle();
    static double timeIntervalTreatAsIdle();

    double frequencyTimeInterval() const;
    double durationTimeInterval() const;
    bool isCalendarBased() const;
    bool canPostpone() const;
    bool canSkip() const;
    qint64 postponesRemaining() const;
    qint64 skipsRemaining() const;
    QString countersString() const;

    // Appends the bridge to the snapshot and its action to the break; the remaining actions stay.
    void addAction(std::shared_ptr<BreakAction> action);
    // Moves the bridges (by identity) in the snapshot and their actions (by identifier) in the break
    // to the index; an index outside the list appends. The remaining actions stay.
    void moveActions(const ActionBridges& actions, qint64 toIndex);
    // Removes every bridge and action with the identifier of the bridge's action.
    void removeAction(const BreakAction& action);
    void removeRemainingAction(const BreakAction& action);
    void resetRemainingActions();

private:
    std::shared_ptr<Break> document_;
    std::shared_ptr<BreakState> wrappedState_;
    std::shared_ptr<BreakInfo> info_;
    std::shared_ptr<BreakSchedule> schedule_;
    std::shared_ptr<BreakControls> controls_;
    std::shared_ptr<BreakLocal> local_;
    ActionBridges actions_;
};

}  // namespace lumivex
