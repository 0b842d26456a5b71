/*
 * Keeps settings paths on the widgets themselves, as dynamic properties, and gathers them by path
 * when a page is registered with the highlighter. Rows must be tagged before that, since the
 * targets are worked out from the page's children at the time of the call.
 */
#include "settings-ui/schedule/ScheduleHighlightViews.h"

#include "settings-ui/base/SettingsHighlighter.h"

#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace lumivex {

namespace {
const char* const highlightPathsProperty = "scheduleHighlightPaths";
const char* const highlightRegistersProperty = "scheduleHighlightRegisters";
}  // namespace

void tagScheduleHighlightRow(QWidget* row, const QStringList& paths, bool registersTargets) {
    row->setProperty(highlightPathsProperty, paths);
    row->setProperty(highlightRegistersProperty, registersTargets);
}

QStringList scheduleHighlightPaths(const QWidget* row) { return row->property(highlightPathsProperty).toStringList(); }

bool scheduleHighlightRegisters(const QWidget* row) { return row->property(highlightRegistersProperty).toBool(); }

QList<QPair<QString, QList<QWidget*>>> scheduleHighlightTargets(QWidget* page) {
    QList<QPair<QString, QList<QWidget*>>> targets;
    for (QWidget* row : page->findChildren<QWidget*>()) {
        // A widget without a tag has no such property, which reads as false, so it is skipped too.
        if (!scheduleHighlightRegisters(row)) continue;
        for (const QString& path : scheduleHighlightPaths(row)) {
            auto found = std::find_if(targets.begin(), targets.end(), [&](const auto& t) { return t.first == path; });
            // Rows sharing a path join one entry: two rows tagged "a" give a single "a" with both.
            if (found == targets.end()) targets.append({path, {row}});
            else found->second.append(row);
        }
    }
    return targets;
}

void registerScheduleHighlightTargets(SettingsHighlighter& highlighter, QWidget* page) {
    // The highlighter leaves out the rows that cannot be seen, and drops a path with none.
    for (const auto& [path, rows] : scheduleHighlightTargets(page)) highlighter.registerTargetInView(page, rows, path);
}

}  // namespace lumivex
