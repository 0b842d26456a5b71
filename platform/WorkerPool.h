#pragma once

#include "platform/MainQueue.h"

namespace lumivex::WorkerPool {

// Runs the block on a worker thread of the process's pool: an idle one, else a new one. For work
// that may wait on another process (a bus, a sound server, a disk) and must not hold up the main
// thread. Results come back through a HandOver. The threads live as long as the process; a block
// still waiting on something when the program exits does not hold up its exit.
void run(Work work);

}  // namespace lumivex::WorkerPool
