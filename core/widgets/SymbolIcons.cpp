#include "core/widgets/SymbolIcons.h"

#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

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
        {QStringLiteral("line.3.horizontal.decrease.circle"), QStringLiteral("view-list-symbolic")},
        {QStringLiteral("message"), QStringLiteral("mail-unread")},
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
        {QStringLiteral("hand.wave"), QStringLiteral("face-smile-symbolic")},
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
        {QStringLiteral("PopupActionTemplate"), QStringLiteral("open-menu-symbolic")},
        {QStringLiteral("PopupHelpTemplate"), QStringLiteral("help-browser")},
    };
    return themeNames.value(symbol, symbol);
}

QIcon zarvo_symbolImage(const QString& symbol) {
    // A desktop names its icon theme through Qt's platform theme; without one Qt has only
    // "hicolor" (a bare X session) or searches no system folder at all (the offscreen platform),
    // and neither holds these names. Then the system folders are searched and Adwaita, which
    // holds every name above, is the theme.
    static const bool themeChosen = [] {
        const QString current = QIcon::themeName();
        if (!current.isEmpty() && current != QLatin1String("hicolor")) return true;
        QStringList paths = QIcon::themeSearchPaths();
        const QStringList dataDirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        for (const QString& dir : dataDirs)
            if (!paths.contains(dir + QStringLiteral("/icons"))) paths << dir + QStringLiteral("/icons");
        QIcon::setThemeSearchPaths(paths);
        for (const QString& dir : dataDirs)
            if (QFileInfo(dir + QStringLiteral("/icons/Adwaita/index.theme")).isFile()) {
                QIcon::setThemeName(QStringLiteral("Adwaita"));
                break;
            }
        return true;
    }();
    Q_UNUSED(themeChosen);
    return QIcon::fromTheme(zarvo_symbolThemeName(symbol));
}

}  // namespace lumivex
