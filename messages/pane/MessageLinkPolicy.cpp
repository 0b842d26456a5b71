/*
 * Lets only web links with a host through to the opener, so a refused address or an empty opener
 * ends in false.
 */
#include "messages/pane/MessageLinkPolicy.h"

namespace lumivex {

bool isOpenableLink(const QUrl& url) {
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty();
}

bool openLinkIfAllowed(const QUrl& url, const std::function<void(const QUrl&)>& opener) {
    if (!isOpenableLink(url) || !opener) return false;
    opener(url);
    return true;
}

}  // namespace lumivex
