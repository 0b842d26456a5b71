#pragma once

#include "core/ColorComponents.h"
#include "model/break/BreakPartBridge.h"

#include <QString>

#include <memory>

namespace lumivex {

// The selector-based layer's face of one display entry of a break. It holds the entry itself (shared
// with the break's list) and the break; the break's bridge makes new ones whenever it is asked.
class BreakDisplay : public BreakPartBridge {
public:
    BreakDisplay(std::shared_ptr<Break> breakModel, std::shared_ptr<Break::Display> display);

    static qint64 activeScreen();
    static qint64 inactiveScreen();
    static QString defaultTheme();
    static QString noneTheme();
    static QString blankTheme();

    const std::shared_ptr<Break::Display>& display() const { return display_; }

    qint64 screenID() const;
    void setScreenID(qint64 value);
    QString themeName() const;
    void setThemeName(const QString& value);
    bool themeIsNone() const;
    bool themeIsBlank() const;
    bool themeIsDefault() const;
    // A new bridge holding a copy of the background.
    std::shared_ptr<ColorComponentsBridge> background() const;
    // Copies the bridge's colour into the background; observers always hear of it.
    void setBackground(const ColorComponentsBridge& background);

private:
    std::shared_ptr<Break::Display> display_;
};

}  // namespace lumivex
