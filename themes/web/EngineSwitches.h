#pragma once

#include <QByteArray>
#include <QByteArrayList>

namespace lumivex::EngineSwitches {

// The engine's switches this program runs it with, for pages drawn in software: one renderer
// process for all of them, the GPU work (what little software drawing needs) in the program's own
// process, no second zygote kept for helper processes that never come, and no second copy of the
// script engine's built-in functions in the renderer.
QByteArrayList ours();

// `given` (the engine's flags from the environment) with each of ours that it does not already
// name; a switch the user gave keeps the user's value.
QByteArray withOurs(const QByteArray& given);

// Puts our switches where the engine reads them when it starts (QTWEBENGINE_CHROMIUM_FLAGS), and
// skips Qt's trial OpenGL context (QT_OPENGL_NO_SANITY_CHECK): made to learn whether OpenGL may be
// used from several threads, it loads the OpenGL driver into a program that never draws with it.
void apply();
// Puts the environment back as it was once the engine has started, so the programs we start
// later (a user's script, the browser) do not inherit what was meant for our engine.
void restore();

}  // namespace lumivex::EngineSwitches
