/*
 * Turns rules into the plain rows that a list shows. rowForRule() gathers the title, subtitle,
 * state and picture of one rule, using the title and path helpers that ruleSortsBefore() also
 * relies on, so the order agrees with the text shown. Actions travel as numbers, written by
 * deferValue() and read back by actionForDeferValue(). The scripts manager may be null in every
 * function that takes one; scripts then count as not installed and are titled by file name.
 */
#include "rules/widgets/RuleRows.h"

#include "actions/ScriptsManager.h"
#include "rules/AppIconCache.h"
#include "rules/RulesScriptHelper.h"

#include <QComboBox>
#include <QFileInfo>
#include <QStandardItemModel>
#include <QStorageInfo>
#include <QUrl>

namespace lumivex::ruleRows {

namespace {

int kindRank(Rule::Kind kind) {
    switch (kind) {
    case Rule::Kind::app: return 0;
    case Rule::Kind::calendar: return 1;
    case Rule::Kind::focus: return 2;
    case Rule::Kind::fullscreen: return 3;
    case Rule::Kind::screensaver: return 4;
    case Rule::Kind::sleep: return 5;
    case Rule::Kind::script: return 6;
    }
    // Reached only by a value outside the enumeration, which then sorts after all known kinds.
    return 7;
}

// The manager is asked by folder and name, while the rule stores the name alone: "Check.sh"
// becomes "Rules/Check.sh".
QString scriptPath(const Rule& rule) { return QStringLiteral("Rules/") + rule.location; }

// The blue, indigo, teal and orange of the symbols.
const QColor blue(0, 122, 255), indigo(88, 86, 214), teal(48, 176, 199), orange(255, 149, 0);

}  // namespace

// Sorts by kind, then title, then identifier. The last step matters because titles do repeat, as
// all calendar rules share one; without it their order could change from one sort to the next.
// Both rules must be titled through the same manager, since it supplies the names of scripts.
bool ruleSortsBefore(const Rule& a, const Rule& b, const ScriptsManager* scripts) {
    const int left = kindRank(a.kind), right = kindRank(b.kind);
    if (left != right) return left < right;
    const int titles = RulesScriptHelper::naturalCompare(ruleTitle(a, scripts), ruleTitle(b, scripts));
    if (titles != 0) return titles < 0;
    return RulesScriptHelper::naturalCompare(a.identifier, b.identifier) < 0;
}

QString applicationPath(const QString& location) {
    if (location.startsWith(QLatin1String("file://"))) {
        const QUrl url(location);
        if (url.isValid() && url.isLocalFile()) return url.toLocalFile();
    }
    return location;
}

QString ruleTitle(const Rule& rule, const ScriptsManager* scripts) {
    switch (rule.kind) {
    case Rule::Kind::app: {
        // A program's dots are part of its name ("display-im6.q16"); only an entry or a bundle
        // carries an extension of its kind.
        const QFileInfo file(applicationPath(rule.location));
        const QString suffix = file.suffix();
        // The complete base name drops only the last extension: "org.example.Editor.desktop"
        // becomes "org.example.Editor".
        return suffix == QLatin1String("desktop") || suffix == QLatin1String("app") ? file.completeBaseName() : file.fileName();
    }
    case Rule::Kind::calendar: return QStringLiteral("Calendar Events");
    case Rule::Kind::focus: return QStringLiteral("Do Not Disturb On");
    case Rule::Kind::fullscreen: return QStringLiteral("Fullscreen app is active");
    case Rule::Kind::script:
        return scripts ? scripts->displayNameForFilename(scriptPath(rule)) : QFileInfo(rule.location).completeBaseName();
    case Rule::Kind::screensaver: return QStringLiteral("Screensaver Active");
    case Rule::Kind::sleep: return QStringLiteral("Display Asleep");
    }
    return QString();
}

QString applicationSubtitle(const QString& path, const QString& rootVolumeName) {
    // path() leaves out the program's own name, so only its folders are listed.
    QStringList components = QFileInfo(path).path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A removable volume is mounted at "/media/<user>/<volume>" (or under "/run").
    if (components.size() >= 4 && components[0] == QLatin1String("run") && components[1] == QLatin1String("media"))
        components.removeFirst();
    QString volume = rootVolumeName;
    // "/run/media/user/Stick/tools/app" first loses "run", then names "Stick" as the volume and
    // keeps "tools", giving "Stick ▸ tools". With fewer than three folders, as in
    // "/media/user/app", no volume is named and the path counts as lying on the root volume.
    if (components.size() >= 3 && components[0] == QLatin1String("media")) {
        volume = components[2];
        components = components.mid(3);
    }
    // A root file system without a label has an empty name, which would otherwise leave a
    // separator at the front.
    if (!volume.isEmpty()) components.prepend(volume);
    return components.join(QStringLiteral(" ▸ "));
}

QString ruleSubtitle(const Rule& rule, const ScriptsManager* scripts) {
    if (rule.kind == Rule::Kind::script) {
        // Installed is asked first, so a script that is already there shows no message even while
        // it is being downloaded again.
        if (scripts && scripts->isInstalled(scriptPath(rule))) return QString();
        if (scripts && scripts->isDownloading(scriptPath(rule))) return QStringLiteral("Downloading script…");
        return QStringLiteral("This script isn’t installed.");
    }
    if (rule.kind == Rule::Kind::app)
        return applicationSubtitle(applicationPath(rule.location), QStorageInfo::root().name());
    return QString();
}

// The inverse of deferValue() for the two idle actions; the settings translate every other value.
// A new code has to be added to both functions.
Rule::Action actionForDeferValue(qint64 value) {
    switch (value) {
    case -10: return Rule::Action::ignoreIdle;
    case -11: return Rule::Action::treatAsIdle;
    default: return Settings::Rules::actionForDeferMinutes(value);
    }
}

// Postponements are given as their minutes and the other actions as negative numbers, so the two
// cannot collide.
qint64 deferValue(Rule::Action action) {
    switch (action) {
    case Rule::Action::skip: return -1;
    case Rule::Action::postpone1Minute: return 1;
    case Rule::Action::postpone2Minutes: return 2;
    case Rule::Action::postpone5Minutes: return 5;
    case Rule::Action::postpone10Minutes: return 10;
    case Rule::Action::postpone20Minutes: return 20;
    case Rule::Action::postpone30Minutes: return 30;
    case Rule::Action::ignoreIdle: return -10;
    case Rule::Action::treatAsIdle: return -11;
    }
    // A value outside the enumeration is treated like skip.
    return -1;
}

QVariantMap rowForRule(const Rule& rule, const ScriptsManager* scripts) {
    QVariantMap row;
    row.insert(QStringLiteral("identifier"), rule.identifier);
    row.insert(QStringLiteral("title"), ruleTitle(rule, scripts));
    row.insert(QStringLiteral("subtitle"), ruleSubtitle(rule, scripts));
    row.insert(QStringLiteral("kind"), Rule::rawValue(rule.kind));
    row.insert(QStringLiteral("isEnabled"), rule.isEnabled);
    row.insert(QStringLiteral("condition"), rule.condition == Rule::Condition::conditionIsNot ? QStringLiteral("conditionIsNot")
                                                                                             : QStringLiteral("conditionIs"));
    row.insert(QStringLiteral("state"), rule.state == Rule::State::open ? QStringLiteral("open") : QStringLiteral("front"));
    // Stored as a number rather than as the enumeration; actionForDeferValue() turns a choice back
    // into an action.
    row.insert(QStringLiteral("action"), deferValue(rule.action));
    row.insert(QStringLiteral("location"), rule.location);
    row.insert(QStringLiteral("filter"), rule.filter);
    // Kinds without a file of their own get a symbol name and colour in place of an icon, so a
    // reader has to expect either form.
    const auto symbol = [&row](const char* name, const QColor& color) {
        row.insert(QStringLiteral("symbolName"), QString::fromLatin1(name));
        row.insert(QStringLiteral("symbolColor"), color);
    };
    switch (rule.kind) {
    case Rule::Kind::app: {
        const QString path = applicationPath(rule.location);
        // Without an icon from the cache the key is absent, not empty, and an application row then
        // has no picture at all.
        if (const auto icon = AppIconCache::shared().icon(path)) row.insert(QStringLiteral("icon"), *icon);
        break;
    }
    case Rule::Kind::script:
        // All three flags are false without a manager, so such a row offers no download either.
        row.insert(QStringLiteral("scriptInstalled"), scripts && scripts->isInstalled(scriptPath(rule)));
        row.insert(QStringLiteral("scriptDownloading"), scripts && scripts->isDownloading(scriptPath(rule)));
        row.insert(QStringLiteral("scriptCanDownload"), scripts && scripts->canDownload(scriptPath(rule)));
        row.insert(QStringLiteral("icon"), RulesScriptHelper::scriptIcon(rule.location));
        break;
    case Rule::Kind::calendar: symbol("calendar", blue); break;
    case Rule::Kind::focus: symbol("moon.circle.fill", indigo); break;
    case Rule::Kind::fullscreen: symbol("arrow.up.left.and.arrow.down.right", teal); break;
    case Rule::Kind::screensaver: symbol("sparkles", orange); break;
    case Rule::Kind::sleep: symbol("display", blue); break;
    }
    return row;
}

// Copies the pop-up's items in order, separators included, so an entry's position equals the
// item's index.
QList<QVariantMap> makeCalendarEntries(const QComboBox& popup) {
    QList<QVariantMap> entries;
    // Null if the pop-up uses another kind of model; every entry is then reported as disabled.
    const auto* model = qobject_cast<const QStandardItemModel*>(popup.model());
    for (int i = 0; i < popup.count(); ++i) {
        QVariantMap entry;
        // QComboBox marks the separators it inserts with this accessible description.
        const bool separator = popup.itemData(i, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
        const QVariant data = popup.itemData(i);
        entry.insert(QStringLiteral("title"), popup.itemText(i));
        // Data of any other type, or none, gives an empty identifier instead of a converted one.
        entry.insert(QStringLiteral("identifier"), data.typeId() == QMetaType::QString ? data.toString() : QString());
        entry.insert(QStringLiteral("isEnabled"), !separator && model && model->item(i) && model->item(i)->isEnabled());
        entry.insert(QStringLiteral("isSeparator"), separator);
        const QIcon icon = popup.itemIcon(i);
        if (!icon.isNull()) entry.insert(QStringLiteral("image"), icon);
        entries.append(entry);
    }
    return entries;
}

}  // namespace lumivex::ruleRows
