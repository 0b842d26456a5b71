/*
 * Fetches the info from the break on each call and keeps no pointer to it, so a bridge outlives a
 * change of info object. Values pass through unchecked. A colour changed in a bridge from label()
 * reaches the break only through setLabel().
 */
#include "model/break/BreakInfo.h"

#include "model/break/Info.h"

namespace lumivex {

QString BreakInfo::identifier() const { return breakModel()->info()->identifier(); }
// Must stay unique: BreakManager::deleteBreak() drops every listed break with the same identifier.
void BreakInfo::setIdentifier(const QString& value) { breakModel()->info()->setIdentifier(value); }
QString BreakInfo::name() const { return breakModel()->info()->name(); }
// The next save may alter this: a blank name becomes "Untitled", a taken one gets a number.
void BreakInfo::setName(const QString& value) { breakModel()->info()->setName(value); }
QString BreakInfo::comments() const { return breakModel()->info()->comments(); }
void BreakInfo::setComments(const QString& value) { breakModel()->info()->setComments(value); }

std::shared_ptr<ColorComponentsBridge> BreakInfo::label() const {
    return std::make_shared<ColorComponentsBridge>(breakModel()->info()->label());
}

void BreakInfo::setLabel(const ColorComponentsBridge& label) { breakModel()->info()->setLabel(label.components()); }
QVariant BreakInfo::labelImage() const { return breakModel()->info()->labelImage(); }
void BreakInfo::setLabelImage(const QVariant& image) { breakModel()->info()->setLabelImage(image); }
bool BreakInfo::labelAsPie() const { return breakModel()->info()->labelAsPie(); }
void BreakInfo::setLabelAsPie(bool value) { breakModel()->info()->setLabelAsPie(value); }

}  // namespace lumivex
