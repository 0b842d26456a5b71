#pragma once

#include "platform/ScriptRunner.h"

#include <memory>

namespace lumivex {

// Runs scripts as child processes in their own process group: no shell, stdin from /dev/null, both
// pipes drained as output arrives (beyond the limit it is read and dropped), and the whole group
// killed when the time limit passes. Completions come on the thread that called run().
class ProcessScriptRunner final : public ScriptRunner {
public:
    ProcessScriptRunner();
    ~ProcessScriptRunner() override;

    void run(const ScriptRequest& request, Completion completion) override;

private:
    struct Run;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace lumivex
