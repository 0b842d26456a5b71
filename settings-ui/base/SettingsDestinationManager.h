#pragma once

#include <QString>

#include <optional>

namespace lumivex {

struct SettingsContext;

// Opens a destination path: picks the sidebar item and the page it lives on, stores the page for
// the pane to open, asks the sidebar to select the item and, for a single setting, asks the
// highlighter to point it out. Main thread only.
class SettingsDestinationManager {
public:
    static inline const QString selectSidebarItemNotification = QStringLiteral("selectSidebarItemNotification");
    static inline const QString highlightDestinationNotification =
        QStringLiteral("SettingsShouldHighlightDestinationNotification");
    static inline const QString breakPageKey = QStringLiteral("breakPage");
    static inline const QString activityPageKey = QStringLiteral("activityPage");
    static inline const QString selectedItemKey = QStringLiteral("sidebarSelectedItemIdentifier");

    static void openDestination(const QString& path, const SettingsContext& context);

    // The sidebar item of a path; none for a path that names no item. "settings.activity." paths
    // also store the Activity page.
    static std::optional<QString> sidebarItemIdentifier(const QString& path, const SettingsContext& context);
    // The break a "break.selected." path opens: the selected one, else the last started (the
    // earlier in the list on a tie); none without breaks.
    static std::optional<QString> currentBreakItemIdentifier(const SettingsContext& context);
    // The Break pane page of a "break.selected." path.
    static QString breakPageForPath(const QString& path);
    // Whether opening the path points its setting out.
    static bool highlights(const QString& path);
};

}  // namespace lumivex
