#include "core/GroupContainer.h"

#include "platform/AppGroup.h"
#include "platform/BundleInfo.h"

#include <QFileInfo>

namespace lumivex {
namespace {

std::optional<QUrl> cachedURL;

}  // namespace

std::optional<QUrl> GroupContainer::groupContainerURL() {
    if (cachedURL) return cachedURL;

    std::optional<QUrl> url;
    if (const auto group = BundleInfo::main().stringForKey(QStringLiteral("ZarvoProductGroupIdentifier"))) {
        url = AppGroup::containerURL(*group);
    }
    // Only when our own folder is missing does the shared group get a look; if neither exists the
    // primary folder is still the answer, and callers create what they need below it.
    if (!url || !QFileInfo::exists(url->toLocalFile())) {
        if (const auto fallback = AppGroup::containerURL(fallbackGroupIdentifier);
            fallback && QFileInfo::exists(fallback->toLocalFile())) {
            url = fallback;
        }
    }
    if (url) cachedURL = url;
    return url;
}

void GroupContainer::resetCache() { cachedURL.reset(); }

}  // namespace lumivex
