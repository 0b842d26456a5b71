#pragma once

#include "themes/ThemeInfo.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace lumivex {

// The theme editor's editable copy of a theme.
struct ThemeDraft {
    QString originalThemeName;
    QString themeName;
    QString comments;
    QString authorName;
    QString authorEmail;
    QString authorURL;
    QString creditsName;
    QString creditsURL;
    ThemeKind kind = ThemeKind::local;
    QString rootDocument;
    QString remoteURL;
    ThemeItemOrder order = ThemeItemOrder::ordered;
    double cycleInterval = 0;
    ThemeScaleMode scaleMode = ThemeScaleMode::fit;
    double scalePercent = 60;
    QStringList imageNames;
    ThemeImageTransition imageTransition = ThemeImageTransition::crossfade;
    double textVerticalOffset = -18;
    QStringList texts;
    QString fontName;
    QString foregroundColorHex = QStringLiteral("#FFFFFF");
    QString youTubeInput;
    QString youTubeList;
    QString youTubeTitle;
    double youTubeVolume = 0;
    bool youTubeRandomStart = false;
    QString youTubeFixedOffset;
    bool isNewTheme = false;
    QString initialMeaningfulSignature;
    bool hasThumbnailChanges = false;

    bool operator==(const ThemeDraft&) const = default;

    // The values the user can change, joined by "|": equal for a copy that was not changed. The
    // kind and the bookkeeping fields are not part of it.
    QString meaningfulSignature() const;

    // The YouTube volume as it is used: a volume that no 64-bit integer holds once rounded (or that
    // is not a number) counts as 0, rather than an undefined conversion.
    double usableYouTubeVolume() const;
    // That volume rounded to the nearest whole number, halves away from zero.
    qint64 wholeYouTubeVolume() const;

    // The colour of foregroundColorHex ("#" optional, spaces around ignored); none when it holds none.
    std::optional<QColor> foregroundColor() const;
    // Stores "#RRGGBB" of the colour, or "#FFFFFF" for a colour that has no RGB form.
    void setForegroundColor(const QColor& color);
};

enum class ThemeFeedbackKind { info, success, error };

// A status line of the editor; also the error its checks fail with.
struct ThemeFeedback {
    ThemeFeedbackKind kind = ThemeFeedbackKind::info;
    QString message;
    // A file the line tells of that the user can have shown in the file manager; empty for none.
    QString revealPath = {};

    bool operator==(const ThemeFeedback&) const = default;
};

struct ThemeDraftMutation {
    ThemeDraft draft;
    ThemeFeedback feedback;
};

// What a successful check of a copy gives the save.
struct ThemeValidationResult {
    QString normalizedName;
    QString normalizedRootDocument;
    QString normalizedRemoteURL;
    QString youTubeVideoID;
    QString youTubeListID;
    QString youTubeTitle;
    std::optional<qint64> youTubeStartSeconds;

    bool operator==(const ThemeValidationResult&) const = default;
};

// A program that can open a theme's page for editing; identified by its location.
struct ThemeEditorApp {
    QUrl url;
    QImage icon;

    bool operator==(const ThemeEditorApp& other) const { return url == other.url; }
};

// Posted by the editor with no object. "selectedThemeName" and "reloadThemes" go with the first,
// "themeName" with the second.
inline const QString themeEditorDidFinishNotification = QStringLiteral("ThemeEditorDidFinishNotification");
inline const QString themeEditorPreviewNotification = QStringLiteral("ThemeEditorPreviewNotification");

}  // namespace lumivex
