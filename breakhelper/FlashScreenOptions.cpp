/*
 * Turns the JSON of a flash request into options and gives the flash's length in seconds. A
 * DecodingError from any step and an unknown effect both end as nullopt, so a caller gets complete
 * options or none.
 */
#include "breakhelper/FlashScreenOptions.h"

#include "core/AbstractJSON.h"
#include "core/DecodingError.h"
#include "core/JsonReader.h"

#include <algorithm>

namespace lumivex {

std::optional<FlashScreenOptions> FlashScreenOptions::decode(const QByteArray& json) {
    try {
        const JsonReader reader(AbstractJSON::parseObject(json));
        FlashScreenOptions options;
        options.flash = ColorComponents(reader.object(QStringLiteral("flash")));
        options.milliseconds = reader.integer(QStringLiteral("milliseconds"));
        const auto effect = displayEffectFromRawValue(reader.string(QStringLiteral("effect")));
        if (!effect) return std::nullopt;
        options.effect = *effect;
        return options;
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// The field keeps the number as sent; only the length is limited: 0 or -5 gives 0.001 s, 90000
// gives 60 s.
double FlashScreenOptions::duration() const {
    return static_cast<double>(std::clamp<qint64>(milliseconds, 1, 60000)) / 1000.0;
}

}  // namespace lumivex
