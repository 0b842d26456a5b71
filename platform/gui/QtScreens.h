#pragma once

#include "platform/Screens.h"

class QScreen;

namespace lumivex {

// The screens of the running QGuiApplication. Without one (a program with no GUI) there are none.
class QtScreens final : public Screens {
public:
    QList<ScreenDescription> screens() const override;
    std::optional<ScreenDescription> mainScreen() const override;

    static ScreenDescription describe(const QScreen& screen);
};

}  // namespace lumivex
