#pragma once

#include "actions/ActionError.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumivex {

class Break;
class BreakScriptAction;
class ScriptsManager;
class ScriptRunner;

// Runs the chained scripts of one break one after another, and hands each script what the script
// before it in the same cycle of the break's actions printed: its standard output, one argument
// per line. A script that prints nothing, or fails, leaves the next one without arguments; a new
// cycle (a new session identifier of the break) starts without them too. Main thread only.
class ScriptActionHandoff : public std::enable_shared_from_this<ScriptActionHandoff> {
public:
    // The previous result: arguments for the next script, or none.
    using Result = std::optional<QStringList>;
    using ExecutorCompletion = std::function<void(Result result, std::optional<ActionError> error)>;
    // Runs one script file with the previous result as its arguments.
    using Executor = std::function<void(const QString& scriptPath, const QStringList& arguments, ExecutorCompletion)>;

    struct Request {
        QUuid session;
        QString filename;
        ActionCompletion completion;
    };

    ScriptActionHandoff(std::weak_ptr<Break> breakItem, Executor executor, std::shared_ptr<ScriptsManager> manager);

    void enqueue(Request request);
    const std::weak_ptr<Break>& breakItem() const { return breakItem_; }
    std::size_t queuedCount() const { return requests_.size(); }

    // A script's standard output as the next script's arguments: one per line, a final line break
    // dropped; none for no output.
    static Result resultFromOutput(const QByteArray& output);

private:
    void startNextRequest();
    void finishCurrentRequest(Result result, std::optional<ActionError> error);

    std::weak_ptr<Break> breakItem_;
    Executor executor_;
    std::shared_ptr<ScriptsManager> manager_;
    std::deque<Request> requests_;
    bool isExecuting_ = false;
    std::optional<QUuid> session_;
    Result previousResult_;
};

// The hand-offs of all breaks, one per break, created with the break's first chained script and
// dropped at the next request after the break is gone.
class ScriptActionHandoffs {
public:
    ScriptActionHandoffs(std::shared_ptr<ScriptsManager> manager, ScriptActionHandoff::Executor executor);

    // Queues the script in the current cycle of the action's break.
    void performAction(const BreakScriptAction& action, ActionCompletion completion);
    // Runs the script on a hand-off of its own, with no previous result (a preview).
    void performStandaloneAction(const BreakScriptAction& action, ActionCompletion completion);

    std::size_t handoffCount() const { return handoffs_.size(); }

    // Runs the file directly (it must be executable), never through a shell.
    static ScriptActionHandoff::Executor runnerExecutor(std::shared_ptr<ScriptRunner> runner, double timeLimit);

private:
    std::shared_ptr<ScriptsManager> manager_;
    ScriptActionHandoff::Executor executor_;
    std::vector<std::shared_ptr<ScriptActionHandoff>> handoffs_;
};

}  // namespace lumivex
