#pragma once

#include "model/settings/Rule.h"

#include <QString>
#include <QVariantMap>

#include <memory>

class QComboBox;

namespace lumivex {

class ScriptsManager;

// The rules list's plain data: the display order of rules, the row dictionary of each, and the
// calendar entries of a calendar pop-up.
namespace ruleRows {
using Rule = Settings::Rules::Rule;

// Applications first, then calendar, focus, full-screen, screen-saver and display rules, scripts
// last; within a kind by title as a file manager sorts, then by identifier.
bool ruleSortsBefore(const Rule& a, const Rule& b, const ScriptsManager* scripts);
// An application's title is its program's file name (a desktop entry's or bundle's without the
// extension).
QString ruleTitle(const Rule& rule, const ScriptsManager* scripts);
// Where an application lies ("Disk ▸ usr ▸ bin"); a script's install state; else "".
QString ruleSubtitle(const Rule& rule, const ScriptsManager* scripts);
// The path of an application rule's location, which is a file URL or a plain path.
QString applicationPath(const QString& location);
// Where the application at the path lies, as volume and folders.
QString applicationSubtitle(const QString& path, const QString& rootVolumeName);
Rule::Action actionForDeferValue(qint64 value);
qint64 deferValue(Rule::Action action);
QVariantMap rowForRule(const Rule& rule, const ScriptsManager* scripts);
// One entry per item of the pop-up: "title", "identifier", "isEnabled", "isSeparator", "image".
QList<QVariantMap> makeCalendarEntries(const QComboBox& popup);
}  // namespace ruleRows

}  // namespace lumivex
