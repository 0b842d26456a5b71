#pragma once

#include "settings-ui/base/FlowLayout.h"

namespace lumivex {

// The pages' name for a plain row that wraps: every control at its preferred width.
using WrappingRowLayout = FlowLayout;

}  // namespace lumivex
