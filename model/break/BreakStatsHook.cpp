/*
 * Keeps one replaceable statistics function for the whole program and calls it on request.
 */
#include "model/break/BreakStatsHook.h"

namespace lumivex {
namespace {

// A static inside the function exists from first use, whatever order other files' globals are
// built in.
BreakStatsHook::Function& installed() {
    static BreakStatsHook::Function function;
    return function;
}

}  // namespace

void BreakStatsHook::install(Function function) { installed() = std::move(function); }

bool BreakStatsHook::isInstalled() { return static_cast<bool>(installed()); }

QString BreakStatsHook::statsText(const Break& breakModel) {
    const Function& function = installed();
    return function ? function(breakModel) : QString();
}

}  // namespace lumivex
