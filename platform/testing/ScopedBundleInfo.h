#pragma once

#include "platform/BundleInfo.h"

namespace lumivex::testkit {

// Makes BundleInfo::main() answer the given dictionary while it lives.
class ScopedBundleInfo {
public:
    explicit ScopedBundleInfo(const QJsonObject& info) { BundleInfo::setMain(BundleInfo(info)); }
    ~ScopedBundleInfo() { BundleInfo::setMain(std::nullopt); }
    ScopedBundleInfo(const ScopedBundleInfo&) = delete;
    ScopedBundleInfo& operator=(const ScopedBundleInfo&) = delete;
};

}  // namespace lumivex::testkit
