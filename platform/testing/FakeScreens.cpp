/*
 * Serves a screen list and main index set by the test, and builds descriptions to fill it.
 */
#include "platform/testing/FakeScreens.h"

namespace lumivex::testkit {

FakeScreens::FakeScreens(QList<ScreenDescription> screens, int mainIndex) { setScreens(std::move(screens), mainIndex); }

std::optional<ScreenDescription> FakeScreens::mainScreen() const {
    // The index is checked on reading, not on setting, so -1 is a valid way to have no main
    // screen.
    if (mainIndex_ < 0 || mainIndex_ >= screens_.size()) return std::nullopt;
    return screens_.at(mainIndex_);
}

void FakeScreens::setScreens(QList<ScreenDescription> screens, int mainIndex) {
    screens_ = std::move(screens);
    // Must follow the move, since screens_ now holds the list.
    numberOccurrences(screens_);
    mainIndex_ = mainIndex;
}

ScreenDescription FakeScreens::screen(const QString& connector, const QString& model, const QString& serialNumber,
                                      int position) {
    ScreenDescription description;
    description.name = connector;
    description.manufacturer = model.isEmpty() ? QString() : QStringLiteral("Acme");
    description.model = model;
    description.serialNumber = serialNumber;
    // Screens sit side by side: position 2 starts at x = 3840.
    description.geometry = QRect(1920 * position, 0, 1920, 1080);
    return description;
}

}  // namespace lumivex::testkit
