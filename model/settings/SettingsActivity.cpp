/*
 * Forwards the older layer's activity calls to the document's activity group, translating the
 * scale between enum and index. The group is looked up on each call and not kept, so a group
 * assigned to the document later is used at once.
 */
#include "model/settings/SettingsActivity.h"

#include "model/settings/Activity.h"

namespace lumivex {

using Scale = Settings::Activity::Scale;

qint64 SettingsActivity::scaleCount() { return Settings::Activity::scaleCount; }

bool SettingsActivity::trackBreaks() const { return document()->activity()->trackBreaks(); }
void SettingsActivity::setTrackBreaks(bool on) { document()->activity()->setTrackBreaks(on); }
bool SettingsActivity::trackApps() const { return document()->activity()->trackApps(); }
void SettingsActivity::setTrackApps(bool on) { document()->activity()->setTrackApps(on); }

qint64 SettingsActivity::scale() const { return static_cast<qint64>(document()->activity()->scale()); }

void SettingsActivity::setScale(qint64 index) {
    // scaleAtIndex() gives an empty optional for an unknown index, so 11 is no error but
    // overwrites the stored scale with oneDay.
    document()->activity()->setScale(Settings::Activity::scaleAtIndex(index).value_or(Scale::oneDay));
}

bool SettingsActivity::enabled() const {
    // One pointer serves both reads, so they come from the same group.
    const auto activity = document()->activity();
    return activity->trackBreaks() || activity->trackApps();
}

QString SettingsActivity::scaleDescription() const {
    return Settings::Activity::scaleDescription(document()->activity()->scale());
}

bool SettingsActivity::isScale1Day() const { return document()->activity()->scale() == Scale::oneDay; }
bool SettingsActivity::isScale12Hours() const { return document()->activity()->scale() == Scale::twelveHours; }

}  // namespace lumivex
