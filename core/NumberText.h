#pragma once
// Numbers to and from text the way C formats and reads them, whatever the process locale: the
// decimal point is always ".", and exact ties round to even as printf does.

#include <QString>

#include <variant>
#include <vector>

namespace lumivex {

// "%.<precision>f"; a negative precision means printf's default of 6.
QString formatFixed(double value, int precision);
// "%g": six significant digits, trailing zeros dropped.
QString formatGeneral(double value);

// Leading white space, an optional sign and the longest number that follows; 0 when there is none.
// Out-of-range integers saturate.
qint64 leadingIntegerValue(const QString& text);
float leadingFloatValue(const QString& text);

// Fills the printf-style conversions a translated format may hold (%ld, %d, %.1f, %f, %g, %@, %%)
// with the arguments in order. Anything else is copied as written, so a translation can never make
// us read arguments that were not passed.
using FormatArgument = std::variant<qint64, double, QString>;
QString fillFormat(const QString& format, const std::vector<FormatArgument>& arguments);

}  // namespace lumivex
