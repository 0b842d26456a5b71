#pragma once

#include "app/SchedulerControl.h"
#include "platform/Date.h"

#include <QString>

#include <optional>

namespace lumivex {

// What the tray item shows for the list of breaks at one moment: the image, the title and the tool
// tip, worked out apart from any widget so that every branch can be checked on its own.
class StatusItemDisplay {
public:
    // Title kinds (the settings' status title codes).
    enum TitleKind : qint64 {
        noTitle = 0,
        briefCountdown = 1,
        detailedCountdown = 2,
        startTime = 3,
        finishTime = 4,
        duration = 5,
        briefSinceLast = 10,
        detailedSinceLast = 11,
        lastEndTime = 12,
        lastDuration = 13,
    };
    // Icon kinds that need a break's label.
    static constexpr qint64 breakLabelIcon = 5;
    static constexpr qint64 doneLabelIcon = 6;

    struct Options {
        qint64 titleKind = startTime;
        qint64 iconKind = breakLabelIcon;
        bool statusOnlyLong = false;
        bool logChanges = false;
        // Layout (image kind) is applied only while the settings have unsaved changes.
        bool settingsChanged = false;
    };

    // The image to put on the item; absent leaves the current one.
    struct Image {
        enum class Kind { none, named, label };
        Kind kind = Kind::none;
        // A resource ("Lumivex-color", "StatusPausedTemplate") or symbol name for `named`.
        QString name;
        SchedulerControl::BreakRef labelOf;
        bool operator==(const Image& other) const {
            return kind == other.kind && name == other.name && labelOf == other.labelOf;
        }
    };

    struct Result {
        std::optional<Image> image;
        QString title;
        QString toolTip;
        // The status line logged when change logging is on.
        std::optional<QString> logLine;
        // The break the item describes, for the popup.
        SchedulerControl::BreakRef nextBreak;
    };

    static Result compute(const SchedulerControl::Breaks& breaks, const Options& options, Date now);

    // The image of the application's own icon kinds (10-35); none for every other kind.
    static Image appIcon(qint64 iconKind);

    // "mm:ss" below an hour, else "hh:mm"; a negative interval reads "waiting". A countdown shows
    // the second it is in (ceiling minus one), never below zero; elapsed times and durations show
    // whole seconds gone.
    static QString statusInterval(double seconds, bool countdown = true);

    static QString title(qint64 titleKind, std::optional<Date> dueDate, double dueInterval, double breakDuration,
                         Date now);
    static QString tooltipForBreak(const BreakBridge& breakItem, double nextDueInterval, Date now);
    static QString tooltipWithQuickCommandsHint(const QString& toolTip);
};

}  // namespace lumivex
