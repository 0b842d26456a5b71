// The windows tests run on two offscreen screens: the platform is chosen before the test program's
// application starts, so it is set while the program loads.
#include <cstdlib>

namespace {
const bool screensChosen = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen:configfile=" LUMIVEX_TEST_SCREENS, 1);
    return true;
}();
}  // namespace
