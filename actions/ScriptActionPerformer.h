#pragma once

#include "actions/ActionPerformer.h"
#include "actions/ActionsHost.h"
#include "actions/ScriptActionHandoff.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

namespace lumivex {

class ScriptRunner;
class ScriptsManager;

// Runs the script of a "Run Script" action from the user's scripts folder. Only a file directly in
// the folder or in its "Break Actions" folder runs, resolved inside the folder, owned by the user
// and writable by nobody else. ".scpt" files are executables run through the hand-off, which
// chains their results; ".py" files run with python3; ".app" and ".workflow" items have no runner
// on this system and fail with code 2.
class ScriptActionPerformer final : public CompletionActionPerformer {
public:
    // Seconds a script may run.
    static constexpr double scriptTimeLimit = 300.0;
    // The system's interpreter by its full path, never one found through PATH.
    static inline const QString pythonInterpreter = QStringLiteral("/usr/bin/python3");

    ScriptActionPerformer(std::shared_ptr<ScriptsManager> manager, std::shared_ptr<ScriptActionHandoffs> handoffs,
                          std::shared_ptr<ScriptRunner> runner, std::shared_ptr<ActionsHost> host);

    static QString breakActionsSubdirectoryName();
    static QStringList runableExtensions();

    // The runnable scripts of the folder and its "Break Actions" folder, as file names relative to
    // the folder, in the file manager's order of their names.
    QStringList scriptNames() const;
    // The installed script's file, found inside the scripts folder only; none otherwise.
    std::optional<QUrl> scriptURLForFilename(const QString& filename) const;

    using CompletionActionPerformer::performAction;
    void performAction(const std::shared_ptr<BreakAction>& action, ActionCompletion completion) override;

private:
    void log(const QString& line) const;

    std::shared_ptr<ScriptsManager> manager_;
    std::shared_ptr<ScriptActionHandoffs> handoffs_;
    std::shared_ptr<ScriptRunner> runner_;
    std::shared_ptr<ActionsHost> host_;
};

}  // namespace lumivex
