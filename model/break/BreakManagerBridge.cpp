/*
 * Keeps a list of bridge objects in step with the store's breaks and forwards loading, saving,
 * adding, deleting and sorting to the store. Changes come back by notification: the manager calls
 * its observers, and rebuild replaces the whole list. Only load and the two saves check the
 * thread, and a failed check is logged without stopping the call.
 */
#include "model/break/BreakManagerBridge.h"

#include "model/break/Info.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QThread>

#include <mutex>

namespace lumivex {
namespace {

// Reports a call off the main thread and carries on, like the platform's main-thread checker.
void checkMainThread(const char* selector) {
    // Without an application object there is no main thread to compare with, so nothing is
    // reported.
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        log::error(QStringLiteral("Main thread check failed: BreakManager: %1 called on a background thread")
                       .arg(QLatin1String(selector)));
}

}  // namespace

BreakManagerBridge::BreakManagerBridge() : BreakManagerBridge(BreakManager::shared()) {}

BreakManagerBridge::BreakManagerBridge(std::shared_ptr<BreakManager> manager)
    : manager_(std::move(manager)), rebuilds_(manager_->observeRebuilds([this] { rebuild(); })) {}

std::shared_ptr<BreakManagerBridge> BreakManagerBridge::shared() {
    // The bridge keeps the manager it finds on the first call, so a later BreakManager::setShared
    // does not reach it.
    static std::once_flag once;
    static std::shared_ptr<BreakManagerBridge> bridge;
    std::call_once(once, [] { bridge = std::make_shared<BreakManagerBridge>(); });
    return bridge;
}

// Each pass makes new bridges, so a pointer kept from before a save or load is no longer the one
// in the list.
void BreakManagerBridge::rebuild() {
    Bridges bridges;
    for (const auto& breakModel : manager_->breaks()) bridges.push_back(std::make_shared<BreakBridge>(breakModel));
    breaks_ = std::move(bridges);
}

void BreakManagerBridge::load() {
    checkMainThread("load");
    manager_->load();
}

void BreakManagerBridge::saveBreak(const BreakBridge& breakBridge) {
    checkMainThread("saveBreak:");
    manager_->save(breakBridge.document());
}

void BreakManagerBridge::save() {
    checkMainThread("save");
    // The list as it is now: a save can rebuild the bridges but never changes the store's list.
    const BreakManager::Breaks breaks = manager_->breaks();
    for (const auto& breakModel : breaks) manager_->save(breakModel);
}

void BreakManagerBridge::addBreak(const BreakBridge& breakBridge) { manager_->add(breakBridge.document()); }
void BreakManagerBridge::deleteBreak(const BreakBridge& breakBridge) { manager_->deleteBreak(breakBridge.document()); }
void BreakManagerBridge::sortBreaks() { manager_->sort(); }

// The first match wins; an unknown identifier gives null.
std::shared_ptr<BreakBridge> BreakManagerBridge::itemWithIdentifier(const QString& identifier) const {
    for (const auto& bridge : breaks_)
        if (bridge->document()->info()->identifier() == identifier) return bridge;
    return nullptr;
}

}  // namespace lumivex
