// The real process runner: arguments reach the program untouched, limits hold.
#include "platform/media/ScriptRunner.h"
#include "platform/testing/EventLoop.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

// Turns the event loop until the completion has stored its result. If none comes in time, the
// expectation fails and a default ScriptResult goes back, so the caller's checks still run.
ScriptResult runToEnd(const ScriptRun& run) {
    std::optional<ScriptResult> result;
    ScriptRunner::system()->run(run, [&](const ScriptResult& r) { result = r; });
    EXPECT_TRUE(runEventLoopUntil([&] { return result.has_value(); }, 20000));
    return result.value_or(ScriptResult{});
}

}  // namespace

TEST(ScriptRunner, ArgumentsAreNeverInterpretedByAShell) {
    QTemporaryDir dir;
    const QString marker = dir.path() + "/touched";
    ScriptRun run;
    run.program = "/bin/echo";
    // A shell would run the substitution, end the command at the semicolon and expand the star;
    // echo given them untouched prints them joined by single spaces.
    run.arguments = {"$(touch " + marker + ")", "a b", ";", "*"};
    const ScriptResult result = runToEnd(run);
    EXPECT_TRUE(result.succeeded()) << result.error.toStdString();
    EXPECT_EQ(result.standardOutput, "$(touch " + marker.toUtf8() + ") a b ; *\n");
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(ScriptRunner, InputExitStatusAndStartFailures) {
    ScriptRun cat;
    cat.program = "/bin/cat";
    // cat ends only when its input does, so the runner must also close the pipe after writing.
    cat.input = "from stdin";
    EXPECT_EQ(runToEnd(cat).standardOutput, "from stdin");

    ScriptRun failing;
    failing.program = "/bin/sh";
    failing.arguments = {"-c", "echo oops >&2; exit 7"};
    const ScriptResult failed = runToEnd(failing);
    EXPECT_FALSE(failed.succeeded());
    EXPECT_EQ(failed.exitCode, 7);
    EXPECT_EQ(failed.standardError, "oops\n");

    ScriptRun missing;
    missing.program = "/nonexistent/program";
    // A failed start has to reach the completion too, or runToEnd would return an empty error.
    EXPECT_TRUE(runToEnd(missing).error.startsWith("Unable to start"));
}

TEST(ScriptRunner, TimeAndOutputLimitsEndTheProgram) {
    ScriptRun slow;
    slow.program = "/bin/sleep";
    slow.arguments = {"30"};
    slow.timeLimit = 0.2;
    const ScriptResult timedOut = runToEnd(slow);
    EXPECT_TRUE(timedOut.timedOut);
    EXPECT_FALSE(timedOut.succeeded());

    ScriptRun chatty;
    // yes never stops by itself, so only the output limit can end this run.
    chatty.program = "/usr/bin/yes";
    chatty.outputLimit = 4096;
    const ScriptResult limited = runToEnd(chatty);
    EXPECT_TRUE(limited.outputLimitExceeded);
    // Exactly the limit is kept, 2048 lines of "y\n", however much more was written.
    EXPECT_EQ(limited.standardOutput.size(), 4096);
    EXPECT_FALSE(limited.succeeded());
}
