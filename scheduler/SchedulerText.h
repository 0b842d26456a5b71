#pragma once

#include "platform/Date.h"

#include <QString>

#include <optional>

namespace lumivex::text {

// A number with exactly `digits` fraction digits in the user's locale ("3,000.0000" in English).
QString fixed(double value, int digits);
// The same in the C form that printf's "%.4f" gives, whatever the locale.
QString cFixed(double value, int digits);
// A number as a number object prints it: "12", "0.5", "-3.25".
QString numberObject(double value);
// The short date and time of the user's locale; "(null)" for none.
QString shortDateTime(std::optional<Date> date);
// How far the date lies from now, past or future alike, in at most two short units ("2 hrs, 5 mins");
// `never` beyond ten 365-day years or when there is nothing to say.
QString relativeDue(Date date, Date now, const QString& never = QStringLiteral("never"));
// A sentence (an error's text) made a clause inside a longer line: its closing full stop dropped.
QString clause(const QString& sentence);

}  // namespace lumivex::text
