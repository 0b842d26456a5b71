#pragma once

#include "model/break/Break.h"
#include "model/break/Display.h"
#include "platform/Observation.h"
#include "platform/Screens.h"
#include "themes/LibraryTheme.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumivex {

class Scheduler;
class ThemesPageLibrary;
class UserDefaults;

// The state behind the Themes page of one break: the break, which connected screen is being
// edited, the screens in page order and the list filters; and the operations that change the
// selected screen's display. Every change of the break made here ends with one call of
// `didChange`. Each signal comes only when its values really changed. Main thread only.
class ThemesPageModel final : public QObject {
    Q_OBJECT
public:
    static inline const QString showInstalledKey = QStringLiteral("ThemesShowInstalled");
    static inline const QString showUninstalledKey = QStringLiteral("ThemesShowUninstalled");
    static inline const QString showHiddenKey = QStringLiteral("ThemesShowHidden");

    struct Services {
        std::shared_ptr<UserDefaults> defaults;
        std::shared_ptr<Screens> screens;
        // None: the list is empty.
        std::shared_ptr<ThemesPageLibrary> library;
        // None: a preview starts nothing.
        std::shared_ptr<Scheduler> scheduler;
    };

    ThemesPageModel(std::shared_ptr<Break> breakItem, Services services, std::function<void()> didChange,
                    QObject* parent = nullptr);
    ~ThemesPageModel() override;

    const std::shared_ptr<Break>& breakItem() const { return breakItem_; }
    ThemesPageLibrary* library() const { return services_.library.get(); }
    qint64 selectedScreenID() const { return selectedScreenID_; }
    const std::optional<QString>& selectedScreenUUID() const { return selectedScreenUUID_; }
    const QList<ScreenDescription>& screens() const { return screens_; }
    bool showInstalled() const { return showInstalled_; }
    bool showUninstalled() const { return showUninstalled_; }
    bool showHidden() const { return showHidden_; }
    void setShowHidden(bool show);

    // The number a break's display list knows the screen by.
    static qint64 screenNumber(const ScreenDescription& screen);
    // Left to right; on the same left edge the upper screen first.
    static void sortScreens(QList<ScreenDescription>& screens);

    // Reads the screens again, matches the break's displays to them and keeps the selection, or
    // moves it to the main screen (else the first) when the selected one went away.
    void refreshScreens();
    // Selects the screen for editing; the break is not touched.
    void selectScreen(const ScreenDescription& screen);

    // The break's display for the selected screen, or a default display that is not in the break.
    std::shared_ptr<Break::Display> selectedDisplay() const;
    // The break's display for the selected screen, added to the break when it has none.
    std::shared_ptr<Break::Display> editableDisplay();
    // A new display with the defaults the page gives one.
    static std::shared_ptr<Break::Display> defaultDisplay();

    // The library's list after the filters, in its order.
    QList<LibraryTheme> filteredThemes() const;
    void toggleShowInstalled();
    void toggleShowUninstalled();
    void saveFilters();

    // Whether the display's themes hold the name (canonically equivalent texts are the same).
    static bool isAssigned(const Break::Display& display, const QString& name);
    bool isAssignedToSelectedDisplay(const QString& name) const;

    // Adds or removes a theme of the selected display by its rotation; "[NONE]" stands alone.
    // A name that is not available changes nothing.
    void toggle(const QString& name, bool isAvailable, bool toggles);
    // Single keeps only the first theme.
    void setUsage(Break::Display::Usage usage);
    // Stored as hue, saturation, brightness and alpha; an invalid colour changes nothing.
    void setBackgroundColor(const QColor& color);
    void setEffect(Break::Display::Effect effect);
    // Starts a preview of a copy of the break whose selected display shows only this theme; the
    // break itself stays as it is. The copy the scheduler was given (its run state follows the
    // preview), or none when nothing was asked of it.
    std::shared_ptr<Break> preview(const QString& themeName);

    // Calls the change callback.
    void reportChange();

signals:
    void selectionChanged();
    void screensChanged();
    void filtersChanged();
    // A display of the break, or the list of displays, changed.
    void displaysChanged();
    // The library's list changed.
    void themesChanged();

private:
    void setSelection(qint64 screenID, const std::optional<QString>& screenUUID);
    void observeDisplays();
    void setRotationStart(Break::Display& display);

    std::shared_ptr<Break> breakItem_;
    Services services_;
    std::function<void()> didChange_;
    qint64 selectedScreenID_ = 0;
    std::optional<QString> selectedScreenUUID_;
    QList<ScreenDescription> screens_;
    bool showInstalled_ = true;
    bool showUninstalled_ = true;
    bool showHidden_ = false;
    ObservationRegistrar::Token breakToken_;
    std::vector<ObservationRegistrar::Token> displayTokens_;
};

}  // namespace lumivex
