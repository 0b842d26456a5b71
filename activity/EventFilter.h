#pragma once

#include "platform/EventStore.h"

#include <QString>
#include <QStringList>

namespace lumivex {

// The comma-separated event filter of calendar breaks and calendar rules.
namespace EventFilter {

enum class Comparison {
    // Case and accents ignored (calendar breaks).
    caseAndDiacriticInsensitive,
    // Case ignored, accents count (calendar rules).
    caseInsensitive,
};

// The filter's terms: split at every comma, each trimmed of spaces and tabs (not line breaks);
// empty terms stay and match nothing.
QStringList terms(const QString& filter);

// An empty filter accepts every event; otherwise the title, location, notes or URL must contain
// one of the terms.
bool accepts(const CalendarEvent& event, const QString& filter, Comparison comparison);

}  // namespace EventFilter
}  // namespace lumivex
