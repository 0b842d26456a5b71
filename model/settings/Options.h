#pragma once

#include "model/settings/Settings.h"

#include <QJsonValue>

#include <array>
#include <optional>

namespace lumivex {

// How the program presents itself: desktop entry, tray item (image and text) and sidebar dates.
class Settings::Options : public Observable {
public:
    enum class StatusIcon {
        none,
        breakLabel,
        doneLabel,
        appColor,
        appGray,
        appBlack,
        appWhite,
        systemPalm,
        systemBeachUmbrella,
        systemTree,
        systemLeaf,
        systemSunHorizon,
        systemCupAndSaucer,
        systemWaterWaves,
        systemPause,
        systemWalk,
        systemMixedCardio,
        systemStrengthTraining,
        systemFlexibility,
        systemMindAndBody,
        systemCooldown,
    };
    enum class StatusTitle {
        none,
        briefCountdown,
        detailedCountdown,
        fullCountdown,
        startTime,
        finishTime,
        duration,
        briefLastDone,
        fullLastDone,
        lastDoneTime,
        lastDoneDuration,
    };
    enum class SidebarFormat { absolute, relative };

    // The integer codes of the older layer and of the version-2 preferences, in case order: the
    // tray's picture and title kinds. The title table has no entry for lastDoneDuration (old
    // preferences never held it), so that case reads as 0, no title.
    static const std::array<qint64, 21> statusIconCodes;
    static const std::array<qint64, 10> statusTitleCodes;
    static const std::array<qint64, 2> sidebarFormatCodes;

    static QString rawValue(StatusIcon icon);
    static QString rawValue(StatusTitle title);
    static QString rawValue(SidebarFormat format);
    static std::optional<StatusIcon> statusIconFromRawValue(const QString& text);
    static std::optional<StatusTitle> statusTitleFromRawValue(const QString& text);
    static std::optional<SidebarFormat> sidebarFormatFromRawValue(const QString& text);

    static qint64 code(StatusIcon icon);
    // None for lastDoneDuration.
    static std::optional<qint64> code(StatusTitle title);
    static qint64 code(SidebarFormat format);
    static std::optional<StatusIcon> statusIconForCode(qint64 code);
    // No code gives lastDoneDuration.
    static std::optional<StatusTitle> statusTitleForCode(qint64 code);
    static std::optional<SidebarFormat> sidebarFormatForCode(qint64 code);

    Options() = default;
    // Value by value: a missing value is its default; one that cannot be read (another type, a
    // text that names no case) is its default too, noted on the reader.
    explicit Options(const JsonReader& reader);

    void encode(QJsonObject& object) const;
    QString description() const;

    // Takes the "options" entry of the old preferences; unknown codes leave a field unchanged.
    void importVersion2(const QJsonValue& value);

    bool showDockIcon() const { return showDockIcon_; }
    void setShowDockIcon(bool on) { setAndNotify(showDockIcon_, on, QStringLiteral("showDockIcon")); }
    bool showStatusMenu() const { return showStatusMenu_; }
    void setShowStatusMenu(bool on) { setAndNotify(showStatusMenu_, on, QStringLiteral("showStatusMenu")); }
    StatusIcon statusIcon() const { return statusIcon_; }
    void setStatusIcon(StatusIcon icon) { setAndNotify(statusIcon_, icon, QStringLiteral("statusIcon")); }
    StatusTitle statusTitle() const { return statusTitle_; }
    void setStatusTitle(StatusTitle title) { setAndNotify(statusTitle_, title, QStringLiteral("statusTitle")); }
    bool statusOnlyLong() const { return statusOnlyLong_; }
    void setStatusOnlyLong(bool on) { setAndNotify(statusOnlyLong_, on, QStringLiteral("statusOnlyLong")); }
    SidebarFormat sidebarFormat() const { return sidebarFormat_; }
    void setSidebarFormat(SidebarFormat format) { setAndNotify(sidebarFormat_, format, QStringLiteral("sidebarFormat")); }

private:
    bool showDockIcon_ = true;
    bool showStatusMenu_ = true;
    StatusIcon statusIcon_ = StatusIcon::breakLabel;
    StatusTitle statusTitle_ = StatusTitle::fullCountdown;
    bool statusOnlyLong_ = false;
    SidebarFormat sidebarFormat_ = SidebarFormat::relative;
};

}  // namespace lumivex
