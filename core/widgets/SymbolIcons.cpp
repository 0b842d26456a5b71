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
