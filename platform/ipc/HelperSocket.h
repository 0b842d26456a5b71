#pragma once

#include <QString>

#include <optional>

namespace lumivex::HelperSocket {

// The folder of the break helper's socket: "$XDG_RUNTIME_DIR/lumivex", or "/tmp/lumivex-<uid>" without
// a runtime folder. It is created with mode 0700 by whichever program comes first; an existing one
// must be a real folder (no link), owned by us, with mode 0700, or it is refused: anyone who could
// write there could put a socket of theirs in our place. None, with the reason, when refused.
std::optional<QString> directory(QString* error = nullptr);
// The socket itself: "<directory>/break.sock".
std::optional<QString> path(QString* error = nullptr);

}  // namespace lumivex::HelperSocket
