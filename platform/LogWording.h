#pragma once

#include <QString>

namespace lumivex::log {

// Why a download or a web page failed, in a user's words, from the transport's own text (Qt's
// network errors, "Host example.com not found"; the web engine's codes, "net::ERR_NAME_NOT_RESOLVED"):
// "the computer is offline", "the server cannot be reached", ... A text it does not know is
// passed on (in lower case and without a closing full stop: it ends the caller's sentence), so
// nothing that went wrong is hidden.
QString networkFailureReason(const QString& transportError);

// Whether the text says the computer has no network (name lookups fail, no route): the one case
// that is routine on a laptop and is said once, not at every retry.
bool isOfflineFailure(const QString& transportError);

}  // namespace lumivex::log
