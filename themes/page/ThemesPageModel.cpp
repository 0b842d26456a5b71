/*
 * Turns the page's actions into changes of the break's display objects and passes changes of the
 * break, its displays and the library on as Qt signals. The selected screen's number and UUID are
 * the key to it: reads go through selectedDisplay, which leaves the break alone, and edits through
 * editableDisplay, which may add a display. Edits of the theme names or the usage restart the
 * rotation count before reportChange runs the callback. Of the model's own state, the filters are
 * written to the user defaults.
 */
#include "themes/page/ThemesPageModel.h"

#include "model/break/BreakBridge.h"
#include "model/break/State.h"
#include "platform/UserDefaults.h"
#include "scheduler/Scheduler.h"
#include "themes/page/ThemesPageLibrary.h"

#include <algorithm>

namespace lumivex {

namespace {

// Composed form makes "é" as one code point equal to "e" with a combining accent. It serves
// comparison; names are stored as they were given.
QString canonicalName(const QString& name) { return name.normalized(QString::NormalizationForm_C); }

// A filter stored as anything but a Boolean reads as shown.
bool storedFilter(const UserDefaults* defaults, const QString& key) {
    if (!defaults) return true;
    // An invalid QVariant has another type id than Bool, so it too gives true.
    const QVariant value = defaults->objectForKey(key);
    return value.typeId() == QMetaType::Bool ? value.toBool() : true;
}

}  // namespace

ThemesPageModel::ThemesPageModel(std::shared_ptr<Break> breakItem, Services services, std::function<void()> didChange,
                                 QObject* parent)
    : QObject(parent), breakItem_(std::move(breakItem)), services_(std::move(services)), didChange_(std::move(didChange)) {
    showInstalled_ = storedFilter(services_.defaults.get(), showInstalledKey);
    showUninstalled_ = storedFilter(services_.defaults.get(), showUninstalledKey);
    showHidden_ = services_.defaults && services_.defaults->boolForKey(showHiddenKey);
    // With both filters off no theme could pass filteredThemes, so a stored false/false opens with
    // installed themes shown. The correction stays in memory until saveFilters runs.
    if (!showInstalled_ && !showUninstalled_) showInstalled_ = true;
    if (services_.library)
        connect(services_.library.get(), &ThemesPageLibrary::themesChanged, this, &ThemesPageModel::themesChanged);
    // The callback captures this, so its token is a member and does not outlive the model.
    breakToken_ = breakItem_->observe([this](const QString& property) {
        if (property != QStringLiteral("displays")) return;
        // A new list can hold new display objects, so they are watched before the page hears of
        // the change.
        observeDisplays();
        emit displaysChanged();
    });
    observeDisplays();
    // This may call didChange_ before the constructor returns, when the break's displays have to
    // be matched to the screens.
    refreshScreens();
}

ThemesPageModel::~ThemesPageModel() = default;

// Starts over on each call: the old tokens go first, then each display in the current list gets
// one. A change of any display property is reported, whatever its name.
void ThemesPageModel::observeDisplays() {
    displayTokens_.clear();
    for (const auto& display : breakItem_->displays())
        displayTokens_.push_back(display->observe([this](const QString&) { emit displaysChanged(); }));
}

void ThemesPageModel::setShowHidden(bool show) {
    if (showHidden_ == show) return;
    // The value is not stored here; it reaches the defaults with the next saveFilters.
    showHidden_ = show;
    emit filtersChanged();
}

qint64 ThemesPageModel::screenNumber(const ScreenDescription& screen) { return Screens::displayNumber(screen); }

void ThemesPageModel::sortScreens(QList<ScreenDescription>& screens) {
    // Origins (1920,0), (0,1080), (0,0) become (0,0), (0,1080), (1920,0). Screens with the same
    // origin, such as mirrored ones, keep their given order because the sort is stable.
    std::stable_sort(screens.begin(), screens.end(), [](const ScreenDescription& a, const ScreenDescription& b) {
        if (a.geometry.x() != b.geometry.x()) return a.geometry.x() < b.geometry.x();
        // Qt's y grows downwards: the upper screen has the smaller y.
        return a.geometry.y() < b.geometry.y();
    });
}

void ThemesPageModel::refreshScreens() {
    QList<ScreenDescription> screens = services_.screens ? services_.screens->screens() : QList<ScreenDescription>();
    sortScreens(screens);
    // Compared after sorting, so the same screens reported in another order count as changed only
    // if they share an origin.
    if (screens != screens_) {
        screens_ = screens;
        emit screensChanged();
    }
    std::vector<Break::ScreenInfo> infos;
    for (const auto& screen : screens_) infos.push_back(Break::Display::screenInfo(screen));
    std::optional<qint64> mainNumber;
    if (services_.screens)
        if (const auto main = services_.screens->mainScreen()) mainNumber = screenNumber(*main);
    // Runs even when the screen list is the same, and before a screen is chosen. The callback is
    // called only if the break reports a change.
    if (breakItem_->updateDisplays(infos, mainNumber)) reportChange();

    // With no screen connected the old selection stays, ready to be matched when screens return.
    if (infos.empty()) return;
    const Break::ScreenInfo* chosen = nullptr;
    for (const auto& info : infos) {
        // A known UUID decides alone. If the selected screen "A" had number 2 and comes back as 5,
        // it still matches and the selection becomes 5 with "A". Without a UUID the number
        // decides; a new model starts with 0.
        const bool match = selectedScreenUUID_ ? (info.uuid && *info.uuid == *selectedScreenUUID_)
                                               : info.screenID == selectedScreenID_;
        if (match) {
            chosen = &info;
            break;
        }
    }
    if (!chosen && mainNumber)
        for (const auto& info : infos)
            if (info.screenID == *mainNumber) {
                chosen = &info;
                break;
            }
    // Reached when there is no main screen or it is not in the list. The first entry is the
    // leftmost screen, as the list is sorted.
    if (!chosen) chosen = &infos.front();
    setSelection(chosen->screenID, chosen->uuid);
}

void ThemesPageModel::selectScreen(const ScreenDescription& screen) {
    const auto info = Break::Display::screenInfo(screen);
    setSelection(info.screenID, info.uuid);
}

void ThemesPageModel::setSelection(qint64 screenID, const std::optional<QString>& screenUUID) {
    // A refresh that finds the same screen ends here without a signal. Otherwise both parts are
    // set before the signal, so a slot never sees the number of one screen with the UUID of
    // another.
    if (selectedScreenID_ == screenID && selectedScreenUUID_ == screenUUID) return;
    selectedScreenID_ = screenID;
    selectedScreenUUID_ = screenUUID;
    emit selectionChanged();
}

// Sets no screen number or UUID; callers that put the display into a break do that themselves.
std::shared_ptr<Break::Display> ThemesPageModel::defaultDisplay() {
    auto display = std::make_shared<Break::Display>();
    display->setBackground(Break::Display::defaultBackground());
    display->setThemeName(Break::Display::defaultTheme);
    return display;
}

std::shared_ptr<Break::Display> ThemesPageModel::selectedDisplay() const {
    if (auto display = breakItem_->display(selectedScreenID_, selectedScreenUUID_)) return display;
    // Each call makes a new object, so changes made to it would be lost. Code that edits uses
    // editableDisplay.
    return defaultDisplay();
}

std::shared_ptr<Break::Display> ThemesPageModel::editableDisplay() {
    if (auto display = breakItem_->display(selectedScreenID_, selectedScreenUUID_)) return display;
    auto display = defaultDisplay();
    // The number and UUID are set before the display joins the list, so the next lookup for this
    // screen finds it. Nothing is reported here: the calling operation does that once, after its
    // own change.
    display->setScreenID(selectedScreenID_);
    display->setScreenUUID(selectedScreenUUID_);
    Break::DisplayList displays = breakItem_->displays();
    displays.push_back(display);
    breakItem_->setDisplays(std::move(displays));
    return display;
}

QList<LibraryTheme> ThemesPageModel::filteredThemes() const {
    QList<LibraryTheme> result;
    if (!services_.library) return result;
    for (const auto& theme : services_.library->themes()) {
        const bool installed = theme.state.installed;
        // Only the filter for the theme's own state counts: an installed theme is skipped when
        // showInstalled_ is off, whatever showUninstalled_ says.
        if (installed ? !showInstalled_ : !showUninstalled_) continue;
        if (theme.state.hidden && !showHidden_) continue;
        // A retired catalog theme is no longer offered, but one that is installed stays in the
        // list.
        if (theme.catalogEntry && !installed && theme.catalogEntry->retired) continue;
        result.append(theme);
    }
    return result;
}

void ThemesPageModel::toggleShowInstalled() {
    showInstalled_ = !showInstalled_;
    // At least one of the two stays on. Switching installed off while uninstalled is off gives
    // off/on, and the signal follows only once the pair is settled.
    if (!showInstalled_ && !showUninstalled_) showUninstalled_ = true;
    emit filtersChanged();
    saveFilters();
}

void ThemesPageModel::toggleShowUninstalled() {
    showUninstalled_ = !showUninstalled_;
    if (!showInstalled_ && !showUninstalled_) showInstalled_ = true;
    emit filtersChanged();
    saveFilters();
}

void ThemesPageModel::saveFilters() {
    if (!services_.defaults) return;
    services_.defaults->setBool(showInstalled_, showInstalledKey);
    services_.defaults->setBool(showUninstalled_, showUninstalledKey);
    services_.defaults->setBool(showHidden_, showHiddenKey);
}

bool ThemesPageModel::isAssigned(const Break::Display& display, const QString& name) {
    const QString wanted = canonicalName(name);
    const QStringList names = display.allThemeNames();
    return std::any_of(names.begin(), names.end(), [&](const QString& n) { return canonicalName(n) == wanted; });
}

bool ThemesPageModel::isAssignedToSelectedDisplay(const QString& name) const { return isAssigned(*selectedDisplay(), name); }

// Copies the break's current totalStart into the display, so that after an edit its rotation has a
// new starting count.
void ThemesPageModel::setRotationStart(Break::Display& display) {
    display.setRotationStartCount(breakItem_->state()->counts()->totalStart);
}

void ThemesPageModel::toggle(const QString& name, bool isAvailable, bool toggles) {
    // Checked before editableDisplay, which could otherwise add a display to the break for a
    // refused name.
    if (!isAvailable) return;
    const auto display = editableDisplay();
    const QString none = Break::Display::noneTheme;
    if (name == none) {
        display->updateThemeNames({none});
    } else if (display->usage() == Break::Display::Usage::single) {
        // With "A" assigned, choosing "A" gives none if toggles is true and leaves "A" if it is
        // false. Choosing "B" replaces "A" either way.
        display->updateThemeNames({toggles && isAssigned(*display, name) ? none : name});
    } else {
        QStringList names = display->allThemeNames();
        // None cannot stand beside a theme, so it goes first: none plus "A" becomes just "A".
        names.removeAll(none);
        const QString wanted = canonicalName(name);
        const auto same = [&](const QString& n) { return canonicalName(n) == wanted; };
        // A name already present in another Unicode spelling is not added twice, and removal takes
        // out every equivalent spelling. Removing the last name hands updateThemeNames an empty
        // list.
        if (std::none_of(names.begin(), names.end(), same))
            names.append(name);
        else if (toggles)
            names.removeIf(same);
        display->updateThemeNames(names);
    }
    setRotationStart(*display);
    reportChange();
}

void ThemesPageModel::setUsage(Break::Display::Usage usage) {
    const auto display = editableDisplay();
    display->setUsage(usage);
    if (usage == Break::Display::Usage::single) {
        const QStringList names = display->allThemeNames();
        // ["A", "B"] becomes ["A"]; a display without names gets the default theme.
        display->updateThemeNames({names.isEmpty() ? Break::Display::defaultTheme : names.first()});
    }
    setRotationStart(*display);
    reportChange();
}

void ThemesPageModel::setBackgroundColor(const QColor& color) {
    if (!color.isValid()) return;
    const QColor hsv = color.toHsv();
    // An achromatic colour has no hue (-1): it is stored as 0.
    const double hue = std::max(0.0, static_cast<double>(hsv.hsvHueF()));
    // White, for example, is stored as hue 0, saturation 0, brightness 1 and its alpha. The themes
    // stay the same, so the rotation count is not restarted.
    editableDisplay()->setBackground(ColorComponents(hue, hsv.hsvSaturationF(), hsv.valueF(), hsv.alphaF()));
    reportChange();
}

void ThemesPageModel::setEffect(Break::Display::Effect effect) {
    editableDisplay()->setEffect(effect);
    reportChange();
}

std::shared_ptr<Break> ThemesPageModel::preview(const QString& themeName) {
    // The copy is made by writing the break to JSON and decoding it again, so it shares no display
    // with the original. If either step fails there is no preview.
    const auto data = breakItem_->json();
    if (!data) return nullptr;
    std::shared_ptr<Break> copy;
    try {
        copy = AbstractJSON::decode<Break>(*data);
    } catch (const std::exception&) {
        return nullptr;
    }
    // The run state is not part of the document: the fields the break window reads come along.
    const auto& from = *breakItem_->state();
    auto& to = *copy->state();
    to.dates()->nextEnd = from.dates()->nextEnd;
    to.dates()->nextEventStart = from.dates()->nextEventStart;
    to.dates()->lastChecked = from.dates()->lastChecked;
    to.setCurrentPhase(from.currentPhase());

    // Does for the copy what editableDisplay does for the break. That method cannot be used here,
    // as it would add the display to the break itself.
    auto display = copy->display(selectedScreenID_, selectedScreenUUID_);
    if (!display) {
        display = defaultDisplay();
        display->setScreenID(selectedScreenID_);
        display->setScreenUUID(selectedScreenUUID_);
        Break::DisplayList displays = copy->displays();
        displays.push_back(display);
        copy->setDisplays(std::move(displays));
    }
    display->updateThemeNames({themeName});
    display->setUsage(Break::Display::Usage::single);
    // The scheduler's boundary break is the copy's for the request and the earlier one afterwards.
    if (!services_.scheduler) return nullptr;
    services_.scheduler->startBreak(std::make_shared<BreakBridge>(copy), true, true);
    return copy;
}

void ThemesPageModel::reportChange() {
    // Calling an empty std::function would throw, so a model without a callback just skips this.
    if (didChange_) didChange_();
}

}  // namespace lumivex
