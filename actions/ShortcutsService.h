#pragma once

#include "actions/ActionError.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace lumivex {

class ScriptRunner;

struct ShortcutChoice {
    QString id;
    QString name;
    bool operator==(const ShortcutChoice&) const = default;
};

// The user's own commands, kept as files in one folder: executables, and .desktop entries whose
// Exec line names the command. A shortcut's identifier is its file name. Listing and running go
// one request at a time; a run may take up to runTimeLimit seconds. Main thread only.
class ShortcutsService {
public:
    static constexpr double runTimeLimit = 120.0;

    using ListCompletion = std::function<void(std::variant<QList<ShortcutChoice>, ActionError>)>;
    using RunCompletion = ActionCompletion;

    // The folder is looked up at each request; none means the service cannot be reached.
    ShortcutsService(std::function<std::optional<QString>()> folder, std::shared_ptr<ScriptRunner> runner);

    void list(ListCompletion completion);
    void run(const QString& identifier, const QString& input, RunCompletion completion);

    static ActionError unreachable() { return ActionError::shortcut(1, QStringLiteral("Unable to connect to Shortcuts Events.")); }
    static ActionError noShortcutChosen() {
        return ActionError::shortcut(1, QStringLiteral("Choose a shortcut in this break's Actions settings first."));
    }
    static ActionError noLongerAvailable() {
        return ActionError::shortcut(1, QStringLiteral("This shortcut is no longer available. Choose another in Actions."));
    }

    // The command of a .desktop entry: its Exec line split into arguments, field codes dropped
    // and the input put in place of a file or address code (or appended when there is none).
    // Empty when the entry has no usable Exec line.
    static QStringList desktopCommand(const QByteArray& entry, const QString& input, QString* name = nullptr);

private:
    void enqueue(std::function<void(std::function<void()> done)> work);
    void runNext();
    void doList(const ListCompletion& completion);
    void doRun(const QString& identifier, const QString& input, const RunCompletion& completion, std::function<void()> done);

    std::function<std::optional<QString>()> folder_;
    std::shared_ptr<ScriptRunner> runner_;
    std::deque<std::function<void(std::function<void()> done)>> queue_;
    bool busy_ = false;
};

}  // namespace lumivex
