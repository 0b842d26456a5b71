#pragma once

#include "platform/BundleInfo.h"

#include <QString>

namespace lumivex {

// What build of the program runs: its edition, version and build, from its Info dictionary.
// Read-only after creation; any thread may ask.
class Stats {
public:
    enum Edition { appStore = 0, setapp = 1, direct = 2, iPad = 3 };

    explicit Stats(BundleInfo info = BundleInfo::main()) : info_(std::move(info)) {}
    static const Stats& shared();

    // Exactly "direct", "setapp" or "ipad"; anything else is the store edition.
    Edition edition() const;
    // "?" when missing or not a text.
    QString version() const;
    QString build() const;

private:
    BundleInfo info_;
};

}  // namespace lumivex
