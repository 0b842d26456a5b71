#pragma once

#include "model/settings/Settings.h"

namespace lumivex {

// The logging switches: whether diagnostic lines are written, and which kinds of changes the
// Changes page shows.
class Settings::Changes : public Observable {
public:
    Changes() = default;
    // Value by value: a missing value is its default; one that cannot be read (another type, a
    // text that names no case) is its default too, noted on the reader.
    explicit Changes(const JsonReader& reader);

    void encode(QJsonObject& object) const;
    QString description() const;

    bool logChanges() const { return logChanges_; }
    void setLogChanges(bool on) { setAndNotify(logChanges_, on, QStringLiteral("logChanges")); }
    bool showSchedule() const { return showSchedule_; }
    void setShowSchedule(bool on) { setAndNotify(showSchedule_, on, QStringLiteral("showSchedule")); }
    bool showBreaks() const { return showBreaks_; }
    void setShowBreaks(bool on) { setAndNotify(showBreaks_, on, QStringLiteral("showBreaks")); }
    bool showOther() const { return showOther_; }
    void setShowOther(bool on) { setAndNotify(showOther_, on, QStringLiteral("showOther")); }

private:
    bool logChanges_ = false;
    bool showSchedule_ = true;
    bool showBreaks_ = true;
    bool showOther_ = true;
};

}  // namespace lumivex
