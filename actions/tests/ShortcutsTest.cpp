// User commands run as shortcuts, with real files and processes.
#include "actions/ShortcutActionPerformer.h"
#include "actions/ShortcutsService.h"
#include "model/break/BreakAction.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakShortcutAction.h"
#include "model/break/ShortcutAction.h"
#include "platform/ScriptRunner.h"
#include "platform/testing/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

// Writes small scripts and desktop entries to a temporary folder, runs them as real processes
// through the performer and checks what they left behind. A test puts a command in place with
// write(), starts it with run(), and reads from calls() what the scripts appended to a log that
// lies outside the command folder. The members are declared in dependency order: the two paths
// come from the temporary folder, and the performer is built on the service. The service asks for
// its folder through a lambda that captures the fixture.
struct ShortcutsFixture {
    QTemporaryDir root;
    QString folder = root.path() + "/Shortcuts";
    QString log = root.path() + "/calls.txt";
    std::shared_ptr<ShortcutsService> service = std::make_shared<ShortcutsService>(
        [this]() -> std::optional<QString> { return folder; }, ScriptRunner::system());
    ShortcutActionPerformer performer{service};
    std::shared_ptr<BreakBridge> bridge = BreakBridge::makeBreak();

    ShortcutsFixture() { QDir().mkpath(folder); }
    // The executable bit decides whether a plain file counts as a command, so tests pass false for
    // desktop entries and for files that must not be offered.
    void write(const QString& name, const QByteArray& content, bool executable = true) {
        QFile file(folder + "/" + name);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        file.close();
        QFile::setPermissions(file.fileName(), QFile::ReadOwner | QFile::WriteOwner |
                                                   (executable ? QFile::ExeOwner : QFile::Permissions()));
    }
    std::optional<ActionError> run(const QString& identifier, const QString& input) {
        auto action = BreakAction::initWithBreak<BreakShortcutAction>(bridge->document());
        auto& model = static_cast<Break::ShortcutAction&>(*action->action());
        model.shortcutIdentifier = identifier;
        model.input = input;
        bool done = false;
        std::optional<ActionError> error;
        // The completion writes to locals of this method, so the event loop has to run until it
        // was called before the error can be returned.
        performer.performAction(action, [&](std::optional<ActionError> e) {
            error = e;
            done = true;
        });
        EXPECT_TRUE(runEventLoopUntil([&] { return done; }, 20000));
        return error;
    }
    QString calls() const {
        QFile file(log);
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }
};

}  // namespace

TEST(Shortcuts, RunsTheCommandWithItsInputOrNone) {
    ShortcutsFixture f;
    // The script logs its argument count and then the arguments. "1:hello world" proves that the
    // input arrived as one argument despite its space, and "0:" that an empty input passes no
    // argument instead of an empty one.
    f.write("record", QString("#!/bin/sh\necho \"$#:$*\" >> '%1'\n").arg(f.log).toUtf8());
    EXPECT_FALSE(f.run("record", "hello world"));
    EXPECT_FALSE(f.run("record", ""));
    EXPECT_EQ(f.calls(), "1:hello world\n0:\n");
}

TEST(Shortcuts, DesktopEntriesRunTheirExecLine) {
    ShortcutsFixture f;
    // The input replaces %u, and sh -c hands the first word after its command to the script as $0,
    // so "memo" is what gets echoed. The file has no executable bit, because the Exec line is what
    // runs.
    f.write("note.desktop", QString("[Desktop Entry]\nName=Take a note\nExec=/bin/sh -c \"echo $0 >> '%1'\" %u\n").arg(f.log).toUtf8(), false);
    // %F turns into the input, %i disappears without leaving an empty argument, and %% becomes one
    // percent sign.
    EXPECT_EQ(ShortcutsService::desktopCommand("[Desktop Entry]\nExec=tool --flag %F %i 100%%\n", "in"),
              (QStringList{"tool", "--flag", "in", "100%"}));
    // An Exec key in another group does not count, and the result is an empty list.
    EXPECT_EQ(ShortcutsService::desktopCommand("[Other]\nExec=tool\n", ""), QStringList{});
    EXPECT_FALSE(f.run("note.desktop", "memo"));
    EXPECT_EQ(f.calls(), "memo\n");
}

TEST(Shortcuts, MissingChoicesAndFailuresAreReported) {
    ShortcutsFixture f;
    f.write("fails", "#!/bin/sh\nexit 1\n");
    f.write("plain", "not a program", false);
    const auto none = f.run("", "x");
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, ShortcutsService::noShortcutChosen());
    // "plain" exists but is not executable, and it is reported just like a name that has no file.
    for (const char* gone : {"deleted", "../fails", "plain"}) {
        const auto error = f.run(gone, "");
        ASSERT_TRUE(error) << gone;
        EXPECT_EQ(*error, ShortcutsService::noLongerAvailable()) << gone;
    }
    const auto failed = f.run("fails", "");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->domain, "LumivexShortcut");
    bool invalid = false;
    // This action never had an identifier set, and the event loop is not run here: the error with
    // code 1 must arrive before performAction returns.
    f.performer.performAction(BreakAction::initWithBreak<BreakShortcutAction>(f.bridge->document()),
                              [&](std::optional<ActionError> e) { invalid = e && e->code == 1; });
    EXPECT_TRUE(invalid) << "an empty choice fails before anything runs";
    EXPECT_FALSE(f.performer.performing());
}

TEST(Shortcuts, ListsNamedCommandsInNaturalOrder) {
    ShortcutsFixture f;
    f.write("Step 10", "#!/bin/sh\n");
    f.write("Step 2", "#!/bin/sh\n");
    f.write("data.txt", "x", false);
    f.write("app.desktop", "[Desktop Entry]\nName=Alpha\nExec=true\n", false);
    f.write("broken.desktop", "[Desktop Entry]\nName=Broken\n", false);
    std::optional<QList<ShortcutChoice>> listed;
    // The result is checked right after the call, so the service has to answer before list()
    // returns. An answer other than a list makes std::get throw and fails the test.
    f.service->list([&](auto result) { listed = std::get<QList<ShortcutChoice>>(result); });
    ASSERT_TRUE(listed);
    // Comparing character by character would put "Step 10" before "Step 2". The desktop entry is
    // shown under its Name but identified by its file name, while the one without Exec and the
    // file that is not executable are left out.
    EXPECT_EQ(*listed, (QList<ShortcutChoice>{{"app.desktop", "Alpha"}, {"Step 2", "Step 2"}, {"Step 10", "Step 10"}}));
}
