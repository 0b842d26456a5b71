#pragma once

#include "core/Version2Import.h"

#include <QJsonObject>
#include <QString>

#include <limits>
#include <optional>

namespace lumivex {

// The integer under a key of old preferences, read exactly as Version2Import::readInt reads it;
// none when the entry is missing or not such a number. Two reads into different targets tell
// "read" from "left alone" without a second copy of its rules.
inline std::optional<qint64> readVersion2Integer(const QJsonObject& dictionary, const QString& key) {
    qint64 low = std::numeric_limits<qint64>::min();
    qint64 high = std::numeric_limits<qint64>::max();
    Version2Import::readInt(low, key, dictionary);
    Version2Import::readInt(high, key, dictionary);
    if (low != high) return std::nullopt;
    return low;
}

}  // namespace lumivex
