// The keyed archive of a shortcut in a previous version's files, as bytes.
#include "core/Version2Import.h"
#include "fuzz/FuzzTarget.h"

LUMIVEX_FUZZ_TARGET(shortcut_archive) { lumivex::Version2Import::unarchiveShortcut(input); }
