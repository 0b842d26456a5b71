/*
 * Holds the longer bodies of the scheduler's test doubles: a calendar search that fills in a
 * break's dates, an undo stack whose undos feed its redos, and a starter that logs requests. They
 * run synchronously, so a callback is called before the method returns.
 */
#include "scheduler/testing/ServiceDoubles.h"

#include "model/break/Info.h"
#include "model/break/State.h"

namespace lumivex::testkit {

void FakeCalendar::findNextEvent(const std::shared_ptr<Break>& breakModel, bool fromNow,
                                 std::function<void(bool)> completion) {
    ++searches;
    if (duringSearch) duringSearch();
    auto& dates = *breakModel->state()->dates();
    // Kept before the dates are cleared, since the search may start from it.
    const Date previous = dates.nextDue;
    dates.nextDue = dates.nextEnd = dates.nextEventStart = Date::distantFuture();
    if (!events.empty() && now) {
        Date from = now();
        if (!fromNow && !previous.isDistantFuture() && previous > from) from = previous;
        nextEvent.reset();
        for (std::size_t i = 0; i < events.size(); ++i) {
            // An event must start strictly later. At 10:00, with a previous due date of 11:00 and
            // events at 11:00 and 13:00, this finds 13:00, or 11:00 when `fromNow` is set.
            if (!(events[i].first > from)) continue;
            nextEvent = events[i];
            if (i + 1 < events.size()) dates.nextEventStart = events[i + 1].first;
            break;
        }
    }
    if (nextEvent) {
        dates.nextDue = nextEvent->first;
        dates.nextEnd = nextEvent->second;
    }
    breakModel->state()->setStatusString(nextEvent ? QStringLiteral("ready") : QStringLiteral("no more events"));
    // Cleared before the completion, which may start another search.
    finding = false;
    if (completion) completion(nextEvent.has_value());
}

void UndoStack::registerUndo(std::function<void()> work) {
    if (undoing_)
        redo_.push_back({std::move(work), {}});
    else {
        undo_.push_back({std::move(work), {}});
        // A new action drops the redos, but one registered by a redo keeps the rest available.
        if (!redoing_) redo_.clear();
    }
}

void UndoStack::setActionName(const QString& name) {
    if (!undo_.empty()) undo_.back().name = name;
}

bool UndoStack::undo() {
    if (undo_.empty()) return false;
    Entry entry = std::move(undo_.back());
    undo_.pop_back();
    undoing_ = true;
    entry.work();
    undoing_ = false;
    if (!redo_.empty()) redo_.back().name = entry.name;
    return true;
}

bool UndoStack::redo() {
    if (redo_.empty()) return false;
    Entry entry = std::move(redo_.back());
    redo_.pop_back();
    redoing_ = true;
    entry.work();
    redoing_ = false;
    if (!undo_.empty()) undo_.back().name = entry.name;
    return true;
}

void RecordingStarter::requestStart(const std::shared_ptr<Break>& breakModel, bool isManual, bool isPreview) {
    requests.append(breakModel->info()->name() + (isManual ? QStringLiteral(" manual") : QStringLiteral(" scheduled")) +
                    (isPreview ? QStringLiteral(" preview") : QString()));
    // The request is already in the list when the callback runs.
    if (onRequest) onRequest(breakModel);
}

}  // namespace lumivex::testkit
