/*
 * Runs queued scripts one at a time and carries the output of each to the next one of the same
 * session. A request enters through enqueue, startNextRequest resolves and checks its file and
 * calls the executor, and finishCurrentRequest stores the result, reports it and starts the next.
 * ScriptActionHandoffs picks the queue for a break or makes one for a single run, and
 * runnerExecutor supplies an executor based on ScriptRunner.
 */
#include "actions/ScriptActionHandoff.h"

#include "actions/ScriptActionPerformer.h"
#include "actions/ScriptFiles.h"
#include "actions/ScriptsManager.h"
#include "model/break/BreakScriptAction.h"
#include "platform/Log.h"
#include "platform/ScriptRunner.h"

#include <QFileInfo>

namespace lumivex {

ScriptActionHandoff::ScriptActionHandoff(std::weak_ptr<Break> breakItem, Executor executor,
                                         std::shared_ptr<ScriptsManager> manager)
    : breakItem_(std::move(breakItem)), executor_(std::move(executor)), manager_(std::move(manager)) {}

ScriptActionHandoff::Result ScriptActionHandoff::resultFromOutput(const QByteArray& output) {
    QString text = QString::fromUtf8(output);
    // Just one line break is dropped: "a\nb\n" gives "a" and "b", "a\n\n" gives "a" and an empty
    // argument, and "\n" alone gives no result.
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    if (text.isEmpty()) return std::nullopt;
    return text.split(QLatin1Char('\n'));
}

void ScriptActionHandoff::enqueue(Request request) {
    requests_.push_back(std::move(request));
    startNextRequest();
}

void ScriptActionHandoff::startNextRequest() {
    // Called after each enqueue and each finish; the flag keeps a second script from starting
    // while one runs.
    if (isExecuting_ || requests_.empty()) return;
    // The request stays at the front of the deque while it runs, and push_back does not invalidate
    // the reference. finishCurrentRequest is what takes it out.
    const Request& request = requests_.front();
    isExecuting_ = true;
    // A change of session discards the stored result. With requests A, A, B, the second gets the
    // first one's output and the third starts without arguments.
    if (!session_ || *session_ != request.session) {
        session_ = request.session;
        previousResult_.reset();
    }
    const auto folder = manager_->scriptsDirectoryPath();
    // Remains empty when there is no scripts folder, and then no refusal is logged.
    QString why;
    const auto path = folder ? ScriptFiles::resolveRunnable(*folder, request.filename,
                                                             ScriptActionPerformer::breakActionsSubdirectoryName(), &why)
                             : std::nullopt;
    if (!path) {
        if (!why.isEmpty()) log::line(QStringLiteral("Refused to run script \"%1\": %2").arg(request.filename, why));
        // Refusals end through the same path as runs, so the queue moves on and the next script
        // gets no arguments.
        finishCurrentRequest(std::nullopt, ActionError::scriptNotInstalled());
        return;
    }
    if (!ScriptRunner::isSafeToRun(*path, &why)) {
        log::line(QStringLiteral("Refused to run script \"%1\": %2").arg(request.filename, why));
        finishCurrentRequest(std::nullopt, ActionError::scriptCannotOpen());
        return;
    }
    executor_(*path, previousResult_.value_or(QStringList()),
              [this](Result result, std::optional<ActionError> error) { finishCurrentRequest(std::move(result), std::move(error)); });
}

void ScriptActionHandoff::finishCurrentRequest(Result result, std::optional<ActionError> error) {
    // A standalone hand-off lives only through its request; it must outlast this call.
    const auto self = shared_from_this();
    // Moved out before the pop, because the completion is still to be called and, for a standalone
    // run, owns the hand-off.
    Request request = std::move(requests_.front());
    requests_.pop_front();
    // A failure clears the stored result even if the executor passed one along.
    previousResult_ = error ? std::nullopt : std::move(result);
    // The executing flag is still set here, so a request added by the completion only joins the
    // queue; it is started below, after the state is settled.
    if (request.completion) request.completion(error);
    isExecuting_ = false;
    startNextRequest();
}

ScriptActionHandoffs::ScriptActionHandoffs(std::shared_ptr<ScriptsManager> manager, ScriptActionHandoff::Executor executor)
    : manager_(std::move(manager)), executor_(std::move(executor)) {}

void ScriptActionHandoffs::performAction(const BreakScriptAction& action, ActionCompletion completion) {
    // Queues of breaks that no longer exist are removed first, so the search below meets only live
    // ones at its start.
    std::erase_if(handoffs_, [](const auto& handoff) { return handoff->breakItem().expired(); });
    const auto& breakItem = action.breakModel();
    std::shared_ptr<ScriptActionHandoff> handoff;
    for (const auto& candidate : handoffs_)
        if (candidate->breakItem().lock() == breakItem) handoff = candidate;
    if (!handoff) {
        handoff = std::make_shared<ScriptActionHandoff>(breakItem, executor_, manager_);
        handoffs_.push_back(handoff);
    }
    // The session identifier is read now, not when the script starts, so a script that waits in
    // the queue stays in the cycle that asked for it.
    handoff->enqueue({breakItem->scriptActionSessionIdentifier(), action.scriptFilename(), std::move(completion)});
}

// The hand-off owns the request, whose completion owns the hand-off. This deliberate cycle keeps
// it alive without a place in handoffs_, until finishCurrentRequest moves the request out.
void ScriptActionHandoffs::performStandaloneAction(const BreakScriptAction& action, ActionCompletion completion) {
    auto handoff = std::make_shared<ScriptActionHandoff>(std::weak_ptr<Break>(), executor_, manager_);
    // Kept alive by its own request until that request has finished.
    handoff->enqueue({QUuid::createUuid(), action.scriptFilename(),
                      [handoff, completion = std::move(completion)](std::optional<ActionError> error) mutable {
                          // The caller's function is taken out and the hand-off released first, so
                          // this closure no longer holds the hand-off while the caller's code
                          // runs.
                          auto done = std::move(completion);
                          handoff.reset();
                          if (done) done(std::move(error));
                      }});
}

ScriptActionHandoff::Executor ScriptActionHandoffs::runnerExecutor(std::shared_ptr<ScriptRunner> runner, double timeLimit) {
    return [runner, timeLimit](const QString& scriptPath, const QStringList& arguments,
                               ScriptActionHandoff::ExecutorCompletion completion) {
        // The file is the program itself here, so it needs the execute permission; without it the
        // request fails before the runner is called.
        if (!QFileInfo(scriptPath).isExecutable()) {
            completion(std::nullopt, ActionError::scriptCannotOpen());
            return;
        }
        ScriptRun run;
        run.program = scriptPath;
        // Each line of the previous output is a separate list item, so spaces within a line do not
        // split it.
        run.arguments = arguments;
        run.workingDirectory = QFileInfo(scriptPath).absolutePath();
        run.timeLimit = timeLimit;
        runner->run(run, [completion](const ScriptResult& result) {
            if (!result.succeeded()) {
                // A failed run hands on no output, whatever it had printed before failing.
                completion(std::nullopt, ActionError::action(2, result.error));
                return;
            }
            completion(ScriptActionHandoff::resultFromOutput(result.standardOutput), std::nullopt);
        });
    };
}

}  // namespace lumivex
