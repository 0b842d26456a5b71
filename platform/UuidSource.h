#pragma once

#include <QUuid>

namespace lumivex {

// New identifiers (break identifiers, session identifiers); injected so tests get known ones.
class UuidSource {
public:
    virtual ~UuidSource() = default;
    virtual QUuid make() = 0;
};

}  // namespace lumivex
