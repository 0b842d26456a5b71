#include "platform/JsonLinesHealthStore.h"
#include "platform/ProcessScriptRunner.h"
#include "platform/testing/EventLoop.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

ScriptOutcome runToEnd(ProcessScriptRunner& runner, const ScriptRequest& request) {
    std::optional<ScriptOutcome> outcome;
    runner.run(request, [&](const ScriptOutcome& got) { outcome = got; });
    EXPECT_FALSE(outcome) << "completed inside run()";
    EXPECT_TRUE(testkit::runEventLoopUntil([&] { return outcome.has_value(); }, 20000));
    return outcome.value_or(ScriptOutcome{});
}

ScriptRequest shell(const QString& script, double timeout = 20, qint64 limit = 1024) {
    // The argument vector goes to the program as is: nothing here is parsed by a shell but sh -c's own text.
    return {QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, QStringLiteral("$(touch /tmp/never)")}, timeout,
            limit};
}

TEST(ProcessScriptRunnerTest, DrainsBothPipesKeepsTheLimitAndPassesArgumentsUntouched) {
    ProcessScriptRunner runner;
    auto outcome = runToEnd(runner, shell(QStringLiteral("printf '%s' \"$0\"; echo oops >&2; exit 4")));
    EXPECT_EQ(outcome.status, ScriptOutcome::Status::finished);
    EXPECT_EQ(outcome.exitCode, 4);
    EXPECT_EQ(outcome.standardOutput, QByteArray("$(touch /tmp/never)"));
    EXPECT_EQ(outcome.standardError, QByteArray("oops\n"));

    // Far more than a pipe holds, on both streams at once.
    outcome = runToEnd(runner, shell(QStringLiteral("head -c 3000000 /dev/zero >&2 & head -c 3000000 /dev/zero; wait; "
                                                    "echo done >&2"),
                                     20, 100));
    EXPECT_EQ(outcome.status, ScriptOutcome::Status::finished);
    EXPECT_TRUE(outcome.outputTruncated);
    EXPECT_EQ(outcome.standardOutput.size(), 100);
    EXPECT_EQ(outcome.standardError.size(), 100);
}

TEST(ProcessScriptRunnerTest, StandardInputIsEmptyAndFailuresAreReported) {
    ProcessScriptRunner runner;
    auto outcome = runToEnd(runner, shell(QStringLiteral("cat; echo end")));
    EXPECT_EQ(outcome.standardOutput, QByteArray("end\n"));

    outcome = runToEnd(runner, {QStringLiteral("/nonexistent/script"), {}, 5, 10});
    EXPECT_EQ(outcome.status, ScriptOutcome::Status::failedToStart);
    EXPECT_FALSE(outcome.errorText.isEmpty());

    outcome = runToEnd(runner, shell(QStringLiteral("kill -SEGV $$")));
    EXPECT_EQ(outcome.status, ScriptOutcome::Status::crashed);

    outcome = runToEnd(runner, shell(QStringLiteral("echo started; sleep 300"), 0.3));
    EXPECT_EQ(outcome.status, ScriptOutcome::Status::timedOut);
    EXPECT_EQ(outcome.standardOutput, QByteArray("started\n"));
}

TEST(JsonLinesHealthStoreTest, AppendsOneLinePerSessionAndNeverRewritesEarlierOnes) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Library/MindfulSessions.jsonl");
    JsonLinesHealthStore store(path);
    std::optional<QString> error = QStringLiteral("not called");
    const auto save = [&](Date start, Date end) {
        store.saveMindfulSession(start, end, [&](bool, const std::optional<QString>& e) { error = e; });
    };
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
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QByteArray("{\"endDate\":\"2025-01-06T09:05:00Z\",\"startDate\":\"2025-01-06T09:00:00Z\","
                                   "\"type\":\"mindfulSession\",\"value\":0}"));
    EXPECT_EQ(lines[1], QByteArray("{\"cut"));
    EXPECT_TRUE(lines[2].contains("\"startDate\":\"2025-01-06T09:53:20Z\""));
    EXPECT_TRUE(lines[3].isEmpty());

    JsonLinesHealthStore blocked(dir.path() + QStringLiteral("/Library/MindfulSessions.jsonl/inside"));
    blocked.saveMindfulSession(Date(1), Date(2), [&](bool, const std::optional<QString>& e) { error = e; });
    EXPECT_TRUE(error);
}

}  // namespace
}  // namespace lumivex
