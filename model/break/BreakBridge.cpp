/*
 * Presents one break as a set of bridges over its parts, all built on the same shared Break. Most
 * calls go straight to that break. Actions are held twice, as bridges in actions_ and as models in
 * the break, so adding, moving and removing an action each update both lists.
 */
#include "model/break/BreakBridge.h"

#include "model/break/Action.h"
#include "model/break/BreakAction.h"
#include "model/break/BreakControls.h"
#include "model/break/BreakDisplay.h"
#include "model/break/BreakInfo.h"
#include "model/break/BreakIntervals.h"
#include "model/break/BreakLocal.h"
#include "model/break/BreakSchedule.h"
#include "model/break/BreakState.h"
#include "model/break/BreakStatsHook.h"

namespace lumivex {
namespace {

// Moves the given items to the target index: each is taken out where it first occurs (which moves
// the target down when it was before it), then all go in at the target, or at the end when the
// target lies outside the list. Items that were not in the list go in all the same.
template <typename T, typename Same>
void moveItems(std::vector<T>& list, const std::vector<T>& items, qint64 target, Same same) {
    // The target counts positions in the list as it was before the call. With [A, B, C, D], items
    // {A, C} and target 3, taking out A lowers the target to 2, taking out C lowers it to 1, and
    // inserting into [B, D] gives [B, A, C, D]. The items must be a separate vector from the list,
    // because the list is changed while they are read.
    for (const T& item : items) {
        const auto found = std::find_if(list.begin(), list.end(), [&](const T& entry) { return same(entry, item); });
        if (found == list.end()) continue;
        const auto position = static_cast<qint64>(found - list.begin());
        list.erase(found);
        // Position and target both refer to the list as it stood just before this erase, so they
        // can be compared even after earlier items have gone.
        if (position < target) --target;
    }
    // A target equal to the size is valid and inserts at the end. A negative target is never
    // lowered by the loop, and it appends too.
    if (target >= 0 && target <= static_cast<qint64>(list.size()))
        list.insert(list.begin() + target, items.begin(), items.end());
    else
        list.insert(list.end(), items.begin(), items.end());
}

}  // namespace

// The parts are built from document_ and not from the parameter, which is empty once it has been
// moved from. This relies on document_ being declared first in the class, since members are
// initialised in declaration order. The model must not be null, as its actions are read in the
// body.
BreakBridge::BreakBridge(std::shared_ptr<Break> model)
    : document_(std::move(model)),
      wrappedState_(std::make_shared<BreakState>(document_)),
      info_(std::make_shared<BreakInfo>(document_)),
      schedule_(std::make_shared<BreakSchedule>(document_)),
      controls_(std::make_shared<BreakControls>(document_)),
      local_(std::make_shared<BreakLocal>(document_)) {
    for (const auto& action : document_->actions()) actions_.push_back(BreakAction::makeBridge(document_, action));
}

BreakBridge::~BreakBridge() = default;

std::shared_ptr<BreakBridge> BreakBridge::makeBreak() { return std::make_shared<BreakBridge>(std::make_shared<Break>()); }

std::shared_ptr<BreakBridge> BreakBridge::decodeFromJSON(const QByteArray& data) {
    try {
        // Only a DecodingError leads to a new break; any other exception passes on to the caller.
        return std::make_shared<BreakBridge>(Break::decodeDocument(data));
    } catch (const DecodingError&) {
        return makeBreak();
    }
}

bool BreakBridge::haveSeenChanges() const { return document_->haveSeenChanges(); }
bool BreakBridge::hasChanges() const { return document_->hasChanges(); }

std::vector<std::shared_ptr<BreakDisplay>> BreakBridge::displays() const {
    std::vector<std::shared_ptr<BreakDisplay>> result;
    for (const auto& display : document_->displays()) result.push_back(std::make_shared<BreakDisplay>(document_, display));
    return result;
}

// Builds bridges for all displays and keeps one, so two calls return different objects over the
// same display. Compare the displays behind them, not the bridge pointers.
std::shared_ptr<BreakDisplay> BreakBridge::themeDisplay() const {
    const auto list = displays();
    return list.empty() ? nullptr : list[0];
}

std::shared_ptr<BreakDisplay> BreakBridge::otherDisplay() const {
    const auto list = displays();
    return list.size() < 2 ? nullptr : list[1];
}

BreakBridge::ActionBridges BreakBridge::remainingActions() const {
    ActionBridges result;
    // These bridges are never the objects held in actions_, even where they wrap the same action,
    // so they can't be used where bridges are matched by pointer, as in moveActions.
    for (const auto& action : document_->remainingActions()) result.push_back(BreakAction::makeBridge(document_, action));
    return result;
}

void BreakBridge::setState(const BreakState& state) {
    // The model changes first, so the new wrapper is built from a break that already has the new
    // state. A caller that kept the pointer from an earlier state() call still holds the old
    // wrapper.
    document_->setState(state.breakModel()->state());
    wrappedState_ = std::make_shared<BreakState>(document_);
}

std::optional<QByteArray> BreakBridge::json() const { return document_->json(); }
QString BreakBridge::stats() const { return BreakStatsHook::statsText(*document_); }

double BreakBridge::timeIntervalSkip() { return BreakIntervals::skip; }
double BreakBridge::timeIntervalPreview() { return BreakIntervals::preview; }
double BreakBridge::timeIntervalFrequency() { return BreakIntervals::frequency; }
double BreakBridge::timeIntervalIgnoreIdle() { return BreakIntervals::ignoreIdle; }
double BreakBridge::timeIntervalTreatAsIdle() { return BreakIntervals::treatAsIdle; }

double BreakBridge::frequencyTimeInterval() const { return document_->frequencyTimeInterval(); }
double BreakBridge::durationTimeInterval() const { return document_->durationTimeInterval(); }
bool BreakBridge::isCalendarBased() const { return document_->isCalendarBased(); }
bool BreakBridge::canPostpone() const { return document_->canPostpone(); }
bool BreakBridge::canSkip() const { return document_->canSkip(); }
qint64 BreakBridge::postponesRemaining() const { return document_->postponesRemaining(); }
qint64 BreakBridge::skipsRemaining() const { return document_->skipsRemaining(); }
QString BreakBridge::countersString() const { return document_->countersString(); }

void BreakBridge::addAction(std::shared_ptr<BreakAction> action) {
    // The model pointer is taken out before the bridge is moved into the snapshot, because the
    // parameter is empty after that.
    auto model = action->action();
    actions_.push_back(std::move(action));
    document_->addAction(std::move(model));
}

void BreakBridge::moveActions(const ActionBridges& actions, qint64 toIndex) {
    // Both lists get the same index, so they stay in step only if they were in the same order
    // before the call. Bridges match by pointer here: one that is not in the snapshot is inserted
    // as an extra entry.
    moveItems(actions_, actions, toIndex, [](const auto& a, const auto& b) { return a == b; });
    // This is a copy; the break sees the new order only through setActions below.
    Break::ActionList models = document_->actions();
    Break::ActionList moved;
    for (const auto& bridge : actions) moved.push_back(bridge->action());
    moveItems(models, moved, toIndex, [](const auto& a, const auto& b) { return *a == *b; });
    document_->setActions(std::move(models));
}

void BreakBridge::removeAction(const BreakAction& action) {
    // The identifier is copied first because the snapshot may hold the last reference to the given
    // bridge. Erasing would then destroy it, and the second pass over the models still needs the
    // text.
    const QString identifier = action.action()->identifier();
    std::erase_if(actions_, [&](const auto& bridge) { return bridge->action()->identifier() == identifier; });
    Break::ActionList models = document_->actions();
    std::erase_if(models, [&](const auto& model) { return model->identifier() == identifier; });
    document_->setActions(std::move(models));
}

// The snapshot in actions_ stays as it is, since only the break's remaining actions are addressed.
void BreakBridge::removeRemainingAction(const BreakAction& action) { document_->removeRemainingAction(*action.action()); }

void BreakBridge::resetRemainingActions() { document_->resetRemainingActions(); }

}  // namespace lumivex
