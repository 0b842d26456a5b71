#include "model/settings/Options.h"

#include "core/Version2Import.h"
#include "model/settings/CaseNames.h"
#include "model/settings/Version2Integer.h"

#include <QJsonObject>

namespace lumivex {
namespace {

constexpr std::array<const char*, 21> statusIconNames{
    "none",
    "breakLabel",
    "doneLabel",
    "appColor",
    "appGray",
    "appBlack",
    "appWhite",
    "systemPalm",
    "systemBeachUmbrella",
    "systemTree",
    "systemLeaf",
    "systemSunHorizon",
    "systemCupAndSaucer",
    "systemWaterWaves",
    "systemPause",
    "systemWalk",
    "systemMixedCardio",
    "systemStrengthTraining",
    "systemFlexibility",
    "systemMindAndBody",
    "systemCooldown",
};
constexpr std::array<const char*, 11> statusTitleNames{
    "none",         "briefCountdown", "detailedCountdown", "fullCountdown",
    "startTime",    "finishTime",     "duration",          "briefLastDone",
    "fullLastDone", "lastDoneTime",   "lastDoneDuration",
};
constexpr std::array<const char*, 2> sidebarFormatNames{"absolute", "relative"};

template <typename Enum, std::size_t N>
std::optional<Enum> caseWithCode(const std::array<qint64, N>& codes, qint64 code) {
    for (std::size_t i = 0; i < N; ++i)
        if (codes[i] == code) return static_cast<Enum>(i);
    return std::nullopt;
}

}  // namespace

const std::array<qint64, 21> Settings::Options::statusIconCodes{0,  5,  6,  10, 11, 12, 13, 20, 21, 22, 23,
                                                                24, 25, 26, 27, 30, 31, 32, 33, 34, 35};
const std::array<qint64, 10> Settings::Options::statusTitleCodes{0, 1, 2, 3, 4, 5, 10, 11, 12, 13};
const std::array<qint64, 2> Settings::Options::sidebarFormatCodes{0, 1};

QString Settings::Options::rawValue(StatusIcon icon) {
    return QString::fromLatin1(statusIconNames[static_cast<std::size_t>(icon)]);
}
QString Settings::Options::rawValue(StatusTitle title) {
    return QString::fromLatin1(statusTitleNames[static_cast<std::size_t>(title)]);
}
QString Settings::Options::rawValue(SidebarFormat format) {
    return QString::fromLatin1(sidebarFormatNames[static_cast<std::size_t>(format)]);
}

std::optional<Settings::Options::StatusIcon> Settings::Options::statusIconFromRawValue(const QString& text) {
    return caseNamed<StatusIcon>(statusIconNames, text);
}
std::optional<Settings::Options::StatusTitle> Settings::Options::statusTitleFromRawValue(const QString& text) {
    return caseNamed<StatusTitle>(statusTitleNames, text);
}
std::optional<Settings::Options::SidebarFormat> Settings::Options::sidebarFormatFromRawValue(const QString& text) {
    return caseNamed<SidebarFormat>(sidebarFormatNames, text);
}

qint64 Settings::Options::code(StatusIcon icon) { return statusIconCodes[static_cast<std::size_t>(icon)]; }

std::optional<qint64> Settings::Options::code(StatusTitle title) {
    const auto position = static_cast<std::size_t>(title);
    if (position >= statusTitleCodes.size()) return std::nullopt;
    return statusTitleCodes[position];
}

qint64 Settings::Options::code(SidebarFormat format) { return sidebarFormatCodes[static_cast<std::size_t>(format)]; }

std::optional<Settings::Options::StatusIcon> Settings::Options::statusIconForCode(qint64 code) {
    return caseWithCode<StatusIcon>(statusIconCodes, code);
}
std::optional<Settings::Options::StatusTitle> Settings::Options::statusTitleForCode(qint64 code) {
    return caseWithCode<StatusTitle>(statusTitleCodes, code);
}
std::optional<Settings::Options::SidebarFormat> Settings::Options::sidebarFormatForCode(qint64 code) {
    return caseWithCode<SidebarFormat>(sidebarFormatCodes, code);
}

Settings::Options::Options(const JsonReader& reader) {
    setShowDockIcon(reader.booleanOr(QStringLiteral("showDockIcon"), showDockIcon_));
    setShowStatusMenu(reader.booleanOr(QStringLiteral("showStatusMenu"), showStatusMenu_));
    setStatusIcon(caseReadOr(reader, QStringLiteral("statusIcon"), statusIconNames, statusIcon_));
    setStatusTitle(caseReadOr(reader, QStringLiteral("statusTitle"), statusTitleNames, statusTitle_));
    setStatusOnlyLong(reader.booleanOr(QStringLiteral("statusOnlyLong"), statusOnlyLong_));
    setSidebarFormat(caseReadOr(reader, QStringLiteral("sidebarFormat"), sidebarFormatNames, sidebarFormat_));
}

void Settings::Options::encode(QJsonObject& object) const {
    object.insert(QStringLiteral("showDockIcon"), showDockIcon_);
    object.insert(QStringLiteral("showStatusMenu"), showStatusMenu_);
    object.insert(QStringLiteral("statusIcon"), rawValue(statusIcon_));
    object.insert(QStringLiteral("statusTitle"), rawValue(statusTitle_));
    object.insert(QStringLiteral("statusOnlyLong"), statusOnlyLong_);
    object.insert(QStringLiteral("sidebarFormat"), rawValue(sidebarFormat_));
}

QString Settings::Options::description() const {
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("Options: showDockIcon: ") + flag(showDockIcon_) + QStringLiteral("; showStatusMenu: ") +
           flag(showStatusMenu_) + QStringLiteral("; ") + rawValue(statusIcon_) + QStringLiteral(", ") +
           rawValue(statusTitle_) + QStringLiteral(", ") + rawValue(sidebarFormat_);
}

void Settings::Options::importVersion2(const QJsonValue& value) {
    if (!value.isObject()) return;
    const QJsonObject dictionary = value.toObject();
    bool flag = showDockIcon_;
    Version2Import::readBool(flag, QStringLiteral("showDockIcon"), dictionary);
    setShowDockIcon(flag);
    flag = showStatusMenu_;
    Version2Import::readBool(flag, QStringLiteral("showStatusMenu"), dictionary);
    setShowStatusMenu(flag);
    if (const auto icon = readVersion2Integer(dictionary, QStringLiteral("statusIcon")))
        if (const auto found = statusIconForCode(*icon)) setStatusIcon(*found);
    if (const auto title = readVersion2Integer(dictionary, QStringLiteral("statusTitle")))
        if (const auto found = statusTitleForCode(*title)) setStatusTitle(*found);
    flag = statusOnlyLong_;
    Version2Import::readBool(flag, QStringLiteral("statusOnlyLong"), dictionary);
    setStatusOnlyLong(flag);
    if (const auto format = readVersion2Integer(dictionary, QStringLiteral("sidebarFormat")))
        if (const auto found = sidebarFormatForCode(*format)) setSidebarFormat(*found);
}

}  // namespace lumivex
