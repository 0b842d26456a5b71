#pragma once

#include "platform/ScriptRunner.h"

namespace lumivex {

// Runs scripts as child processes in their own process group: no shell, both pipes drained as
// output arrives, and the whole group killed at the time limit, at the output limit (when asked)
// and on terminate().
class ProcessScriptRunner final : public ScriptRunner {
public:
    std::shared_ptr<ScriptTask> run(const ScriptRun& run, Completion completion) override;
};

}  // namespace lumivex
