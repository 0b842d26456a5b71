#pragma once

#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/ScriptRunner.h"

#include <QHash>
#include <QIcon>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace lumivex {

// Finds, runs and remembers the answers of the user's rule scripts: executables in the "Rules"
// folder of the scripts folder that print true or false. Idle rules read the remembered answers
// at once; start rules run a script and wait for it. Main thread only.
class RulesScriptHelper {
public:
    using Completion = std::function<void(std::optional<bool> answer)>;
    // The rules folder's path, or none when there is no usable scripts folder.
    using FolderProvider = std::function<std::optional<QString>()>;

    // A script that has not ended by then is stopped and gives no answer.
    static constexpr double defaultTimeLimit = 30.0;
    // Bytes kept of each output stream; a longer answer is no answer.
    static constexpr qint64 outputLimit = 64 * 1024;
    // Characters of standard error kept in a debug line.
    static constexpr qsizetype stderrLogLimit = 2000;

    RulesScriptHelper(std::shared_ptr<ScriptRunner> runner, std::shared_ptr<MainQueue> mainQueue,
                      std::shared_ptr<Clock> clock, FolderProvider rulesFolder);

    static std::shared_ptr<RulesScriptHelper> shared();
    static void setShared(std::shared_ptr<RulesScriptHelper> helper);

    // The configured scripts folder counts only when it is the default scripts folder (both
    // resolved) and a folder; then its "Rules" subfolder.
    static std::optional<QString> rulesFolderFor(const std::optional<QUrl>& configured,
                                                 const std::optional<QUrl>& defaultFolder);

    void setTimeLimit(double seconds) { timeLimit_ = seconds; }

    std::optional<QString> rulesFolderURL() const { return rulesFolder_ ? rulesFolder_() : std::nullopt; }
    // Runnable scripts of the rules folder in display order (numbers by value, then whole names).
    QStringList scriptFileNames() const;
    // File-manager order: runs of digits by value ("Check 2" before "Check 10"), the rest ignoring
    // case; negative, zero or positive.
    static int naturalCompare(const QString& a, const QString& b);
    // The icon of the script's file type; the file need not exist.
    static QIcon scriptIcon(const QString& fileName);

    // Runs the script afresh; the answer comes later on the main thread, exactly once.
    void runScript(const QString& fileName, bool wantDebug, Completion completion);
    // The last answer, at once; starts a run when there is none or it is older than maxAge seconds.
    std::optional<bool> cachedResult(const QString& fileName, bool wantDebug, double maxAgeSeconds);

    // "true"/"yes"/"1" and "false"/"no"/"0"/"" (trimmed, any case); anything else is no answer.
    static std::optional<bool> parseResultText(const QString& text);
    // The script's absolute path when the name is a plain file name of a file directly inside the
    // folder (after resolving links); none otherwise.
    static std::optional<QString> resolveScript(const QString& folder, const QString& fileName);
    // Standard error as it may go into the log: control characters removed, length capped.
    static QString loggableText(const QString& text);

private:
    struct CachedResult {
        bool value = false;
        Date evaluatedAt;
    };

    void deliverLater(const Completion& completion, std::optional<bool> answer);
    void runUnixScript(const QString& path, bool wantDebug, Completion completion);
    void refreshResult(const QString& fileName, bool wantDebug);
    void storeResult(const QString& fileName, std::optional<bool> answer);

    std::shared_ptr<ScriptRunner> runner_;
    std::shared_ptr<MainQueue> mainQueue_;
    std::shared_ptr<Clock> clock_;
    FolderProvider rulesFolder_;
    double timeLimit_ = defaultTimeLimit;
    QHash<QString, CachedResult> cachedResults_;
    QSet<QString> pendingRefreshes_;
    // Why each refused script was refused, so a refusal is logged once, not at every pass.
    QHash<QString, QString> refusals_;
    // Completions check it so a run that outlives the helper delivers into nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
    ~RulesScriptHelper() { *alive_ = false; }
};

}  // namespace lumivex
