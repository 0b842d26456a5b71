/*
 * Tests how RulesScriptHelper finds, runs and caches rule scripts. An answer has three values
 * throughout: true, false, or none when a script could not run or said nothing usable. The static
 * functions are checked directly, the RunningScriptsTest cases run real shell scripts on the real
 * event loop, and the cache test swaps in a fake runner and a clock moved by hand, so that age and
 * overlapping runs can be set exactly. ScriptFolder supplies the folder wherever a test needs
 * files.
 */
#include "rules/RulesScriptHelper.h"
#include "platform/ProcessScriptRunner.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/FakeDesktopServices.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/ManualQueue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace lumivex {
namespace {

using namespace testkit;

// A temporary tree holding Scripts/Rules, deleted with the object. It must outlive the helper that
// uses it, since the helper's folder callback refers to it; the tests declare it first for that
// reason.
class ScriptFolder {
public:
    ScriptFolder() { QDir().mkpath(rules()); }
    QString rules() const { return dir.path() + QStringLiteral("/Scripts/Rules"); }
    QString add(const QString& name, const QByteArray& body, QFile::Permissions permissions = QFile::ReadOwner |
                                                                                        QFile::WriteOwner |
                                                                                        QFile::ExeOwner) {
        const QString path = rules() + QLatin1Char('/') + name;
        QFile file(path);
        // Opening for writing truncates, so adding a name again replaces the script.
        file.open(QIODevice::WriteOnly);
        // The interpreter line lets the file be executed directly, which is why a body holds shell
        // commands only.
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        file.setPermissions(permissions);
        return path;
    }
    QTemporaryDir dir;
};

// Case and surrounding white space do not matter. Empty output is a plain false, while an unknown
// word such as "on" or "2" gives no answer at all, so the two must not be merged.
TEST(RulesScriptHelperTest, ParsesAnswers) {
    struct Case {
        const char* text;
        std::optional<bool> answer;
    } cases[] = {{" TRUE \n", true}, {"Yes", true}, {"1", true},    {"0", false}, {"No", false},
                 {"", false},        {"\n", false}, {"2", std::nullopt}, {"on", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(RulesScriptHelper::parseResultText(QString::fromUtf8(c.text)), c.answer) << c.text;
}

TEST(RulesScriptHelperTest, RulesFolderIsUsedOnlyWhenTheConfiguredFolderIsTheDefaultOne) {
    ScriptFolder scripts;
    const QString base = scripts.dir.path() + QStringLiteral("/Scripts");
    // The link points at the default folder under another name, so comparing the two paths as text
    // would not be enough. The expected result lies under the default path, not under the link.
    QFile::link(base, scripts.dir.path() + QStringLiteral("/Link"));
    const auto url = [](const QString& path) { return std::optional(QUrl::fromLocalFile(path)); };
    EXPECT_EQ(RulesScriptHelper::rulesFolderFor(url(base), url(base)), base + QStringLiteral("/Rules"));
    EXPECT_EQ(RulesScriptHelper::rulesFolderFor(url(scripts.dir.path() + QStringLiteral("/Link")), url(base)),
              base + QStringLiteral("/Rules"));
    EXPECT_FALSE(RulesScriptHelper::rulesFolderFor(url(scripts.dir.path()), url(base)));
    // Without either folder there is nothing to compare, so there is no rules folder.
    EXPECT_FALSE(RulesScriptHelper::rulesFolderFor(std::nullopt, url(base)));
    EXPECT_FALSE(RulesScriptHelper::rulesFolderFor(url(base), std::nullopt));
}

TEST(RulesScriptHelperTest, ListsRunnableScriptsInDisplayOrder) {
    ScriptFolder scripts;
    // Every file gets the same executable mode from add(), so the names alone decide: the leading
    // dot, the .txt and the upper-case .SH drop out. "Check 2" comes before "Check 10" because
    // digits compare as numbers.
    for (const char* name : {"Check 10.sh", "Check 2.sh", "Away.sh", "Away.bash", ".hidden.sh", "notes.txt", "Run.SH"})
        scripts.add(QString::fromUtf8(name), "echo true");
    RulesScriptHelper helper(std::make_shared<FakeScriptRunner>(), std::make_shared<ManualQueue>(),
                             std::make_shared<VirtualClock>(), [&] { return std::optional(scripts.rules()); });
    EXPECT_EQ(helper.scriptFileNames(), (QStringList{QStringLiteral("Away.bash"), QStringLiteral("Away.sh"),
                                                     QStringLiteral("Check 2.sh"), QStringLiteral("Check 10.sh")}));
}

TEST(RulesScriptHelperTest, StderrGoesToTheLogCleanAndCapped) {
    // The 5000 letters push the text past the limit, so that the cut is exercised as well as the
    // cleaning.
    const QString text = QStringLiteral("bad\x1b[31m red\r\n") + QString(5000, QLatin1Char('x'));
    const QString clean = RulesScriptHelper::loggableText(text);
    EXPECT_FALSE(clean.contains(QChar(0x1b)) || clean.contains(QLatin1Char('\r')) || clean.contains(QLatin1Char('\n')));
    // Only the escape character goes; the printable rest of the sequence, "[31m", stays, and the
    // line break turns into a space.
    EXPECT_TRUE(clean.startsWith(QStringLiteral("bad[31m red ")));
    EXPECT_LE(clean.size(), RulesScriptHelper::stderrLogLimit + 1);
}

// Real scripts through the real runner.
class RunningScriptsTest : public ::testing::Test {
protected:
    // Runs one script and turns the event loop until its answer arrives, so a test can read like a
    // plain call. It also holds the callback to its contract: called exactly once, and never
    // before runScript has returned.
    std::optional<bool> run(const QString& name, bool* delivered = nullptr) {
        bool done = false;
        std::optional<bool> answer;
        helper.runScript(name, true, [&](std::optional<bool> got) {
            EXPECT_FALSE(done) << "delivered twice";
            answer = got;
            done = true;
        });
        EXPECT_FALSE(done) << "delivered inside the call";
        EXPECT_TRUE(runEventLoopUntil([&] { return done; }, 20000)) << name.toStdString();
        if (delivered) *delivered = done;
        return answer;
    }

    // Declared before the helper, so it is destroyed after it and the callback below stays valid
    // for the helper's whole life.
    ScriptFolder scripts;
    RulesScriptHelper helper{std::make_shared<ProcessScriptRunner>(), MainQueue::system(),
                             std::make_shared<VirtualClock>(), [this] { return std::optional(scripts.rules()); }};
};

TEST_F(RunningScriptsTest, AnswersComeFromStandardOutputAndAFailedRunGivesNone) {
    scripts.add(QStringLiteral("Yes.sh"), "echo '  TRUE  '");
    // The exit status outranks the output: "true" followed by exit 3 is still no answer.
    scripts.add(QStringLiteral("Failing.sh"), "echo true; exit 3");
    // The bytes 0xFF 0xFE are not valid UTF-8. The expected answer is false, the same as for empty
    // output, rather than none.
    scripts.add(QStringLiteral("Latin1.sh"), "printf '\\377\\376'");
    scripts.add(QStringLiteral("Noisy.sh"), "printf 'warn\\033[2J\\n' >&2; echo no");
    scripts.add(QStringLiteral("Other.py"), "print(1)");
    // At the end of input, read leaves the variable empty and the script prints its default,
    // "false". A run whose standard input stayed open without data would wait here instead.
    scripts.add(QStringLiteral("Input.sh"), "read line; echo \"${line:-false}\"");
    // Set up before the first run, because the log lines checked below are written while the
    // scripts run.
    LogCapture log;
    EXPECT_EQ(run(QStringLiteral("Yes.sh")), true);
    EXPECT_EQ(run(QStringLiteral("Failing.sh")), std::nullopt);
    EXPECT_EQ(run(QStringLiteral("Latin1.sh")), false);
    EXPECT_EQ(run(QStringLiteral("Noisy.sh")), false);
    EXPECT_EQ(run(QStringLiteral("Other.py")), std::nullopt);
    EXPECT_EQ(run(QStringLiteral("Input.sh")), false) << "stdin is empty";
    EXPECT_EQ(run(QStringLiteral("Missing.sh")), std::nullopt);
    EXPECT_TRUE(log.contains(QStringLiteral("Evaluating rule script: Yes.sh")));
    EXPECT_TRUE(log.contains(QStringLiteral("Rule Unix script result: true")));
    EXPECT_TRUE(log.contains(QStringLiteral("Rule Unix script stderr: warn[2J")));
    EXPECT_TRUE(log.contains(QStringLiteral("Unsupported rule script extension: py")));
}

TEST_F(RunningScriptsTest, AHugeOutputOrAHangingScriptDeliversNoAnswerInsteadOfStalling) {
    // The 4,000,000 letters have no line break, so "true" is glued to their end and the text is no
    // answer even when read whole. What counts is that the run ends despite so much output.
    scripts.add(QStringLiteral("Huge.sh"), "head -c 4000000 /dev/zero | tr '\\0' 'y'; echo true");
    // The script starts a child of its own and writes the child's process number beside itself, as
    // Hangs.sh.child, for the check below.
    scripts.add(QStringLiteral("Hangs.sh"), "sleep 300 & echo $! > \"$0.child\"; sleep 300");
    EXPECT_EQ(run(QStringLiteral("Huge.sh")), std::nullopt);
    // Shortened only after the huge output has been handled, so that run is not cut off by this
    // limit.
    helper.setTimeLimit(0.5);
    LogCapture log;
    EXPECT_EQ(run(QStringLiteral("Hangs.sh")), std::nullopt);
    EXPECT_TRUE(log.contains(QStringLiteral("Rule Unix script error: The script did not finish within 0.5 seconds.")));
    // The whole process group was stopped, the script's own child included.
    QFile child(scripts.rules() + QStringLiteral("/Hangs.sh.child"));
    ASSERT_TRUE(child.open(QIODevice::ReadOnly));
    const QByteArray pid = child.readAll().trimmed();
    // The child may be gone, so that its stat file cannot be opened, or killed but not yet
    // collected by its parent. The second shows as state Z, which follows the parenthesised
    // program name in that file.
    EXPECT_TRUE(runEventLoopUntil([&] {
        QFile status(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
        return !status.open(QIODevice::ReadOnly) || status.readAll().contains(") Z ");
    }));
}

TEST_F(RunningScriptsTest, RefusesNamesOutsideTheRulesFolderAndScriptsOthersCanWrite) {
    scripts.add(QStringLiteral("Open.sh"), "echo true",
                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::WriteOther | QFile::ExeOther);
    ::chmod(QFile::encodeName(scripts.rules() + QStringLiteral("/Open.sh")).constData(), 0777);
    // The target is executable and writable by its owner alone, so a refusal can only come from
    // where it lies, not from its mode.
    QFile outside(scripts.dir.path() + QStringLiteral("/Scripts/Outside.sh"));
    outside.open(QIODevice::WriteOnly);
    outside.write("#!/bin/sh\necho true\n");
    outside.close();
    outside.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The link itself sits in the rules folder under a plain name; only following it shows that
    // the script is elsewhere.
    QFile::link(outside.fileName(), scripts.rules() + QStringLiteral("/Linked.sh"));
    scripts.add(QStringLiteral(".Hidden.sh"), "echo true");

    for (const char* name : {"../Outside.sh", "Linked.sh", "Open.sh", ".Hidden.sh"})
        EXPECT_EQ(run(QString::fromUtf8(name)), std::nullopt) << name;
    // Checked apart from the loop because a name built from a C string would end at the null
    // character. QStringLiteral keeps it, so the whole name reaches the check.
    EXPECT_FALSE(RulesScriptHelper::resolveScript(scripts.rules(), QStringLiteral("a\0b.sh")));
}

TEST_F(RunningScriptsTest, ScriptsOthersMayChangeAreRefusedWithTheReasonLogged) {
    // Each script would answer true; none of them may run.
    struct Case {
        const char* name;
        mode_t mode;
        bool otherOwner;
        const char* reason;
    } cases[] = {{"Group.sh", 0775, false, "other users may change the script"},
                 {"GroupOnly.sh", 0720, false, "other users may change the script"},
                 {"Others.sh", 0702, false, "other users may change the script"},
                 {"Foreign.sh", 0700, true, "the script belongs to another user"}};
    for (const Case& c : cases) {
        if (c.otherOwner && ::geteuid() != 0) continue;  // only root can give a file away
        const QByteArray file = QFile::encodeName(scripts.add(QString::fromUtf8(c.name), "echo true"));
        // The mode is set after add(), which writes the file for its owner only. 0775 and 0720 let
        // the group write, 0702 everyone else; one such bit is enough for a refusal.
        ASSERT_EQ(::chmod(file.constData(), c.mode), 0) << c.name;
        if (c.otherOwner) {
            // The mode stays 0700 and the group is left unchanged by -1, so the owner is the only
            // thing wrong with this script.
            ASSERT_EQ(::chown(file.constData(), 65534, gid_t(-1)), 0) << c.name;
        }
        // A new capture for each case counts only that script's lines; both runs fall within it.
        LogCapture log;
        EXPECT_EQ(run(QString::fromUtf8(c.name)), std::nullopt) << c.name;
        EXPECT_EQ(run(QString::fromUtf8(c.name)), std::nullopt) << c.name;
        // Said once, not at every pass.
        EXPECT_EQ(log.lines().filter(QStringLiteral("Refused to run rule script \"%1\": %2").arg(c.name, c.reason)).size(), 1)
            << c.name;
    }
    // The owner's own script that only the owner may change runs.
    scripts.add(QStringLiteral("Mine.sh"), "echo true");
    EXPECT_EQ(run(QStringLiteral("Mine.sh")), true);
}

// The cache, on a fake runner and a virtual clock.
TEST(RulesScriptCacheTest, StaleAnswersAreReturnedWhileOneRunRenewsThem) {
    ScriptFolder scripts;
    scripts.add(QStringLiteral("Presenting.sh"), "echo true");
    auto runner = std::make_shared<FakeScriptRunner>();
    auto clock = std::make_shared<VirtualClock>();
    // The queue shares the clock, so advancing it moves time for both the queue and the cache.
    auto queue = std::make_shared<ManualQueue>(clock);
    RulesScriptHelper helper(runner, queue, clock, [&] { return std::optional(scripts.rules()); });
    const QString name = QStringLiteral("Presenting.sh");

    // Nothing is cached yet, so the first call starts a run and returns none at once; the second
    // finds that run pending and starts no other.
    EXPECT_EQ(helper.cachedResult(name, false, 10), std::nullopt);
    EXPECT_EQ(helper.cachedResult(name, false, 10), std::nullopt);
    ASSERT_EQ(runner->pending.size(), 1u) << "one run per script at a time";
    runner->finishNext(QByteArray("true"));
    EXPECT_EQ(helper.cachedResult(name, false, 10), true);
    EXPECT_TRUE(runner->pending.empty());

    // One past the permitted age of 10, so the answer is due for renewal.
    clock->advance(11);
    EXPECT_EQ(helper.cachedResult(name, false, 10), true) << "stale but still given";
    EXPECT_EQ(helper.cachedResult(name, false, 10), true);
    ASSERT_EQ(runner->pending.size(), 1u);
    runner->finishNext(QByteArray("perhaps"));  // no answer keeps the old one and its age
    EXPECT_EQ(helper.cachedResult(name, false, 10), true);
    // "perhaps" left the answer as old as before, so the call above started another run straight
    // away.
    ASSERT_EQ(runner->pending.size(), 1u);
    runner->finishNext(QByteArray("no"));
    EXPECT_EQ(helper.cachedResult(name, false, 10), false);

    QFile::remove(scripts.rules() + QLatin1Char('/') + name);
    // A missing script has no answer, even though false was cached a moment ago.
    EXPECT_EQ(helper.cachedResult(name, false, 10), std::nullopt);
    scripts.add(name, "echo true");
    EXPECT_EQ(helper.cachedResult(name, false, 10), std::nullopt) << "the entry was dropped";
    EXPECT_EQ(runner->pending.size(), 1u);
}

}  // namespace
}  // namespace lumivex
