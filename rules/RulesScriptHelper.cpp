/*
 * Lists rule scripts, runs them and keeps their last answers by file name. A run goes from
 * runScript, which finds the file and checks its name, place and extension, to runUnixScript,
 * which asks ScriptRunner for permission, starts it and turns its standard output into true, false
 * or no answer. cachedResult answers from memory and, through refreshResult, starts such a run
 * whose result storeResult saves for a later call. The cache, the set of pending refreshes and the
 * refusal notes are shared without locks. Callbacks that outlive the helper check a shared flag
 * before they use it.
 */
#include "rules/RulesScriptHelper.h"

#include "platform/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStringDecoder>

namespace lumivex {
namespace {

// Compared with regard to case, so "check.SH" is neither listed nor run.
const QStringList unixExtensions{QStringLiteral("sh"), QStringLiteral("command"), QStringLiteral("zsh"),
                                 QStringLiteral("bash")};

// Holds null until setShared is called. It returns a reference so that setShared can replace the
// instance in place.
std::shared_ptr<RulesScriptHelper>& sharedInstance() {
    static std::shared_ptr<RulesScriptHelper> instance;
    return instance;
}

QString answerText(std::optional<bool> answer) {
    if (!answer) return QStringLiteral("invalid");
    return *answer ? QStringLiteral("true") : QStringLiteral("false");
}

void debug(bool wantDebug, const QString& format, const QString& argument) {
    if (wantDebug) log::line(format.arg(argument));
}

// Text that is not valid UTF-8 counts as empty.
QString strictUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion happens on assignment to a QString, so hasError must be read after this line.
    // Being stateless, the decoder counts a sequence cut off at the end of the bytes as an error.
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

QString withoutExtension(const QString& name) { return QFileInfo(name).completeBaseName(); }

}  // namespace

RulesScriptHelper::RulesScriptHelper(std::shared_ptr<ScriptRunner> runner, std::shared_ptr<MainQueue> mainQueue,
                                     std::shared_ptr<Clock> clock, FolderProvider rulesFolder)
    : runner_(std::move(runner)),
      mainQueue_(std::move(mainQueue)),
      clock_(std::move(clock)),
      rulesFolder_(std::move(rulesFolder)) {}

std::shared_ptr<RulesScriptHelper> RulesScriptHelper::shared() { return sharedInstance(); }
void RulesScriptHelper::setShared(std::shared_ptr<RulesScriptHelper> helper) { sharedInstance() = std::move(helper); }

std::optional<QString> RulesScriptHelper::rulesFolderFor(const std::optional<QUrl>& configured,
                                                         const std::optional<QUrl>& defaultFolder) {
    if (!configured || !defaultFolder || !configured->isLocalFile() || !defaultFolder->isLocalFile())
        return std::nullopt;
    // canonicalFilePath resolves links and is empty for a path that does not exist, so a missing
    // folder ends here. The "Rules" subfolder itself is not checked; the methods that use the
    // result look for their files in it.
    const QFileInfo configuredInfo(configured->toLocalFile());
    const QString resolved = configuredInfo.canonicalFilePath();
    if (resolved.isEmpty() || !configuredInfo.isDir()) return std::nullopt;
    if (resolved != QFileInfo(defaultFolder->toLocalFile()).canonicalFilePath()) return std::nullopt;
    return resolved + QStringLiteral("/Rules");
}

// File-manager order: runs of digits compare by value ("Check 2" before "Check 10"), the rest
// ignoring case.
int RulesScriptHelper::naturalCompare(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype endA = i, endB = j;
            while (endA < a.size() && a[endA].isDigit()) ++endA;
            while (endB < b.size() && b[endB].isDigit()) ++endB;
            // Leading zeros are dropped but one digit stays, so "007" becomes "7" and "000"
            // becomes "0". The longer run is then the larger number: in "Check 2" and "Check 10",
            // one digit against two gives -1. Nothing is converted to an integer, so long runs
            // cannot overflow.
            QStringView digitsA = QStringView(a).mid(i, endA - i), digitsB = QStringView(b).mid(j, endB - j);
            while (digitsA.size() > 1 && digitsA.front() == QLatin1Char('0')) digitsA = digitsA.mid(1);
            while (digitsB.size() > 1 && digitsB.front() == QLatin1Char('0')) digitsB = digitsB.mid(1);
            if (digitsA.size() != digitsB.size()) return digitsA.size() < digitsB.size() ? -1 : 1;
            if (const int byValue = digitsA.compare(digitsB)) return byValue;
            // Equal values can have runs of different length, such as "007" and "7", so each index
            // moves to the end of its own run.
            i = endA;
            j = endB;
            continue;
        }
        if (const int byText = QStringView(a).mid(i, 1).compare(QStringView(b).mid(j, 1), Qt::CaseInsensitive))
            return byText;
        ++i;
        ++j;
    }
    // One text has run out, so the one with less left comes first: "Check" before "Check 2". Zero
    // means that both ended together, which does not make them identical, as case and leading
    // zeros are ignored.
    return (a.size() - i) < (b.size() - j) ? -1 : ((a.size() - i) > (b.size() - j) ? 1 : 0);
}

QStringList RulesScriptHelper::scriptFileNames() const {
    const auto folder = rulesFolderURL();
    if (!folder) return {};
    QStringList names;
    for (const QString& name : QDir(*folder).entryList(QDir::Files | QDir::NoDotAndDotDot))
        if (!name.startsWith(QLatin1Char('.')) && unixExtensions.contains(QFileInfo(name).suffix())) names.append(name);
    // Names are compared without their extension first. As whole names, "Check 2.sh" would come
    // before "Check.sh", because a space sorts before a dot; as "Check 2" and "Check" the shorter
    // one leads. The full name decides only between equal bases, such as "Check.bash" and
    // "Check.sh".
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int byBase = naturalCompare(withoutExtension(a), withoutExtension(b));
        if (byBase != 0) return byBase < 0;
        return naturalCompare(a, b) < 0;
    });
    return names;
}

QIcon RulesScriptHelper::scriptIcon(const QString& fileName) {
    // Matching by extension alone keeps the file from being opened.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
}

std::optional<bool> RulesScriptHelper::parseResultText(const QString& text) {
    const QString word = text.trimmed().toLower();
    if (word.isEmpty() || word == QLatin1String("0") || word == QLatin1String("false") || word == QLatin1String("no"))
        return false;
    if (word == QLatin1String("1") || word == QLatin1String("true") || word == QLatin1String("yes")) return true;
    return std::nullopt;
}

std::optional<QString> RulesScriptHelper::resolveScript(const QString& folder, const QString& fileName) {
    // The name comes from the settings or a downloaded catalog: it must stay a plain name.
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName.startsWith(QLatin1Char('.')) ||
        fileName.contains(QChar(u'\0')))
        return std::nullopt;
    const QFileInfo info(folder + QLatin1Char('/') + fileName);
    const QString resolved = info.canonicalFilePath();
    if (resolved.isEmpty() || !QFileInfo(resolved).isFile()) return std::nullopt;
    const QString resolvedFolder = QDir(folder).canonicalPath();
    // Both sides are resolved, so a folder reached through a link still matches. A link in the
    // folder that leads to "sub/b.sh" is refused, since its target's parent is "sub" and not the
    // folder.
    if (resolvedFolder.isEmpty() || QFileInfo(resolved).absolutePath() != resolvedFolder) return std::nullopt;
    return resolved;
}

QString RulesScriptHelper::loggableText(const QString& text) {
    QString clean;
    clean.reserve(std::min(text.size(), stderrLogLimit));
    // Unwanted characters become null characters first and are removed after the loop. They
    // therefore count towards the limit: 2000 control characters followed by text give only the
    // ellipsis.
    for (const QChar c : text) {
        if (clean.size() >= stderrLogLimit) break;
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            clean.append(c == QLatin1Char('\n') || c == QLatin1Char('\t') ? QLatin1Char(' ') : QChar());
        else
            clean.append(c);
    }
    clean.remove(QChar());
    if (text.size() > stderrLogLimit) clean.append(QStringLiteral("…"));
    return clean;
}

// Queues even an immediate failure, so runScript returns to its caller before the completion runs.
// The lambda holds copies and does not touch the helper.
void RulesScriptHelper::deliverLater(const Completion& completion, std::optional<bool> answer) {
    mainQueue_->async([completion, answer] { completion(answer); });
}

void RulesScriptHelper::runScript(const QString& fileName, bool wantDebug, Completion completion) {
    const auto folder = rulesFolderURL();
    if (!folder || !QFileInfo::exists(*folder + QLatin1Char('/') + fileName)) {
        deliverLater(completion, std::nullopt);
        return;
    }
    debug(wantDebug, QStringLiteral("Evaluating rule script: %1"), fileName);
    const auto path = resolveScript(*folder, fileName);
    if (!path) {
        debug(wantDebug, QStringLiteral("Rule script refused, not a file of the rules folder: %1"), fileName);
        deliverLater(completion, std::nullopt);
        return;
    }
    // The extension is that of the requested name, not of the file a link resolves to.
    const QString extension = QFileInfo(fileName).suffix();
    if (!unixExtensions.contains(extension)) {
        debug(wantDebug, QStringLiteral("Unsupported rule script extension: %1"), extension);
        deliverLater(completion, std::nullopt);
        return;
    }
    runUnixScript(*path, wantDebug, std::move(completion));
}

void RulesScriptHelper::runUnixScript(const QString& path, bool wantDebug, Completion completion) {
    // The same rule as for break-action scripts. A refusal is logged whether or not rules debug,
    // once until the reason changes: the rules ask again at every pass.
    QString refusal;
    if (!ScriptRunner::isSafeToRun(path, &refusal)) {
        if (refusals_.value(path) != refusal)
            log::line(QStringLiteral("Refused to run rule script \"%1\": %2").arg(QFileInfo(path).fileName(), refusal));
        refusals_.insert(path, refusal);
        deliverLater(completion, std::nullopt);
        return;
    }
    // Forgets the old reason once the script is accepted, so a later refusal for the same reason
    // is logged again.
    refusals_.remove(path);

    ScriptRun run;
    run.program = path;
    run.timeLimit = timeLimit_;
    run.outputLimit = outputLimit;
    run.stopAtOutputLimit = false;
    // Captures the flag and not the helper itself. If the helper is gone when the run ends, the
    // completion is dropped without being called.
    runner_->run(run, [alive = alive_, wantDebug, completion](const ScriptResult& outcome) {
        if (!*alive) return;
        // A failed run gives no answer, whatever it printed.
        if (!outcome.succeeded()) {
            debug(wantDebug, QStringLiteral("Rule Unix script error: %1"), outcome.error);
            completion(std::nullopt);
            return;
        }
        const QString errorText = strictUtf8(outcome.standardError);
        if (!errorText.trimmed().isEmpty())
            debug(wantDebug, QStringLiteral("Rule Unix script stderr: %1"), loggableText(errorText));
        const auto answer = parseResultText(strictUtf8(outcome.standardOutput));
        debug(wantDebug, QStringLiteral("Rule Unix script result: %1"), answerText(answer));
        completion(answer);
    });
}

std::optional<bool> RulesScriptHelper::cachedResult(const QString& fileName, bool wantDebug, double maxAgeSeconds) {
    const auto folder = rulesFolderURL();
    if (!folder || !QFileInfo::exists(*folder + QLatin1Char('/') + fileName)) {
        // Forgets the answer of a script that is gone, so a file put back under that name does not
        // begin with the old one.
        cachedResults_.remove(fileName);
        return std::nullopt;
    }
    const auto entry = cachedResults_.constFind(fileName);
    if (entry == cachedResults_.constEnd()) {
        refreshResult(fileName, wantDebug);
        return std::nullopt;
    }
    // Read before a refresh starts, so the return value does not depend on the entry afterwards.
    // An outdated answer is still returned: with a limit of 10 seconds, one aged 12 seconds is
    // given back while a new run begins, and one aged exactly 10 starts none.
    const bool value = entry->value;
    if (clock_->now().timeIntervalSince(entry->evaluatedAt) > maxAgeSeconds) refreshResult(fileName, wantDebug);
    return value;
}

void RulesScriptHelper::refreshResult(const QString& fileName, bool wantDebug) {
    // Keeps one refresh per file name under way, however often the rules ask. The name is entered
    // before the run starts and leaves in storeResult.
    if (pendingRefreshes_.contains(fileName)) return;
    pendingRefreshes_.insert(fileName);
    runScript(fileName, wantDebug, [this, alive = alive_, fileName](std::optional<bool> answer) {
        if (*alive) storeResult(fileName, answer);
    });
}

void RulesScriptHelper::storeResult(const QString& fileName, std::optional<bool> answer) {
    // No answer leaves the earlier value and its time in place, so it stays outdated and the next
    // cachedResult call tries again. The time stored is when the answer arrived, not when the
    // script started.
    if (answer) cachedResults_.insert(fileName, {*answer, clock_->now()});
    // Done with or without an answer; otherwise one failed run would block further refreshes of
    // that name.
    pendingRefreshes_.remove(fileName);
}

}  // namespace lumivex
