// The settings document as the store reads it, and as the break helper receives it.
#include "fuzz/DocumentRoundTrip.h"
#include "model/settings/Settings.h"

LUMIVEX_FUZZ_TARGET(settings_document) { lumivex::fuzz::checkDocument<lumivex::Settings>(input); }
