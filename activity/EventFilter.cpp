/*
 * Decides whether an event passes a comma-separated filter: the filter is cut into trimmed terms,
 * and one term found in one text field is enough.
 */
#include "activity/EventFilter.h"

#include "core/StringHelpers.h"

#include <array>

namespace lumivex::EventFilter {
namespace {

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

QString trimmedTerm(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

bool contains(const QString& field, const QString& term, Comparison comparison) {
    // Qt finds an empty string in every text, so without this check a stray comma, as in "work,",
    // would accept every event that has a text field.
    if (term.isEmpty()) return false;
    if (comparison == Comparison::caseInsensitive) return field.contains(term, Qt::CaseInsensitive);
    return zarvo_localizedStandardContains(field, term);
}

}  // namespace

QStringList terms(const QString& filter) {
    QStringList result;
    for (const QString& part : filter.split(QLatin1Char(','))) result.append(trimmedTerm(part));
    return result;
}

bool accepts(const CalendarEvent& event, const QString& filter, Comparison comparison) {
    if (filter.isEmpty()) return true;
    const QStringList list = terms(filter);
    // Pointers avoid copying the texts; absent fields are skipped below.
    const std::array<const std::optional<QString>*, 4> fields{&event.title, &event.location, &event.notes, &event.url};
    for (const auto* field : fields) {
        if (!*field) continue;
        for (const QString& term : list)
            if (contains(**field, term, comparison)) return true;
    }
    // A filter such as " , " is not empty but has no usable term, so it rejects every event.
    return false;
}

}  // namespace lumivex::EventFilter
