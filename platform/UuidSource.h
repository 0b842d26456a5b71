#pragma once

#include <QUuid>

#include <memory>

namespace lumivex {

// New identifiers (break identifiers, session identifiers); injected so tests get known ones.
class UuidSource {
public:
    virtual ~UuidSource() = default;
    virtual QUuid make() = 0;

    // Random (version 4) identifiers.
    static std::shared_ptr<UuidSource> system();
};

}  // namespace lumivex
