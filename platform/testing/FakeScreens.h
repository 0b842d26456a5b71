#pragma once

#include "platform/Screens.h"

namespace lumivex::testkit {

// A fixed list of screens that the test sets.
class FakeScreens final : public Screens {
public:
    FakeScreens() = default;
    // The main screen is the one at mainIndex; none for an index outside the list.
    explicit FakeScreens(QList<ScreenDescription> screens, int mainIndex = 0);

    QList<ScreenDescription> screens() const override { return screens_; }
    std::optional<ScreenDescription> mainScreen() const override;

    void setScreens(QList<ScreenDescription> screens, int mainIndex = 0);

    // A screen on a connector with the given monitor data and a 1920x1080 geometry placed by position.
    static ScreenDescription screen(const QString& connector, const QString& model = QString(),
                                    const QString& serialNumber = QString(), int position = 0);

private:
    QList<ScreenDescription> screens_;
    int mainIndex_ = 0;
};

}  // namespace lumivex::testkit
