#include "core/widgets/SymbolIcons.h"

#include "platform/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStandardPaths>

#include <initializer_list>
#include <mutex>

namespace lumivex {

namespace {

struct SymbolEntry {
    const char* symbol;
    // Theme names, tried in order; Adwaita's first (its outlined "-symbolic" glyph where its
    // coloured one is too faint for a small button). None: the program's own picture is the symbol.
    std::initializer_list<const char*> themeNames;
};

// Every symbol the program shows. Names of Adwaita (checked by the tests against the installed
// theme) and, where Breeze calls it otherwise, Breeze's after it. A symbol with no theme name has
// its picture under resources/symbols/.
const SymbolEntry symbolTable[] = {
    // Transport and the tray's quick commands.
    {"play.fill", {"media-playback-start-symbolic", "media-playback-start"}},
    {"pause.fill", {"media-playback-pause-symbolic", "media-playback-pause"}},
    {"pause.circle.fill", {"media-playback-pause-symbolic", "media-playback-pause"}},
    {"stop.fill", {"media-playback-stop-symbolic", "media-playback-stop"}},
    {"forward.fill", {"media-seek-forward-symbolic", "media-seek-forward"}},
    {"forward.end.fill", {"media-skip-forward-symbolic", "media-skip-forward"}},
    {"clock.fill", {"appointment-soon"}},
    {"arrow.counterclockwise", {"view-refresh"}},
    {"arrow.clockwise", {"view-refresh"}},
    {"power", {"system-shutdown"}},
    {"speaker.slash.fill", {"audio-volume-muted"}},
    // The settings sidebar and its header.
    {"switch.2", {"preferences-system"}},
    {"keyboard", {"input-keyboard"}},
    {"gearshape.2", {"preferences-other"}},
    {"chart.bar.doc.horizontal", {"x-office-spreadsheet"}},
    {"line.3.horizontal.decrease.circle", {"view-list-symbolic", "view-filter"}},
    {"message", {"mail-unread"}},
    {"arrow.triangle.2.circlepath", {"system-software-update"}},
    {"AddTemplate", {"list-add"}},
    {"PopupAddTemplate", {"list-add"}},
    {"PopupPauseTemplate", {"media-playback-pause-symbolic", "media-playback-pause"}},
    {"ResumeTemplate", {"media-playback-start-symbolic", "media-playback-start"}},
    {"PopupActionTemplate", {"open-menu-symbolic", "application-menu"}},
    {"PopupHelpTemplate", {"help-browser"}},
    {"chevron.left", {"go-previous-symbolic", "go-previous"}},
    {"chevron.down", {"pan-down-symbolic", "go-down"}},
    {"chevron.right", {"pan-end-symbolic", "go-next"}},
    // Break actions, their rows and the add menu.
    {"bell.badge", {"preferences-system-notifications", "preferences-desktop-notification"}},
    {"speaker.slash", {"audio-volume-muted"}},
    {"speaker.wave.2", {"audio-volume-medium"}},
    {"speaker.wave.3", {"audio-volume-high"}},
    {"bolt", {"display-brightness-symbolic", "high-brightness"}},
    {"square.stack.3d.up", {"system-run"}},
    {"mic", {"audio-input-microphone-symbolic", "audio-input-microphone"}},
    {"applescript", {"text-x-script"}},
    {"xmark.circle.fill", {"window-close"}},
    {"eye", {"view-reveal-symbolic", "view-visible"}},
    {"folder", {"folder"}},
    {"info.circle", {"dialog-information"}},
    // Rules.
    {"minus.circle", {"list-remove"}},
    {"app.fill", {"application-x-executable"}},
    {"calendar", {"x-office-calendar"}},
    {"moon.circle.fill", {"notifications-disabled-symbolic", "notifications-disabled"}},
    {"arrow.up.left.and.arrow.down.right", {"view-fullscreen"}},
    {"display", {"video-display"}},
    // Activity.
    {"square.and.arrow.up", {"document-send", "document-share"}},
    // Themes and the theme editor.
    {"paintpalette", {"applications-graphics"}},
    {"checkmark.circle", {"emblem-default"}},
    {"circle", {"radio-symbolic", "radio"}},
    {"exclamationmark.triangle", {"dialog-warning"}},
    {"photo", {"image-x-generic"}},
    {"trash", {"user-trash"}},
    {"doc.text", {"text-x-generic"}},
    {"globe", {"applications-internet"}},
    {"play.rectangle", {"video-x-generic"}},
    {"photo.on.rectangle", {"folder-pictures"}},
    {"text.aligncenter", {"format-justify-center"}},
    // Messages and their cards: drawn in one colour, so the outlined glyphs, whose shapes survive.
    {"hand.wave", {"face-smile-symbolic", "face-smile"}},
    {"lightbulb", {"dialog-information-symbolic", "dialog-information"}},
    {"sparkles", {"starred-symbolic", "starred"}},
    {"heart.fill", {"emblem-favorite-symbolic", "emblem-favorite"}},
    {"app.badge", {"emblem-important-symbolic", "emblem-important"}},
    {"checklist", {"view-list-symbolic", "view-list-details"}},
    {"party.popper", {"face-smile-big-symbolic", "face-smile-big"}},
    {"megaphone", {"audio-speakers-symbolic", "audio-speakers"}},
    {"magnifyingglass", {"edit-find-symbolic", "edit-find"}},
    {"circle.fill", {"media-record-symbolic", "media-record"}},
    {"checkmark.circle.fill", {"emblem-ok-symbolic", "emblem-default"}},
    {"wifi.exclamationmark", {"network-error-symbolic", "network-error"}},
    // Pictures of the tray icon: no theme has these.
    {"beach.umbrella.fill", {}},
    {"tree.fill", {}},
    {"leaf.fill", {}},
    {"sun.horizon.fill", {}},
    {"cup.and.saucer.fill", {}},
    {"water.waves", {}},
    {"figure.walk", {}},
    {"figure.mixed.cardio", {}},
    {"figure.strengthtraining.functional", {}},
    {"figure.flexibility", {}},
    {"figure.mind.and.body", {}},
    {"figure.cooldown", {}},
};

const QHash<QString, const SymbolEntry*>& symbolIndex() {
    static const QHash<QString, const SymbolEntry*> index = [] {
        QHash<QString, const SymbolEntry*> result;
        for (const SymbolEntry& entry : symbolTable) result.insert(QString::fromLatin1(entry.symbol), &entry);
        return result;
    }();
    return index;
}

std::mutex unknownMutex;
QSet<QString>& unknownAsked() {
    static QSet<QString> names;
    return names;
}

void chooseTheme() {
    // A desktop names its icon theme through Qt's platform theme; without one Qt has only
    // "hicolor" (a bare X session) or searches no system folder at all (the offscreen platform),
    // and neither holds these names. Then the system folders are searched and Adwaita is the theme.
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
}

}  // namespace

QStringList zarvo_symbolThemeNames(const QString& symbol) {
    QStringList names;
    if (const SymbolEntry* entry = symbolIndex().value(symbol))
        for (const char* name : entry->themeNames) names << QString::fromLatin1(name);
    return names;
}

bool zarvo_symbolIsKnown(const QString& symbol) { return symbolIndex().contains(symbol); }

QStringList zarvo_knownSymbols() {
    QStringList names;
    for (const SymbolEntry& entry : symbolTable) names << QString::fromLatin1(entry.symbol);
    return names;
}

QString zarvo_symbolResourcePath(const QString& symbol) {
    if (!zarvo_symbolIsKnown(symbol)) return {};
    const QString path = QStringLiteral(":/lumivex/symbols/%1.svg").arg(symbol);
    return QFile::exists(path) ? path : QString();
}

QIcon zarvo_symbolImage(const QString& symbol) {
    if (!zarvo_symbolIsKnown(symbol)) {
        // Asked by a caller the table forgot: the button would be blank, so say which name once.
        bool first = false;
        {
            const std::scoped_lock lock(unknownMutex);
            if (!symbol.isEmpty()) first = !unknownAsked().contains(symbol);
            if (first) unknownAsked().insert(symbol);
        }
        if (first) log::line(QStringLiteral("No picture for the symbol \u201c%1\u201d").arg(symbol));
        return {};
    }
    chooseTheme();
    for (const QString& name : zarvo_symbolThemeNames(symbol)) {
        const QIcon themed = QIcon::fromTheme(name);
        if (!themed.isNull()) return themed;
    }
    const QString own = zarvo_symbolResourcePath(symbol);
    return own.isEmpty() ? QIcon() : QIcon(own);
}

QStringList zarvo_unknownSymbolsAsked() {
    const std::scoped_lock lock(unknownMutex);
    QStringList names(unknownAsked().cbegin(), unknownAsked().cend());
    names.sort();
    return names;
}

}  // namespace lumivex
