// Script actions with real files and processes: names, chained results, refusals.
#include "actions/ScriptActionHandoff.h"
#include "actions/ScriptActionPerformer.h"
#include "actions/ScriptFiles.h"
#include "actions/tests/ScriptsFixture.h"
#include "model/break/BreakAction.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakScriptAction.h"
#include "platform/ScriptRunner.h"
#include "platform/testing/EventLoop.h"

#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

// Wires the real manager, runner, handoffs and performer together over a temporary scripts folder.
// The members depend on one another in the order they are declared, so that order must be kept.
struct ScriptActionFixture : ScriptsFixture {
    std::shared_ptr<ScriptsManager> scripts = manager();
    std::shared_ptr<ScriptRunner> runner = ScriptRunner::system();
    std::shared_ptr<ScriptActionHandoffs> handoffs =
        std::make_shared<ScriptActionHandoffs>(scripts, ScriptActionHandoffs::runnerExecutor(runner, 20));
    ScriptActionPerformer performer{scripts, handoffs, runner, host};
    std::shared_ptr<BreakBridge> bridge = BreakBridge::makeBreak();
    QString log = root.path() + QStringLiteral("/calls.txt");

    // Every action made here belongs to the same break, which is what lets one script's result
    // reach the next in separate calls.
    std::shared_ptr<BreakScriptAction> action(const QString& filename) {
        auto a = BreakAction::initWithBreak<BreakScriptAction>(bridge->document());
        a->setScriptFilename(filename);
        return a;
    }
    // A chained script that records its arguments and prints its output lines.
    void chained(const QString& name, const QString& output, int status = 0) {
        // Each run appends its name, argument count and arguments to the log, so
        // "two.scpt:1:gamma" means two.scpt got the single argument gamma. The output goes through
        // printf, which turns a written \n into a line break.
        write(name, QStringLiteral("#!/bin/sh\necho \"%1:$#:$*\" >> '%2'\nprintf '%3'\nexit %4\n")
                        .arg(name, log, output)
                        .arg(status)
                        .toUtf8());
    }
    QStringList calls() const {
        QFile file(log);
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // Waits in the event loop, since the script is a real process. A separate flag marks
    // completion because an empty error already means success.
    std::optional<ActionError> run(const std::shared_ptr<BreakScriptAction>& a) {
        bool done = false;
        std::optional<ActionError> error;
        performer.performAction(a, [&](std::optional<ActionError> e) {
            error = std::move(e);
            done = true;
        });
        EXPECT_TRUE(runEventLoopUntil([&] { return done; }, 20000));
        return error;
    }
};

}  // namespace

TEST(ScriptNames, ListsRunnableScriptsInFileManagerOrder) {
    ScriptActionFixture f;
    f.write("a.app", "x");
    f.write("B.scpt", "x");
    f.write("Break Actions/a.workflow", "x");
    f.write("notes.txt", "x");
    f.write(".hidden.scpt", "x");
    f.write("Script 10.py", "x");
    f.write("Script 2.py", "x");
    // Plain text and hidden files are left out, case does not decide the order, and numbers
    // compare by value, so Script 2 comes before Script 10.
    EXPECT_EQ(f.performer.scriptNames(),
              (QStringList{"a.app", "Break Actions/a.workflow", "B.scpt", "Script 2.py", "Script 10.py"}));
    f.host->storedScriptsURL.reset();
    EXPECT_TRUE(f.performer.scriptNames().isEmpty());
}

TEST(ChainedScripts, EachScriptGetsThePreviousResultOfItsCycle) {
    ScriptActionFixture f;
    f.chained("one.scpt", "alpha\\nbeta\\n");
    f.chained("two.scpt", "");
    f.chained("Break Actions/three.scpt", "gamma");
    f.chained("fails.scpt", "ignored", 3);

    bool firstDone = false, secondDone = false;
    // Both actions are started without waiting in between, so the second must hold back until the
    // first has printed its result.
    f.performer.performAction(f.action("one.scpt"), [&](std::optional<ActionError> e) { firstDone = !e; });
    f.performer.performAction(f.action("Break Actions/three.scpt"), [&](std::optional<ActionError> e) { secondDone = !e; });
    ASSERT_TRUE(runEventLoopUntil([&] { return firstDone && secondDone; }, 20000));
    EXPECT_FALSE(f.run(f.action("two.scpt")));
    const auto failure = f.run(f.action("fails.scpt"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, 2);
    EXPECT_FALSE(f.run(f.action("two.scpt")));
    f.bridge->resetRemainingActions();
    EXPECT_FALSE(f.run(f.action("two.scpt")));
    // The two lines alpha and beta reach three.scpt as two arguments, and its gamma reaches
    // two.scpt. That one prints nothing, so fails.scpt gets none, and since it exits with 3 its
    // output is not passed on.
    EXPECT_EQ(f.calls(), (QStringList{"one.scpt:0:", "Break Actions/three.scpt:2:alpha beta", "two.scpt:1:gamma",
                                      "fails.scpt:0:", "two.scpt:0:", "two.scpt:0:"}));
}

TEST(ChainedScripts, APreviewRunsAloneWithoutThePreviousResult) {
    ScriptActionFixture f;
    f.chained("one.scpt", "alpha");
    f.chained("two.scpt", "");
    EXPECT_FALSE(f.run(f.action("one.scpt")));
    bool done = false;
    // The result alpha is waiting in the break at this point, yet the preview must be run with no
    // arguments.
    f.handoffs->performStandaloneAction(*f.action("two.scpt"), [&](std::optional<ActionError>) { done = true; });
    ASSERT_TRUE(runEventLoopUntil([&] { return done; }, 20000));
    EXPECT_EQ(f.calls().last(), "two.scpt:0:");
    EXPECT_EQ(f.handoffs->handoffCount(), 1u) << "the preview left the break's queue alone";
}

TEST(ScriptRefusals, NamesOutsideTheFolderAndUnsafeFilesNeverRun) {
    ScriptActionFixture f;
    QDir().mkpath(f.root.path() + "/outside");
    QFile::copy("/bin/true", f.root.path() + "/outside/evil.py");
    f.write("Break Actions/Deep/x.py", "print(1)");
    // The link has an acceptable name inside the folder but leads outside it, so checking the name
    // alone would not be enough to refuse it.
    QFile::link(f.root.path() + "/outside/evil.py", f.folder + "/link.py");
    struct { const char* name; qint64 code; } cases[] = {
        {"", 1},
        {"../outside/evil.py", 1},
        {"/bin/true.py", 1},
        {"Break Actions/../../outside/evil.py", 1},
        {"Break Actions/Deep/x.py", 1},
        {"Other/x.py", 1},
        {".hidden.py", 1},
        {"a\\b.py", 1},
        {"link.py", 1},
        {"missing.py", 1},
        {"../outside/evil.scpt", 1},
        {"", 1},
    };
    // Code 1 is expected for a bad name and for a missing file alike.
    for (const auto& c : cases) {
        const auto error = f.run(f.action(QString::fromUtf8(c.name)));
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->code, c.code) << c.name;
        EXPECT_EQ(error->domain, "LumivexAction");
    }
    // Files that the group or others may write to are refused, even though the owner could run
    // them, and with a different error from the one for bad names.
    f.write("shared.py", "print(1)", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    f.write("shared.scpt", "#!/bin/sh\n", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::WriteGroup);
    for (const char* name : {"shared.py", "shared.scpt"}) {
        const auto error = f.run(f.action(name));
        ASSERT_TRUE(error) << name;
        EXPECT_EQ(*error, ActionError::scriptCannotOpen()) << name;
    }
    EXPECT_FALSE(f.scripts->isInstalled("")) << "the folder itself is no script";
    EXPECT_FALSE(f.scripts->isInstalled("."));
}

TEST(ScriptKinds, PythonRunsWithThePythonInterpreterAndOtherKindsCannotOpen) {
    ScriptActionFixture f;
    // Written without the execute permission: a Python file is handed to the interpreter, so it
    // does not need one.
    f.write("ok.py", QStringLiteral("open('%1', 'a').write('python ran\\n')\n").arg(f.log).toUtf8(),
            QFile::ReadOwner | QFile::WriteOwner);
    f.write("bad.py", "raise SystemExit(4)\n", QFile::ReadOwner | QFile::WriteOwner);
    f.write("Tool.app", "x");
    EXPECT_FALSE(f.run(f.action("ok.py")));
    EXPECT_EQ(f.calls(), QStringList{"python ran"});
    // The script exits with 4 but the error code is 2, the same as for the shell script that exits
    // with 3; the exit status itself is not passed on.
    EXPECT_EQ(f.run(f.action("bad.py"))->code, 2);
    EXPECT_EQ(f.run(f.action("Tool.app")), ActionError::scriptCannotOpen());
}

TEST(ScriptFileRules, RelativePathsAreCheckedComponentByComponent) {
    struct { const char* path; bool valid; } cases[] = {
        {"a", true}, {"Break Actions/a.sh", true}, {"", false}, {"/a", false}, {"a/", false}, {"a//b", false},
        {".", false}, {"..", false}, {"a/../b", false}, {".hidden", false}, {"a\\b", false},
    };
    // Only the form of the path is judged: "a" passes with no extension and no such file, while
    // "a//b" and "a/" fail for their empty components.
    for (const auto& c : cases) EXPECT_EQ(ScriptFiles::isValidRelativePath(c.path), c.valid) << c.path;
    // Tested apart from the table because a C string ends at its first null character; this string
    // has a length of one and is not empty.
    EXPECT_FALSE(ScriptFiles::isValidRelativePath(QString(QChar(u'\0'))));
}
