/*
 * Lists the scripts that can be chosen and runs the one an action names. The file extension
 * decides the path: "scpt" goes to the shared hand-off, which queues it and checks the file
 * itself, while "py" is resolved, checked and run here through the Python interpreter. Other
 * extensions end with an error. Progress lines depend on the host's logging switch, but refusals
 * are logged regardless of it.
 */
#include "actions/ScriptActionPerformer.h"

#include "actions/ScriptFiles.h"
#include "actions/ScriptsCatalog.h"
#include "actions/ScriptsManager.h"
#include "model/break/BreakScriptAction.h"
#include "platform/Log.h"
#include "platform/ScriptRunner.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace lumivex {

ScriptActionPerformer::ScriptActionPerformer(std::shared_ptr<ScriptsManager> manager,
                                             std::shared_ptr<ScriptActionHandoffs> handoffs,
                                             std::shared_ptr<ScriptRunner> runner, std::shared_ptr<ActionsHost> host)
    : manager_(std::move(manager)), handoffs_(std::move(handoffs)), runner_(std::move(runner)), host_(std::move(host)) {}

QString ScriptActionPerformer::breakActionsSubdirectoryName() {
    return ScriptCatalogKindInfo::of(ScriptCatalogKind::actions).subfolder;
}

QStringList ScriptActionPerformer::runableExtensions() {
    return ScriptCatalogKindInfo::of(ScriptCatalogKind::actions).runnableExtensions;
}

void ScriptActionPerformer::log(const QString& line) const {
    if (host_->logChanges()) log::line(line);
}

std::optional<QUrl> ScriptActionPerformer::scriptURLForFilename(const QString& filename) const {
    const auto path = manager_->scriptPathForFilename(filename);
    if (!path) return std::nullopt;
    return QUrl::fromLocalFile(*path);
}

// Gathers entries from both places, keeps those with a known extension and sorts the joined list,
// so scripts of the two folders are mixed by name.
QStringList ScriptActionPerformer::scriptNames() const {
    if (!host_->scriptsURL()) return {};
    const auto folder = manager_->scriptsDirectoryPath();
    if (!folder) return {};
    const QStringList extensions = runableExtensions();
    QStringList names;
    // The empty string stands for the scripts folder itself, whose entries are listed without a
    // folder prefix.
    for (const QString& place : {QString(), breakActionsSubdirectoryName()}) {
        const QDir dir(place.isEmpty() ? *folder : *folder + QLatin1Char('/') + place);
        // Folders are listed too, since items such as "app" and "workflow" can be folders rather
        // than single files.
        for (const QString& entry : dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            // The comparison is case-sensitive: "Stretch.py" is kept and "Stretch.PY" is left out.
            if (!extensions.contains(QFileInfo(entry).suffix())) continue;
            names << (place.isEmpty() ? entry : place + QLatin1Char('/') + entry);
        }
    }
    const QCollator collator = ScriptFiles::finderCollator();
    // Sorted by the name without folder and last extension, so "Break Actions/Alpha.py" comes
    // before "Beta.scpt". Equal names, as in "Alpha.py" and "Alpha.scpt", are ordered by the whole
    // relative name.
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const int byBase = collator.compare(QFileInfo(a).completeBaseName(), QFileInfo(b).completeBaseName());
        if (byBase != 0) return byBase < 0;
        return collator.compare(a, b) < 0;
    });
    return names;
}

void ScriptActionPerformer::performAction(const std::shared_ptr<BreakAction>& action, ActionCompletion completion) {
    const auto script = std::dynamic_pointer_cast<BreakScriptAction>(action);
    if (!script) {
        completion(ActionError::scriptCannotOpen());
        return;
    }
    const QString filename = script->scriptFilename();
    const QString extension = QFileInfo(filename).suffix();
    // Leaves before the file checks below because the hand-off makes the same ones when the
    // script's turn comes, which may be much later.
    if (extension == QLatin1String("scpt")) {
        log(QStringLiteral("script filename: %1").arg(filename));
        handoffs_->performAction(*script, [this, completion](std::optional<ActionError> error) {
            log(error ? QStringLiteral("script error: %1").arg(error->description) : QStringLiteral("script succeeded"));
            completion(std::move(error));
        });
        return;
    }
    const auto folder = manager_->scriptsDirectoryPath();
    // Filled in only when a name was refused; with no scripts folder it stays empty and just the
    // completion tells of the failure.
    QString why;
    const auto path = folder ? ScriptFiles::resolveRunnable(*folder, filename, breakActionsSubdirectoryName(), &why)
                             : std::nullopt;
    if (!path) {
        if (!why.isEmpty()) log::line(QStringLiteral("Refused to run script \"%1\": %2").arg(filename, why));
        completion(ActionError::scriptNotInstalled());
        return;
    }
    log(QStringLiteral("script filename: %1").arg(filename));
    log(QStringLiteral("script URL: %1").arg(QUrl::fromLocalFile(*path).toString()));
    // Only regular files get this far, because resolveRunnable refuses folders; a script folder
    // ending in "app" has already been reported as not installed.
    if (extension != QLatin1String("py")) {
        log(QStringLiteral("script task: (none); error: no runner for \".%1\" files").arg(extension));
        completion(ActionError::scriptCannotOpen());
        return;
    }
    // The resolved path is checked, not the name from the action, so the file examined is the one
    // that a symbolic link leads to.
    if (!ScriptRunner::isSafeToRun(*path, &why)) {
        log::line(QStringLiteral("Refused to run script \"%1\": %2").arg(filename, why));
        completion(ActionError::scriptCannotOpen());
        return;
    }
    ScriptRun run;
    run.program = pythonInterpreter;
    // The script is the interpreter's only argument. Unlike the hand-off, this path passes no
    // earlier output on and queues nothing.
    run.arguments = {*path};
    run.workingDirectory = QFileInfo(*path).absolutePath();
    // Uses the limit declared in this class; hand-off scripts get theirs from the executor they
    // were set up with.
    run.timeLimit = scriptTimeLimit;
    log(QStringLiteral("script task: python3 %1").arg(*path));
    runner_->run(run, [this, completion](const ScriptResult& result) {
        if (result.succeeded()) {
            log(QStringLiteral("script succeeded"));
            completion(std::nullopt);
        } else {
            log(QStringLiteral("script error: %1").arg(result.error));
            // Code 2 matches the code that the hand-off's executor gives for a failed run.
            completion(ActionError::action(2, result.error));
        }
    });
}

}  // namespace lumivex
