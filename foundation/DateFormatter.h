#pragma once

#include "foundation/Export.h"
#include "platform/Date.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace zarvo {

// Formats and parses dates with one fixed pattern, in one locale and one time zone.
// The pattern is Qt's date-time format (quoted literals, yyyy, MM, dd, HH, mm, ss, ...).
// A formatter is a plain value: copies are independent.
class ZARVO_FOUNDATION_EXPORT DateFormatter {
public:
    // The current locale, no pattern and the current time zone.
    DateFormatter();

    const QLocale& locale() const { return locale_; }
    void setLocale(const QLocale& locale) { locale_ = locale; }
    const QString& dateFormat() const { return dateFormat_; }
    void setDateFormat(const QString& format) { dateFormat_ = format; }
    const QTimeZone& timeZone() const { return timeZone_; }
    void setTimeZone(const QTimeZone& zone) { timeZone_ = zone; }

    // The date in this formatter's zone; fractions of a second are dropped. A date that is not
    // finite or lies beyond what a calendar can hold gives an empty text.
    QString string(lumivex::Date date) const;
    // The whole text must match the pattern; the fields are read in this formatter's zone.
    std::optional<lumivex::Date> date(const QString& text) const;

private:
    QLocale locale_;
    QString dateFormat_;
    QTimeZone timeZone_;
};

}  // namespace zarvo
