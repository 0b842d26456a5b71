// Enumerations stored in the settings by the names of their cases, listed in declaration order.
#pragma once

#include "core/JsonReader.h"

#include <QLatin1String>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>

namespace lumivex {

template <typename Enum, std::size_t N>
std::optional<Enum> caseNamed(const std::array<const char*, N>& names, const QString& text) {
    for (std::size_t i = 0; i < N; ++i)
        if (text == QLatin1String(names[i])) return static_cast<Enum>(i);
    return std::nullopt;
}

// A stored choice read on its own: missing or null is the fallback quietly; a text that `fromRaw`
// finds no case for, or a value of another type, is the fallback too and noted as read as its default.
template <typename Enum, typename FromRaw>
Enum caseReadOr(const JsonReader& reader, const QString& key, FromRaw fromRaw, Enum fallback) {
    const auto text = reader.choiceText(key);
    if (!text) return fallback;
    if (const std::optional<Enum> value = fromRaw(*text)) return *value;
    reader.noteReadAsDefault(key);
    return fallback;
}

template <typename Enum, std::size_t N>
Enum caseReadOr(const JsonReader& reader, const QString& key, const std::array<const char*, N>& names, Enum fallback) {
    return caseReadOr(reader, key, [&](const QString& text) { return caseNamed<Enum>(names, text); }, fallback);
}

}  // namespace lumivex
