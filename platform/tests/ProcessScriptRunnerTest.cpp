/*
 * Runs real programs through the script runner and checks how their output, exit and errors are
 * reported, then checks the file that stores mindful sessions. The runner tests go through
 * runToEnd, which starts a run and turns the event loop until the completion callback has stored a
 * result. Scripts that start children write the child's process number to a file, so that a test
 * can follow the child after the run has ended. The store test needs no event loop, because its
 * callback comes during the call.
 */
#include "platform/JsonLinesHealthStore.h"
#include "platform/ProcessScriptRunner.h"
#include "platform/testing/EventLoop.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace lumivex {
namespace {

struct Finished {
    ScriptResult result;
    std::shared_ptr<ScriptTask> task;
};

// Gives back the task with the result so that callers can still question it after the end. If no
// result comes within 20 seconds, the test is marked as failed and a default result is returned.
Finished runToEnd(const ScriptRun& run, const std::function<void(ScriptTask&)>& whileRunning = {}) {
    std::optional<ScriptResult> result;
    auto task = ScriptRunner::system()->run(run, [&](const ScriptResult& got) { result = got; });
    // Completion must come later through the event loop, so that a caller holds the task before
    // its callback runs.
    EXPECT_FALSE(result) << "completed inside run()";
    if (whileRunning) whileRunning(*task);
    EXPECT_TRUE(testkit::runEventLoopUntil([&] { return result.has_value(); }, 20000));
    return {result.value_or(ScriptResult{}), task};
}

ScriptRun shell(const QString& script) {
    ScriptRun run;
    run.program = QStringLiteral("/bin/sh");
    // With -c, the argument after the script becomes $0; further ones would become $1 and so on.
    run.arguments = {QStringLiteral("-c"), script, QStringLiteral("sh")};
    run.timeLimit = 20;
    return run;
}

// Gone, or a zombie waiting for its new parent to reap it.
bool processEnded(const QByteArray& pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray line = stat.readAll();
    // The program name stands in parentheses and may itself contain some, so the last one is
    // searched for. In "42 (sleep) Z 1" it is at index 9 and the state letter at 11. If the
    // process vanishes before the read and nothing is found, the answer is false, and a caller
    // that polls learns the truth when the next open fails.
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) == "Z";
}

TEST(ProcessScriptRunnerTest, ArgumentsReachTheProgramUntouchedWithoutAShell) {
    QTemporaryDir dir;
    const QString marker = dir.path() + QStringLiteral("/touched");
    ScriptRun run;
    run.program = QStringLiteral("/bin/echo");
    // A shell would run the first argument, end the command at the semicolon and expand the star.
    // Echo printing them literally, and the marker file staying absent, show that no shell took
    // part.
    run.arguments = {QStringLiteral("$(touch ") + marker + QLatin1Char(')'), QStringLiteral("a b"), QStringLiteral(";"),
                     QStringLiteral("*")};
    const auto result = runToEnd(run).result;
    EXPECT_TRUE(result.succeeded()) << result.error.toStdString();
    EXPECT_EQ(result.standardOutput, "$(touch " + marker.toUtf8() + ") a b ; *\n");
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(ProcessScriptRunnerTest, HowARunEnds) {
    using Status = ScriptResult::Status;
    struct Case {
        const char* name;
        ScriptRun run;
        Status status;
        int exitCode;
        QByteArray output;
        QString errorStart;  // empty: the run succeeded
    };
    ScriptRun withInput = shell(QStringLiteral("cat"));
    withInput.input = "from stdin";
    ScriptRun missing;
    missing.program = QStringLiteral("/nonexistent/script");
    ScriptRun slow = shell(QStringLiteral("echo started; sleep 300"));
    // The script sleeps far beyond this limit, and its "started" line must still be in the result
    // after it is stopped.
    slow.timeLimit = 0.3;
    // No argument follows $0 in shell(), so "$1" is empty and the first script prints nothing to
    // standard output. The second one ends only if standard input is already at its end; an
    // inherited terminal would leave cat waiting.
    const Case cases[] = {
        {"exit status", shell(QStringLiteral("printf '%s' \"$1\"; echo oops >&2; exit 4")), Status::finished, 4, "",
         QStringLiteral("The script failed with exit status 4.")},
        {"empty standard input", shell(QStringLiteral("cat; echo end")), Status::finished, 0, "end\n", {}},
        {"given standard input", withInput, Status::finished, 0, "from stdin", {}},
        {"missing program", missing, Status::failedToStart, -1, "", QStringLiteral("Unable to start")},
        {"crash", shell(QStringLiteral("kill -SEGV $$")), Status::crashed, -1, "",
         QStringLiteral("The script ended abnormally.")},
        {"time limit", slow, Status::timedOut, -1, "started\n", QStringLiteral("The script did not finish within")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = runToEnd(c.run).result;
        EXPECT_EQ(result.status, c.status);
        // Rows with -1 make no claim about the exit code.
        if (c.exitCode >= 0) {
            EXPECT_EQ(result.exitCode, c.exitCode);
        }
        EXPECT_EQ(result.standardOutput, c.output);
        EXPECT_EQ(result.succeeded(), c.errorStart.isEmpty());
        EXPECT_TRUE(result.error.startsWith(c.errorStart)) << result.error.toStdString();
    }
    EXPECT_EQ(runToEnd(cases[0].run).result.standardError, QByteArray("oops\n"));
}

TEST(ProcessScriptRunnerTest, OutputPastTheLimitIsDroppedOrStopsTheProgram) {
    // Far more than a pipe holds, on both streams at once: both are drained, so the script ends.
    ScriptRun flood = shell(QStringLiteral("head -c 3000000 /dev/zero >&2 & head -c 3000000 /dev/zero; wait; exit 0"));
    flood.outputLimit = 100;
    // The program may run on to its own end while the surplus is thrown away. Status and exit code
    // then look normal, but succeeded() must still be false because the output is incomplete.
    flood.stopAtOutputLimit = false;
    auto result = runToEnd(flood).result;
    EXPECT_EQ(result.status, ScriptResult::Status::finished);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.outputLimitExceeded);
    EXPECT_FALSE(result.succeeded());
    // The limit holds for each stream separately, so both keep 100 bytes.
    EXPECT_EQ(result.standardOutput.size(), 100);
    EXPECT_EQ(result.standardError.size(), 100);

    ScriptRun chatty;
    // This program never ends by itself. With stopAtOutputLimit left at its default, the runner
    // has to stop it, and it keeps exactly the allowed number of bytes.
    chatty.program = QStringLiteral("/usr/bin/yes");
    chatty.outputLimit = 4096;
    result = runToEnd(chatty).result;
    EXPECT_EQ(result.status, ScriptResult::Status::outputLimitExceeded);
    EXPECT_EQ(result.standardOutput.size(), 4096);
    EXPECT_EQ(result.error, QStringLiteral("The script wrote more output than allowed."));
}

TEST(ProcessScriptRunnerTest, StoppingARunStopsWhatTheScriptStarted) {
    QTemporaryDir dir;
    const QString pidFile = dir.path() + QStringLiteral("/pid");
    // The shell starts a sleep, records its process number and waits for it. Ending the shell
    // alone would leave the sleep running for up to 300 seconds.
    const QString script = QStringLiteral("sleep 300 & echo $! > '%1'; wait").arg(pidFile);
    // Empty while the file is missing, and also in the moment when the shell has created it but
    // not yet written the number.
    const auto childPid = [&] {
        QFile file(pidFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    };

    ScriptRun timed = shell(script);
    timed.timeLimit = 0.5;
    auto finished = runToEnd(timed);
    EXPECT_EQ(finished.result.status, ScriptResult::Status::timedOut);
    ASSERT_FALSE(childPid().isEmpty());
    // The child may end slightly after the run is reported as over, so this polls instead of
    // checking once.
    EXPECT_TRUE(testkit::runEventLoopUntil([&] { return processEnded(childPid()); }, 5000));
    EXPECT_FALSE(finished.task->isRunning());

    // With the old file still there, the wait below would end at once on the first child's number,
    // and the second child might not exist yet when the run is terminated.
    QFile::remove(pidFile);
    finished = runToEnd(shell(script), [&](ScriptTask& task) {
        EXPECT_TRUE(task.isRunning());
        ASSERT_TRUE(testkit::runEventLoopUntil([&] { return !childPid().isEmpty(); }, 5000));
        task.terminate();
    });
    EXPECT_FALSE(finished.result.succeeded());
    EXPECT_TRUE(testkit::runEventLoopUntil([&] { return processEnded(childPid()); }, 5000));
}

TEST(JsonLinesHealthStoreTest, AppendsOneLinePerSessionAndNeverRewritesEarlierOnes) {
    QTemporaryDir dir;
    // The Library folder does not exist yet, so the store has to create it.
    const QString path = dir.path() + QStringLiteral("/Library/MindfulSessions.jsonl");
    JsonLinesHealthStore store(path);
    // Starts with a text so that the first check fails unless the callback really ran and cleared
    // it.
    std::optional<QString> error = QStringLiteral("not called");
    const auto save = [&](Date start, Date end) {
        store.saveMindfulSession(start, end, [&](bool, const std::optional<QString>& e) { error = e; });
    };
    // Dates count seconds from the start of 2001 in UTC, so 757846800 is 2025-01-06 09:00:00, and
    // 300 more make 09:05:00.
    save(Date(757846800), Date(757847100));
    EXPECT_FALSE(error);
    // A line cut short earlier does not swallow the next one.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("{\"cut");
    file.close();
    save(Date(757850000), Date(757850060));
    EXPECT_FALSE(error);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The pieces are the first session, the cut line, the second session and the empty rest after
    // the final newline. The store must therefore end the cut line before it writes its own.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QByteArray("{\"endDate\":\"2025-01-06T09:05:00Z\",\"startDate\":\"2025-01-06T09:00:00Z\","
                                   "\"type\":\"mindfulSession\",\"value\":0}"));
    EXPECT_EQ(lines[1], QByteArray("{\"cut"));
    EXPECT_TRUE(lines[2].contains("\"startDate\":\"2025-01-06T09:53:20Z\""));
    EXPECT_TRUE(lines[3].isEmpty());

    // This path treats the existing file as a folder, so it cannot be created and the failure must
    // reach the callback.
    JsonLinesHealthStore blocked(dir.path() + QStringLiteral("/Library/MindfulSessions.jsonl/inside"));
    blocked.saveMindfulSession(Date(1), Date(2), [&](bool, const std::optional<QString>& e) { error = e; });
    EXPECT_TRUE(error);
}

}  // namespace
}  // namespace lumivex
