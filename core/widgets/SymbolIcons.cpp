#include "core/widgets/SymbolIcons.h"

#include <QHash>

namespace lumivex {

QString zarvo_symbolThemeName(const QString& symbol) {
    static const QHash<QString, QString> themeNames = {
        {QStringLiteral("play.fill"), QStringLiteral("media-playback-start")},
        {QStringLiteral("pause.fill"), QStringLiteral("media-playback-pause")},
        {QStringLiteral("pause.circle.fill"), QStringLiteral("media-playback-pause")},
        {QStringLiteral("forward.fill"), QStringLiteral("media-seek-forward")},
        {QStringLiteral("forward.end.fill"), QStringLiteral("media-skip-forward")},
        {QStringLiteral("clock.fill"), QStringLiteral("appointment-soon")},
        {QStringLiteral("arrow.counterclockwise"), QStringLiteral("view-refresh")},
        {QStringLiteral("power"), QStringLiteral("system-shutdown")},
        {QStringLiteral("speaker.slash.fill"), QStringLiteral("audio-volume-muted")},
        // The settings sidebar and its header.
        {QStringLiteral("switch.2"), QStringLiteral("preferences-system")},
        {QStringLiteral("keyboard"), QStringLiteral("input-keyboard")},
        {QStringLiteral("gearshape.2"), QStringLiteral("preferences-other")},
        {QStringLiteral("chart.bar.doc.horizontal"), QStringLiteral("x-office-spreadsheet")},
        {QStringLiteral("line.3.horizontal.decrease.circle"), QStringLiteral("view-filter")},
        {QStringLiteral("message"), QStringLiteral("mail-message")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("system-software-update")},
        // The theme editor.
        {QStringLiteral("info.circle"), QStringLiteral("dialog-information")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("emblem-default")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning")},
        {QStringLiteral("photo"), QStringLiteral("image-x-generic")},
        {QStringLiteral("trash"), QStringLiteral("user-trash")},
        {QStringLiteral("doc.text"), QStringLiteral("text-x-generic")},
        {QStringLiteral("globe"), QStringLiteral("applications-internet")},
        {QStringLiteral("play.rectangle"), QStringLiteral("video-x-generic")},
        {QStringLiteral("photo.on.rectangle"), QStringLiteral("folder-pictures")},
        {QStringLiteral("text.aligncenter"), QStringLiteral("format-justify-center")},
        // Messages and their cards.
        {QStringLiteral("lightbulb"), QStringLiteral("dialog-information")},
        {QStringLiteral("sparkles"), QStringLiteral("starred")},
        {QStringLiteral("heart.fill"), QStringLiteral("emblem-favorite")},
        {QStringLiteral("app.badge"), QStringLiteral("emblem-important")},
        {QStringLiteral("checklist"), QStringLiteral("view-list-symbolic")},
        {QStringLiteral("party.popper"), QStringLiteral("face-smile-big")},
        {QStringLiteral("megaphone"), QStringLiteral("audio-speakers")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("edit-find")},
        {QStringLiteral("circle.fill"), QStringLiteral("media-record")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblem-default")},
        {QStringLiteral("wifi.exclamationmark"), QStringLiteral("network-error")},
        {QStringLiteral("chevron.left"), QStringLiteral("go-previous")},
        {QStringLiteral("chevron.down"), QStringLiteral("go-down")},
        {QStringLiteral("chevron.right"), QStringLiteral("go-next")},
        {QStringLiteral("paintpalette"), QStringLiteral("applications-graphics")},
        {QStringLiteral("AddTemplate"), QStringLiteral("list-add")},
        {QStringLiteral("PopupAddTemplate"), QStringLiteral("list-add")},
        {QStringLiteral("PopupPauseTemplate"), QStringLiteral("media-playback-pause")},
        {QStringLiteral("ResumeTemplate"), QStringLiteral("media-playback-start")},
        {QStringLiteral("PopupActionTemplate"), QStringLiteral("open-menu")},
        {QStringLiteral("PopupHelpTemplate"), QStringLiteral("help-browser")},
    };
    return themeNames.value(symbol, symbol);
}

QIcon zarvo_symbolImage(const QString& symbol) { return QIcon::fromTheme(zarvo_symbolThemeName(symbol)); }

}  // namespace lumivex
