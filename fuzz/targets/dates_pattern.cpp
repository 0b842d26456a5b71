// Dates read with a date pattern. The input is the pattern, a NUL byte, then the text.
#include "core/DateHelpers.h"
#include "foundation/DateFormatter.h"
#include "fuzz/FuzzTarget.h"

LUMIVEX_FUZZ_TARGET(dates_pattern) {
    using namespace lumivex;
    const qsizetype split = input.indexOf('\0');
    if (split < 0) return;
    const QString pattern = QString::fromUtf8(input.left(split));
    const QString text = QString::fromUtf8(input.mid(split + 1));
    if (const auto date = zarvo_dateWithString(text, pattern)) {
        (void)zarvo_stringWithFormat(*date, pattern);
        if (date->toISOString().isEmpty()) fuzz::fault("a read date has no text:", text);
    }
    zarvo::DateFormatter formatter;
    formatter.setDateFormat(pattern);
    if (const auto date = formatter.date(text)) (void)formatter.string(*date);
}
