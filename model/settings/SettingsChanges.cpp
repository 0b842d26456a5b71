/*
 * Forwards the older layer's logging switches to the document's changes group. Nothing is stored
 * here: each call fetches the group again, so reads and writes go to whichever group the document
 * holds at that moment.
 */
#include "model/settings/SettingsChanges.h"

#include "model/settings/Changes.h"

namespace lumivex {

bool SettingsChanges::logChanges() const { return document()->changes()->logChanges(); }
void SettingsChanges::setLogChanges(bool on) { document()->changes()->setLogChanges(on); }
bool SettingsChanges::showSchedule() const { return document()->changes()->showSchedule(); }
void SettingsChanges::setShowSchedule(bool on) { document()->changes()->setShowSchedule(on); }
bool SettingsChanges::showBreaks() const { return document()->changes()->showBreaks(); }
void SettingsChanges::setShowBreaks(bool on) { document()->changes()->setShowBreaks(on); }
bool SettingsChanges::showOther() const { return document()->changes()->showOther(); }
void SettingsChanges::setShowOther(bool on) { document()->changes()->setShowOther(on); }

}  // namespace lumivex
