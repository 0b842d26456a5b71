#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace lumivex {

class SettingsHighlighter;

// Rows of the Schedule page stand for settings paths: a row is tagged with its paths, and the page
// registers, per path, the rows of that path that can be seen; the highlighter outlines their
// union. A tag that does not register marks a control without making it a target.
void tagScheduleHighlightRow(QWidget* row, const QStringList& paths, bool registersTargets = true);
QStringList scheduleHighlightPaths(const QWidget* row);
bool scheduleHighlightRegisters(const QWidget* row);
// The tagged rows under the page that register, per path, in the order of the paths first seen.
QList<QPair<QString, QList<QWidget*>>> scheduleHighlightTargets(QWidget* page);
void registerScheduleHighlightTargets(SettingsHighlighter& highlighter, QWidget* page);

}  // namespace lumivex
