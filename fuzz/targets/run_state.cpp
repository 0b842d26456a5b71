// A break's "State.json", and the run state the helper receives.
#include "fuzz/DocumentRoundTrip.h"
#include "model/break/State.h"

LUMIVEX_FUZZ_TARGET(run_state) { lumivex::fuzz::checkDocument<lumivex::Break::State>(input); }
