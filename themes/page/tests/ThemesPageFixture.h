#pragma once
// A page model over a new break, two fake screens, a fake library and defaults in a temporary
// folder, counting the change reports.

#include "model/break/Break.h"
#include "model/break/Display.h"
#include "model/break/State.h"
#include "platform/UserDefaults.h"
#include "platform/testing/FakeScreens.h"
#include "themes/page/ThemesPageModel.h"
#include "themes/page/testing/FakeThemesLibrary.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace lumivex::testkit {

// A screen with a monitor identity (so a UUID) at the given place.
inline ScreenDescription placedScreen(const QString& connector, const QRect& geometry, bool identified = true) {
    ScreenDescription screen = FakeScreens::screen(connector, identified ? QStringLiteral("Model ") + connector : QString(),
                                                   identified ? QStringLiteral("S-") + connector : QString());
    screen.geometry = geometry;
    return screen;
}

struct ThemesPageFixture {
    QTemporaryDir temporary;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(temporary.path() + "/defaults.json");
    ScreenDescription left = placedScreen("DP-1", QRect(0, 0, 1920, 1080));
    ScreenDescription right = placedScreen("HDMI-1", QRect(1920, 0, 1280, 1024));
    std::shared_ptr<FakeScreens> screens = std::make_shared<FakeScreens>(QList<ScreenDescription>{right, left}, 0);
    std::shared_ptr<FakeThemesLibrary> library = std::make_shared<FakeThemesLibrary>();
    std::shared_ptr<Break> breakItem = std::make_shared<Break>();
    int changes = 0;
    std::unique_ptr<ThemesPageModel> model;
    // The model the helpers below work on: the fixture's own, or a page's.
    ThemesPageModel* active = nullptr;

    ThemesPageModel& make(std::shared_ptr<Scheduler> scheduler = nullptr) {
        model = std::make_unique<ThemesPageModel>(breakItem, ThemesPageModel::Services{defaults, screens, library, scheduler},
                                                  [this] { ++changes; });
        active = model.get();
        changes = 0;
        return *model;
    }

    // The selected screen's display in the break (none when it has none).
    std::shared_ptr<Break::Display> display() const {
        return breakItem->display(active->selectedScreenID(), active->selectedScreenUUID());
    }
    // Gives the selected display this rotation and these names, as another writer would.
    void setDisplay(Break::Display::Usage usage, const QStringList& names) {
        auto d = active->editableDisplay();
        d->setUsage(usage);
        d->setThemeNames(names);
        d->setThemeName(names.value(0));
    }
};

}  // namespace lumivex::testkit
