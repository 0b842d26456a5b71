#pragma once

#include <QString>

#include <optional>
#include <variant>

namespace lumivex {

// A failure of the theme library. `invalid` carries a message of the library's own, shown to the
// user as it stands; the other kinds pass on what the file system, the network or a decoder said,
// and `cancelled` ends an operation that was stopped (never shown).
struct ThemesError {
    enum class Kind { invalid, file, network, decoding, cancelled };

    Kind kind = Kind::invalid;
    QString message;

    static ThemesError invalid(QString message) { return {Kind::invalid, std::move(message)}; }
    static ThemesError file(QString message) { return {Kind::file, std::move(message)}; }
    static ThemesError network(QString message) { return {Kind::network, std::move(message)}; }
    static ThemesError decoding(QString message) { return {Kind::decoding, std::move(message)}; }
    static ThemesError cancelled() { return {Kind::cancelled, QStringLiteral("cancelled")}; }

    bool isCancelled() const { return kind == Kind::cancelled; }
    // What the user reads.
    const QString& description() const { return message; }
    bool operator==(const ThemesError&) const = default;
};

// Nothing, or what went wrong.
using ThemesStatus = std::optional<ThemesError>;

template <typename T>
using ThemesResult = std::variant<T, ThemesError>;

}  // namespace lumivex
