#pragma once

#include "breakhelper/FlashScreenOptions.h"

#include <functional>

namespace lumivex {

// Shows one screen flash and says when it is over. Several flashes may run at once.
class FlashScreenPresenter {
public:
    virtual ~FlashScreenPresenter() = default;
    virtual void present(const FlashScreenOptions& options, std::function<void()> done) = 0;
};

}  // namespace lumivex
