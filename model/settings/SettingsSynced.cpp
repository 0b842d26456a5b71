/*
 * Hands the list of break identifiers to and from the synced group as it is, without checking,
 * sorting or removing duplicates here.
 */
#include "model/settings/SettingsSynced.h"

#include "model/settings/Synced.h"

namespace lumivex {

QStringList SettingsSynced::breakPriorities() const { return document()->synced()->breakPriorities(); }

void SettingsSynced::setBreakPriorities(const QStringList& identifiers) {
    document()->synced()->setBreakPriorities(identifiers);
}

}  // namespace lumivex
