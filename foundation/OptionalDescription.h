#pragma once

#include <QLocale>
#include <QString>

#include <concepts>
#include <optional>
#include <string>
#include <type_traits>

// Describing an optional value for a log line, with a fallback text for when it is absent.
// The fallback may be a callable, which runs only when the value is absent.
namespace zarvo {

template <typename V>
concept HasDescription = requires(const V& v) {
    { v.description() } -> std::convertible_to<QString>;
};
template <typename V>
concept HasDebugDescription = requires(const V& v) {
    { v.debugDescription() } -> std::convertible_to<QString>;
};

// The plain text of a value: texts as they are, numbers in their shortest exact form (a whole
// double keeps ".0"), Booleans as true/false, other types through their description().
template <typename V>
QString plainDescription(const V& value) {
    if constexpr (std::is_same_v<V, QString>) {
        return value;
    } else if constexpr (std::is_same_v<V, std::string>) {
        return QString::fromStdString(value);
    } else if constexpr (std::is_same_v<V, bool>) {
        return value ? QStringLiteral("true") : QStringLiteral("false");
    } else if constexpr (std::is_floating_point_v<V>) {
        QString text = QString::number(static_cast<double>(value), 'g', QLocale::FloatingPointShortest);
        if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) &&
            !text.contains(QLatin1Char('n')))  // nan, inf
            text += QStringLiteral(".0");
        return text;
    } else if constexpr (std::is_integral_v<V>) {
        return QString::number(value);
    } else {
        static_assert(HasDescription<V>, "plainDescription needs a text, a number or description()");
        return value.description();
    }
}

// The debugging text: texts in double quotes with \", \\ and control characters escaped;
// a type's own debugDescription() when it has one; otherwise the plain text.
template <typename V>
QString debugDescription(const V& value) {
    if constexpr (HasDebugDescription<V>) {
        return value.debugDescription();
    } else if constexpr (std::is_same_v<V, QString> || std::is_same_v<V, std::string>) {
        const QString text = plainDescription(value);
        QString quoted = QStringLiteral("\"");
        for (const QChar c : text) {
            switch (c.unicode()) {
            case u'"': quoted += QStringLiteral("\\\""); break;
            case u'\\': quoted += QStringLiteral("\\\\"); break;
            case u'\n': quoted += QStringLiteral("\\n"); break;
            case u'\r': quoted += QStringLiteral("\\r"); break;
            case u'\t': quoted += QStringLiteral("\\t"); break;
            case u'\0': quoted += QStringLiteral("\\0"); break;
            default:
                if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                    quoted += QStringLiteral("\\u{%1}").arg(c.unicode(), 0, 16);
                else
                    quoted += c;
            }
        }
        return quoted + QLatin1Char('"');
    } else {
        return plainDescription(value);
    }
}

namespace detail {
template <typename F>
QString fallbackText(F&& fallback) {
    if constexpr (std::is_invocable_v<F&>) return QString(fallback());
    else return QString(std::forward<F>(fallback));
}
}  // namespace detail

// The value's plain description, or the fallback when the value is absent.
template <typename V, typename F>
QString descriptionOr(const std::optional<V>& value, F&& fallback) {
    if (value) return plainDescription(*value);
    return detail::fallbackText(std::forward<F>(fallback));
}

// The value's debugging description, or the fallback when the value is absent.
template <typename V, typename F>
QString debugDescriptionOr(const std::optional<V>& value, F&& fallback) {
    if (value) return debugDescription(*value);
    return detail::fallbackText(std::forward<F>(fallback));
}

}  // namespace zarvo
