#pragma once

#include "model/break/Break.h"

#include <QString>

#include <functional>

namespace lumivex {

// Where a break's statistics code comes from: the analytics make it (single-letter and number codes
// that describe a break's configuration) and install their function here at launch. Until they do,
// there is no code, and statsText says so with an empty text rather than a made-up one.
class BreakStatsHook {
public:
    using Function = std::function<QString(const Break&)>;

    // Installs the function; an empty one removes it. Main thread only.
    static void install(Function function);
    static bool isInstalled();
    // The installed function's text for the break, or an empty text while none is installed.
    static QString statsText(const Break& breakModel);
};

}  // namespace lumivex
