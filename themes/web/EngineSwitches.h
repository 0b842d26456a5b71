#pragma once

#include <QByteArray>
#include <QByteArrayList>

namespace lumivex::EngineSwitches {

// The engine's switches this program runs it with, for a break's pages drawn in software:
// one renderer process for all of them, the GPU work (what little software drawing needs) in
// the program's own process, and no second zygote kept for processes that never come.
QByteArrayList ours();

// `given` (the engine's flags from the environment) with each of ours that it does not already
// name; a switch the user gave keeps the user's value.
QByteArray withOurs(const QByteArray& given);

// Puts them where the engine reads them (QTWEBENGINE_CHROMIUM_FLAGS); before it starts.
void apply();

}  // namespace lumivex::EngineSwitches
