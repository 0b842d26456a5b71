#pragma once

#include "model/settings/Settings.h"

#include <QJsonValue>

#include <optional>

namespace lumivex {

// What the activity log records and the time scale its page groups the recorded ranges by.
class Settings::Activity : public Observable {
public:
    // Declaration order is the selector-layer index and the version-2 integer.
    enum class Scale {
        oneDay,
        twelveHours,
        sixHours,
        twoHours,
        oneHour,
        thirtyMinutes,
        fifteenMinutes,
        tenMinutes,
        fiveMinutes,
        oneMinute,
        entries,
    };
    static constexpr int scaleCount = 11;

    static QString rawValue(Scale scale);
    static std::optional<Scale> scaleFromRawValue(const QString& text);
    // The scale at an index 0-10, none outside.
    static std::optional<Scale> scaleAtIndex(qint64 index);
    static QString scaleDescription(Scale scale);

    Activity() = default;
    // Value by value: a missing value is its default; one that cannot be read (another type, a
    // text that names no case) is its default too, noted on the reader.
    explicit Activity(const JsonReader& reader);

    void encode(QJsonObject& object) const;
    QString description() const;

    // Takes the "activity" entry of the old preferences; anything malformed is left as it is.
    void importVersion2(const QJsonValue& value);

    bool trackBreaks() const { return trackBreaks_; }
    void setTrackBreaks(bool on) { setAndNotify(trackBreaks_, on, QStringLiteral("trackBreaks")); }
    bool trackApps() const { return trackApps_; }
    void setTrackApps(bool on) { setAndNotify(trackApps_, on, QStringLiteral("trackApps")); }
    Scale scale() const { return scale_; }
    void setScale(Scale scale) { setAndNotify(scale_, scale, QStringLiteral("scale")); }

private:
    bool trackBreaks_ = false;
    bool trackApps_ = false;
    Scale scale_ = Scale::fifteenMinutes;
};

}  // namespace lumivex
