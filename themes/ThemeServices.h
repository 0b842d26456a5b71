#pragma once

// What the scheduler asks of the theme library at start-up.

namespace lumivex {

class ThemeLibrary {
public:
    virtual ~ThemeLibrary() = default;
    // Collects the connected screens and matches every break's display list to them.
    virtual void prepare() = 0;
};

}  // namespace lumivex
