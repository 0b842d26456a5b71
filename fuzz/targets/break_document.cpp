// A break's "Config.json", and the break document the helper receives.
#include "fuzz/DocumentRoundTrip.h"
#include "model/break/Break.h"

LUMIVEX_FUZZ_TARGET(break_document) { lumivex::fuzz::checkDocument<lumivex::Break>(input); }
