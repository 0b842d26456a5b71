/*
 * Turns the files of one folder into commands that can be listed and run. Both requests are queued
 * as pieces of work, and a piece starts only after the one before it has called its done callback,
 * so a path that skipped done would hold up every later request. The folder is asked for when the
 * work starts, not when it is queued. Listing and running share one desktop-entry parser, so an
 * entry without a command is left out of the list and refused at a run.
 */
#include "actions/ShortcutsService.h"

#include "actions/ScriptFiles.h"
#include "platform/ScriptRunner.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

namespace lumivex {

namespace {

bool isDesktopEntry(const QString& name) { return name.endsWith(QLatin1String(".desktop")); }

// The keys of the [Desktop Entry] group, unlocalised.
QHash<QString, QString> desktopKeys(const QByteArray& entry) {
    QHash<QString, QString> keys;
    bool inGroup = false;
    for (const QByteArray& rawLine : entry.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header switches reading off again, so an Exec line in a later group
            // cannot stand in for the main one.
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inGroup || equals <= 0 || line.startsWith(QLatin1Char('#'))) continue;
        const QString key = line.left(equals).trimmed();
        // The first of repeated keys wins. A localised key such as Name[de] is stored under its
        // full text and never replaces Name.
        if (!keys.contains(key)) keys.insert(key, line.mid(equals + 1).trimmed());
    }
    return keys;
}

}  // namespace

ShortcutsService::ShortcutsService(std::function<std::optional<QString>()> folder, std::shared_ptr<ScriptRunner> runner)
    : folder_(std::move(folder)), runner_(std::move(runner)) {}

QStringList ShortcutsService::desktopCommand(const QByteArray& entry, const QString& input, QString* name) {
    const auto keys = desktopKeys(entry);
    if (name) *name = keys.value(QStringLiteral("Name"));
    const QString exec = keys.value(QStringLiteral("Exec"));
    if (exec.isEmpty()) return {};
    QStringList command;
    bool placed = false;
    for (QString argument : QProcess::splitCommand(exec)) {
        static const QStringList inputCodes{QStringLiteral("%f"), QStringLiteral("%F"), QStringLiteral("%u"),
                                            QStringLiteral("%U")};
        if (inputCodes.contains(argument)) {
            // Added after the split, so input with spaces stays one argument: "play %f" with "a
            // b.ogg" gives play and "a b.ogg". A second code adds nothing.
            if (!input.isEmpty() && !placed) command << input;
            placed = true;
            continue;
        }
        // Only a code standing alone is dropped; in a longer argument such as --name=%c it stays
        // as written.
        if (argument.size() == 2 && argument.startsWith(QLatin1Char('%')) && argument != QLatin1String("%%")) continue;
        argument.replace(QLatin1String("%%"), QLatin1String("%"));
        command << argument;
    }
    if (!placed && !input.isEmpty() && !command.isEmpty()) command << input;
    return command;
}

void ShortcutsService::enqueue(std::function<void(std::function<void()> done)> work) {
    queue_.push_back(std::move(work));
    runNext();
}

void ShortcutsService::runNext() {
    if (busy_ || queue_.empty()) return;
    // Set before the call because work may call done at once, as list does; set afterwards, it
    // would stay true and stop the queue.
    busy_ = true;
    auto work = std::move(queue_.front());
    queue_.pop_front();
    work([this] {
        busy_ = false;
        runNext();
    });
}

void ShortcutsService::list(ListCompletion completion) {
    enqueue([this, completion](std::function<void()> done) {
        doList(completion);
        done();
    });
}

// May return early at will, since list calls done after it. A missing folder gives an error, an
// empty one an empty list.
void ShortcutsService::doList(const ListCompletion& completion) {
    const auto folder = folder_();
    if (!folder) return completion(unreachable());
    QList<ShortcutChoice> choices;
    const QDir dir(*folder);
    for (const QFileInfo& item : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        const QString id = item.fileName();
        if (id.isEmpty()) continue;
        if (isDesktopEntry(id)) {
            QFile file(item.filePath());
            if (!file.open(QIODevice::ReadOnly)) continue;
            QString name;
            if (desktopCommand(file.readAll(), {}, &name).isEmpty()) continue;
            choices.append({id, name.isEmpty() ? item.completeBaseName() : name});
        } else if (item.isExecutable()) {
            choices.append({id, id});
        }
    }
    const QCollator collator = ScriptFiles::finderCollator();
    std::stable_sort(choices.begin(), choices.end(),
                     [&](const ShortcutChoice& a, const ShortcutChoice& b) { return collator.compare(a.name, b.name) < 0; });
    completion(choices);
}

// An empty identifier is answered at once, without waiting for a run in progress.
void ShortcutsService::run(const QString& identifier, const QString& input, RunCompletion completion) {
    if (identifier.isEmpty()) {
        completion(noShortcutChosen());
        return;
    }
    enqueue([this, identifier, input, completion](std::function<void()> done) {
        doRun(identifier, input, completion, std::move(done));
    });
}

void ShortcutsService::doRun(const QString& identifier, const QString& input, const RunCompletion& completion,
                             std::function<void()> done) {
    // Each way out of doRun goes through finish: the requester hears its result first, then the
    // queue moves on.
    const auto finish = [completion, done](std::optional<ActionError> error) {
        completion(std::move(error));
        done();
    };
    const auto folder = folder_();
    if (!folder) return finish(unreachable());
    // One plain file name inside the folder, owned by the user and writable by nobody else.
    const auto path = identifier.contains(QLatin1Char('/')) ? std::nullopt : ScriptFiles::resolveInside(*folder, identifier);
    if (!path || !QFileInfo(*path).isFile() || !ScriptRunner::isSafeToRun(*path)) return finish(noLongerAvailable());
    ScriptRun run;
    run.timeLimit = runTimeLimit;
    run.workingDirectory = *folder;
    if (isDesktopEntry(identifier)) {
        QFile file(*path);
        const QStringList command = file.open(QIODevice::ReadOnly) ? desktopCommand(file.readAll(), input) : QStringList();
        // An entry that cannot be opened ends here too, with the same empty command as one lacking
        // Exec.
        if (command.isEmpty()) return finish(noLongerAvailable());
        run.program = command.first();
        run.arguments = command.mid(1);
    } else {
        if (!QFileInfo(*path).isExecutable()) return finish(noLongerAvailable());
        run.program = *path;
        if (!input.isEmpty()) run.arguments = {input};
    }
    runner_->run(run, [finish](const ScriptResult& result) {
        if (result.succeeded())
            finish(std::nullopt);
        else
            finish(ActionError::shortcut(1, result.error));
    });
}

}  // namespace lumivex
