#pragma once

#include "model/settings/Settings.h"

#include <QJsonValue>

#include <optional>

namespace lumivex {

// What the statistics page charts: which count, and for which break (none for all breaks).
class Settings::Statistics : public Observable {
public:
    enum class Show { postpone, skip, done, duration };

    static QString rawValue(Show show);
    static std::optional<Show> showFromRawValue(const QString& text);
    // "Postpone", "Skip", "Done", "Duration".
    static QString title(Show show);
    // The selector-layer integer and version-2 value: 1-4 in case order.
    static qint64 code(Show show) { return static_cast<qint64>(show) + 1; }
    static std::optional<Show> showForCode(qint64 code);

    Statistics() = default;
    // Value by value: a missing value is its default; one that cannot be read (another type, a
    // text that names no case) is its default too, noted on the reader.
    explicit Statistics(const JsonReader& reader);

    void encode(QJsonObject& object) const;
    QString description() const;

    // Takes the "statistics" entry of the old preferences; anything malformed is left as it is.
    void importVersion2(const QJsonValue& value);

    Show show() const { return show_; }
    void setShow(Show show) { setAndNotify(show_, show, QStringLiteral("show")); }
    const std::optional<QString>& breakIdentifier() const { return breakIdentifier_; }
    void setBreakIdentifier(std::optional<QString> identifier) {
        setAndNotify(breakIdentifier_, std::move(identifier), QStringLiteral("breakIdentifier"));
    }

private:
    Show show_ = Show::done;
    std::optional<QString> breakIdentifier_;
};

}  // namespace lumivex
