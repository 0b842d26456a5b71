// Enumerations stored in the settings by the names of their cases, listed in declaration order.
#pragma once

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

}  // namespace lumivex
