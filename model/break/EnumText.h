#pragma once

#include "core/JsonReader.h"

#include <QString>

#include <array>
#include <cstddef>
#include <optional>

namespace lumivex {

// Raw texts of the model's enumerations. Each enumeration lists its names in declaration order,
// so a case's position is both its index for the bridges and its place in the name table.
struct EnumText {
    template <typename E, std::size_t N>
    static QString raw(E value, const std::array<const char*, N>& names) {
        const auto i = static_cast<std::size_t>(value);
        return i < N ? QString::fromLatin1(names[i]) : QString();
    }

    // nullopt when the text names no case.
    template <typename E, std::size_t N>
    static std::optional<E> fromRaw(const QString& text, const std::array<const char*, N>& names) {
        for (std::size_t i = 0; i < N; ++i)
            if (text == QLatin1String(names[i])) return static_cast<E>(i);
        return std::nullopt;
    }

    // nullopt when the index is outside the list of cases.
    template <typename E, std::size_t N>
    static std::optional<E> fromIndex(qint64 index, const std::array<const char*, N>&) {
        if (index < 0 || index >= static_cast<qint64>(N)) return std::nullopt;
        return static_cast<E>(index);
    }

    // The bridges' rule: an index that names no case becomes the first case.
    template <typename E, std::size_t N>
    static E fromIndexOrFirst(qint64 index, const std::array<const char*, N>& names) {
        return fromIndex<E>(index, names).value_or(static_cast<E>(0));
    }

    template <typename E>
    static qint64 index(E value) { return static_cast<qint64>(value); }

    // A stored choice read leniently: a missing key gives the fallback quietly; a text that names no
    // case, or a value of another type, gives it too and is noted as read as its default.
    template <typename E, std::size_t N>
    static E readOr(const JsonReader& reader, const QString& key, const std::array<const char*, N>& names, E fallback) {
        const auto text = reader.choiceText(key);
        if (!text) return fallback;
        if (const auto value = fromRaw<E>(*text, names)) return *value;
        reader.noteReadAsDefault(key);
        return fallback;
    }

    // A required enumeration key: a text that names no case fails the value.
    template <typename E, std::size_t N>
    static E required(const JsonReader& reader, const QString& key, const std::array<const char*, N>& names,
                      const char* typeName) {
        const QString text = reader.string(key);
        const auto value = fromRaw<E>(text, names);
        if (!value)
            reader.fail(key, QStringLiteral("Cannot initialize %1 from invalid String value %2")
                                 .arg(QLatin1String(typeName), text));
        return *value;
    }
};

}  // namespace lumivex
