#pragma once

#include <QUrl>

#include <functional>

namespace lumivex {

// Which addresses a message may send the user to: https ones only, whatever case the scheme is
// written in (catalog validation accepts "HTTPS", so such an action must work), with a host.
bool isOpenableLink(const QUrl& url);

// Opens an openable link with the opener (the desktop's browser in the program); anything else is
// dropped. True when it was opened.
bool openLinkIfAllowed(const QUrl& url, const std::function<void(const QUrl&)>& opener);

}  // namespace lumivex
