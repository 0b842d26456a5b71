#pragma once

#include "platform/media/ScriptRunner.h"

namespace lumivex {

// QProcess with an argument list: the program is started directly, never through a shell, so no
// text reaches a command line. The time limit and the output limit kill the program.
class QtScriptRunner final : public ScriptRunner {
public:
    std::shared_ptr<ScriptTask> run(const ScriptRun& run, Completion completion) override;
};

}  // namespace lumivex
