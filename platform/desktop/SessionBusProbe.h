#pragma once

#include <QString>

namespace lumivex::SessionBusProbe {

enum class Answer {
    answers,  // it completed the handshake (or its address is not a local socket, which is not tried)
    refused,  // nothing listens there
    silent,   // it took the connection but said nothing in time: a bus that hangs
};

// Whether a bus answers at `address` (the session bus's when empty) within `timeoutMs`, asked on a
// socket of our own. Qt connects to buses one at a time on a thread of its own: a bus that takes
// the connection but never answers would hold up every other connection, the main thread's
// included, so no connection is handed to Qt before the bus has answered here.
Answer ask(const QString& address, int timeoutMs);

// Before the application object is made. With a session bus that hangs, Qt's own users of it (the
// accessibility bridge, the check for a global menu bar) would hold up the main thread for as long
// as it hangs; for this run they are kept off it, and the log says so.
void keepQtOffASilentBus(int timeoutMs = 500);

}  // namespace lumivex::SessionBusProbe
