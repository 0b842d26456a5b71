/*
 * Forwards instance calls to the one display entry given at construction, which must not be null,
 * without looking it up in the break again. A bridge kept after the break gets another display
 * list therefore still reads and writes its old entry. Nothing is cached, so two bridges around
 * one entry see each other's changes.
 */
#include "model/break/BreakDisplay.h"

#include "model/break/Display.h"

namespace lumivex {

BreakDisplay::BreakDisplay(std::shared_ptr<Break> breakModel, std::shared_ptr<Break::Display> display)
    : BreakPartBridge(std::move(breakModel)), display_(std::move(display)) {}

qint64 BreakDisplay::activeScreen() { return Break::Display::activeScreen; }
qint64 BreakDisplay::inactiveScreen() { return Break::Display::inactiveScreen; }
QString BreakDisplay::defaultTheme() { return Break::Display::defaultTheme; }
QString BreakDisplay::noneTheme() { return Break::Display::noneTheme; }
QString BreakDisplay::blankTheme() { return Break::Display::blankTheme; }

qint64 BreakDisplay::screenID() const { return display_->screenID(); }
void BreakDisplay::setScreenID(qint64 value) { display_->setScreenID(value); }
QString BreakDisplay::themeName() const { return display_->themeName(); }
void BreakDisplay::setThemeName(const QString& value) { display_->setThemeName(value); }
bool BreakDisplay::themeIsNone() const { return display_->themeIsNone(); }
// Exact, case-sensitive match against the constant, as for the default theme below; the test for
// no theme is left to the entry itself.
bool BreakDisplay::themeIsBlank() const { return display_->themeName() == Break::Display::blankTheme; }
bool BreakDisplay::themeIsDefault() const { return display_->themeName() == Break::Display::defaultTheme; }

std::shared_ptr<ColorComponentsBridge> BreakDisplay::background() const {
    return std::make_shared<ColorComponentsBridge>(display_->background());
}

void BreakDisplay::setBackground(const ColorComponentsBridge& background) {
    display_->setBackground(background.components());
}

}  // namespace lumivex
