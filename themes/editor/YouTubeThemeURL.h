#pragma once

#include "platform/MakerSite.h"
#include "themes/ThemeDraft.h"

#include <QMap>
#include <QString>

#include <optional>

// What a YouTube theme is made of: the hosted player page on the maker's site, whose query carries
// the theme's settings, and the links and time texts that users type. Pure; nothing here fails
// loudly, an unusable input gives nothing.
namespace lumivex::YouTubeThemeURL {

inline const QString playerPath = QStringLiteral("/lumivex/themes/youtube/");
inline const QString shortLinkHost = QStringLiteral("youtu.be");

struct ParsedLink {
    QString videoID;
    QString listID;
    std::optional<qint64> startSeconds;

    bool operator==(const ParsedLink&) const = default;
};

struct HostedURL {
    QString videoID;
    QString listID;
    QString title;
    qint64 volume = 0;
    bool randomStart = true;
    std::optional<qint64> startSeconds;

    bool operator==(const HostedURL&) const = default;
};

// The player page's address with its trailing slash; also the prefix that marks a YouTube theme.
QString baseURL(const MakerSite& site);

// A bare video id, or a link with "v", "list", "t"/"start", an "embed"/"shorts" path or a short link.
std::optional<ParsedLink> parseYouTubeInput(const QString& text);
// "90", "+90", "1h2m3s", "1m30"; negative numbers give 0, a unit without digits gives nothing.
std::optional<qint64> parseStartSeconds(const std::optional<QString>& text);
// The query of a URL text as keys and values, "+" read as a space; a later key wins.
QMap<QString, QString> queryValues(const QString& text);
std::optional<HostedURL> parseHostedYouTubeURL(const QString& text);
// The player page's address for the draft; empty when none can be formed.
QString youTubeThemeURL(const ThemeDraft& draft, const ThemeValidationResult& result, const MakerSite& site);

}  // namespace lumivex::YouTubeThemeURL
