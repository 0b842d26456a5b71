#pragma once

#include "platform/DiagnosticSource.h"

#include <QString>

#include <optional>

namespace lumivex {

// A small record of a crash, written by the crashing process itself and turned into a report at the
// next launch. The handler covers SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT on an alternate stack,
// uses async-signal-safe calls only (the signal, the time, the return addresses and the mapped
// objects), and then lets the crash go on. A signal that already has a handler (a sanitizer's)
// keeps it.
namespace CrashMarker {

// Where the marker goes; installs the handlers once per process. False when nothing was installed.
bool install(const QString& markerPath);

// The crash report of a marker left by an earlier run; none for a missing or unreadable one. Paths
// under `home` are written with "~" in its place.
std::optional<DiagnosticReport> read(const QString& markerPath, const QString& home,
                                     const DiagnosticReport::Environment& environment);

// The GNU build identifier of an ELF file as a UUID (its first 16 bytes); none when it has none.
std::optional<QUuid> buildIdentifier(const QString& path);

}  // namespace CrashMarker

}  // namespace lumivex
