// The URL commands: other programs, scripts and links drive Lumivex through "lumivex:" URLs.
#include "app/AppDelegate.h"

#include "model/break/Info.h"
#include "model/settings/Changes.h"
#include "platform/Log.h"

#include <cmath>

namespace lumivex {

namespace {

// The words after the leading "/" of the path. The path is split while still encoded, so an
// encoded "/" stays inside its word.
QStringList pathWords(const QUrl& url) {
    QStringList words = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    if (!words.isEmpty() && words.first().isEmpty()) words.removeFirst();
    if (!words.isEmpty() && words.last().isEmpty()) words.removeLast();
    for (QString& word : words) word = QUrl::fromPercentEncoding(word.toLatin1());
    return words;
}

// A break name as URLs write it: lower case, letters, marks and digits only.
QString strippedName(const QString& name) {
    QString result;
    for (const QChar c : name.toLower())
        if (c.isLetterOrNumber() || c.isMark()) result.append(c);
    return result;
}

}  // namespace

std::optional<double> AppDelegate::timeIntervalFromString(const QString& word) {
    static const std::pair<QChar, double> endings[] = {
        {QLatin1Char('s'), 1.0}, {QLatin1Char('m'), 60.0}, {QLatin1Char('h'), 3600.0}, {QLatin1Char('d'), 86400.0}};
    QString number = word;
    double factor = 60.0;
    for (const auto& [ending, seconds] : endings) {
        if (word.endsWith(ending)) {
            number = word.chopped(1);
            factor = seconds;
            break;
        }
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    const double result = value * factor;
    // A word that is not a number would read as 0 and resume every break; a huge one would
    // overflow when converted to whole seconds.
    if (!ok || !std::isfinite(result) || result < 0 || result > maximumURLDuration) {
        log::line(QStringLiteral("Ignoring URL command with invalid duration: %1").arg(word));
        return std::nullopt;
    }
    return result;
}

SchedulerControl::BreakRef AppDelegate::breakMatchingURLName(const QString& component) const {
    const QString wanted = component.toLower();
    for (const auto& item : services_.scheduler->breaks()) {
        const QString name = strippedName(item->document()->info()->name());
        if (!name.isEmpty() && name == wanted) return item;
    }
    return nullptr;
}

bool AppDelegate::developerTestingAllowed(const QString& host) const {
    if (defaults().boolForKey(developerTestingURLsKey)) return true;
    log::line(QStringLiteral("Ignoring %1 testing URL: developer testing URLs are off").arg(host));
    return false;
}

void AppDelegate::handleURL(const std::optional<QUrl>& url) {
    if (logChanges()) log::line(QStringLiteral("handleURLEvent: %1").arg(url ? url->toString() : QStringLiteral("(null)")));
    if (!url) return;
    // Only our own scheme carries commands; another scheme's host is no command, whatever it reads.
    if (url->scheme() != QStringLiteral("lumivex")) {
        log::line(QStringLiteral("Ignoring URL that is not a lumivex: URL: %1").arg(url->toString()));
        return;
    }
    const QString host = url->host();
    bool restoreFocus = true;
    // A script author who misspells a word gets one line saying which.
    QString refused;
    if (host == QStringLiteral("break")) {
        refused = handleBreakURL(*url);
    } else if (host == QStringLiteral("pause")) {
        refused = handlePauseURL(*url);
    } else if (host == QStringLiteral("postpone")) {
        refused = handlePostponeURL(*url);
    } else if (host == QStringLiteral("resume")) {
        services_.scheduler->pauseAllBreaksForSeconds(0);
    } else if (host == QStringLiteral("calendar") && url->path() == QStringLiteral("/reload")) {
        services_.scheduler->reloadCalendarSchedules();
        restoreFocus = false;
    } else if (host == QStringLiteral("scheduler")) {
        refused = handleSchedulerURL(*url);
    } else if (host == QStringLiteral("settings") || host == QStringLiteral("preferences")) {
        refused = handleSettingsURL(*url);
        restoreFocus = false;
    } else if (host == QStringLiteral("messages")) {
        restoreFocus = false;
        if (developerTestingAllowed(host) && services_.neighbours.messagesTestingURL &&
            services_.neighbours.messagesTestingURL(*url)) {
            showSettings();
            if (services_.neighbours.selectSidebarItem)
                services_.neighbours.selectSidebarItem(QStringLiteral("messagesDetail"));
        }
    } else if (host == QStringLiteral("themes")) {
        restoreFocus = false;
        if (developerTestingAllowed(host) && services_.neighbours.themesTestingURL)
            services_.neighbours.themesTestingURL(*url);
    } else if (host == QStringLiteral("analytics")) {
        if (developerTestingAllowed(host) && services_.neighbours.analyticsTestingURL)
            services_.neighbours.analyticsTestingURL(*url);
    } else if (host == QStringLiteral("update")) {
        ZarvoAppDelegate::handleURL(url);
    } else if (host.isEmpty()) {
        refused = QStringLiteral("no command; commands are written lumivex://COMMAND");
    } else if (host == QStringLiteral("calendar")) {
        refused = QStringLiteral("unknown calendar command \"%1\"").arg(pathWords(*url).join(QLatin1Char('/')));
    } else {
        refused = QStringLiteral("unknown command \"%1\"").arg(host);
    }
    if (!refused.isEmpty()) log::line(QStringLiteral("Ignoring URL command %1: %2").arg(url->toString(), refused));
    if (restoreFocus) restorePreviousFrontApp();
}

QString AppDelegate::handleBreakURL(const QUrl& url) {
    const QStringList words = pathWords(url);
    if (words.isEmpty()) return QStringLiteral("no break named");
    const auto target = breakMatchingURLName(words.at(0));
    if (!target) return QStringLiteral("no break is named \"%1\"").arg(words.at(0));
    const QString command = words.value(1).toLower();
    const bool hasDuration = words.size() >= 3;
    SchedulerControl& scheduler = *services_.scheduler;
    // The choice applies to the break the URL names, not whichever break is next; while that break
    // runs, its window ends with the choice as if its button had been clicked.
    const auto defer = [&](qint64 choice) {
        if (target == scheduler.currentBreak())
            scheduler.stopBreakWithDefer(choice);
        else
            scheduler.deferBreak(target, choice);
    };
    if (command.isEmpty()) {
        return QStringLiteral("no command for the break \"%1\"").arg(words.at(0));
    } else if (command == QStringLiteral("start")) {
        scheduler.startBreak(target, true);
    } else if (command == QStringLiteral("postpone1")) {
        defer(1);
    } else if (command == QStringLiteral("postpone2")) {
        defer(2);
    } else if (command == QStringLiteral("skip")) {
        defer(0);
    } else if (command == QStringLiteral("postpone")) {
        if (!hasDuration) return QStringLiteral("postpone needs a duration, such as postpone/10m");
        if (const auto seconds = timeIntervalFromString(words.at(2)))
            scheduler.postponeBreak(target, qint64(*seconds / 60.0));
    } else if (command == QStringLiteral("reload-calendar")) {
        if (!target->isCalendarBased())
            return QStringLiteral("the break \"%1\" does not follow a calendar").arg(words.at(0));
        scheduler.resetBreak(target, QStringLiteral("calendar reloaded"));
    } else if (command == QStringLiteral("reset")) {
        scheduler.resetBreak(target, QStringLiteral("reset"));
    } else if (command == QStringLiteral("pause")) {
        if (!hasDuration) {
            scheduler.pauseBreak(target, SchedulerControl::pauseUntilResumed);
        } else if (const auto seconds = timeIntervalFromString(words.at(2))) {
            // A pause of no length would resume the break: the opposite of what was asked.
            if (qint64(*seconds) <= 0) return QStringLiteral("a pause needs a duration of a second or more");
            scheduler.pauseBreak(target, qint64(*seconds));
        }
    } else if (command == QStringLiteral("resume")) {
        scheduler.pauseBreak(target, 0);
    } else {
        return QStringLiteral("unknown break command \"%1\"").arg(words.at(1));
    }
    return {};
}

QString AppDelegate::handlePauseURL(const QUrl& url) {
    const QStringList words = pathWords(url);
    if (words.isEmpty()) {
        services_.scheduler->pauseAllBreaksForSeconds(SchedulerControl::pauseUntilResumed);
    } else if (const auto seconds = timeIntervalFromString(words.at(0))) {
        if (qint64(*seconds) <= 0) return QStringLiteral("a pause needs a duration of a second or more");
        services_.scheduler->pauseAllBreaksForSeconds(qint64(*seconds));
    }
    return {};
}

QString AppDelegate::handlePostponeURL(const QUrl& url) {
    const QStringList words = pathWords(url);
    if (words.isEmpty()) return QStringLiteral("postpone needs a duration, such as lumivex://postpone/10m");
    if (const auto seconds = timeIntervalFromString(words.at(0)))
        services_.scheduler->postponeAllBreaksForMinutes(qint64(*seconds / 60.0));
    return {};
}

QString AppDelegate::handleSchedulerURL(const QUrl& url) {
    const QStringList words = pathWords(url);
    const QString state = words.value(1).toLower();
    if (words.size() < 2 || words.at(0).toLower() != QStringLiteral("logging") ||
        (state != QStringLiteral("on") && state != QStringLiteral("off")))
        return QStringLiteral("unknown scheduler command; the commands are logging/on and logging/off");
    const auto bridge = settings();
    if (!bridge) return QStringLiteral("the settings are not loaded yet");
    bridge->document()->changes()->setLogChanges(state == QStringLiteral("on"));
    if (services_.settingsStore) services_.settingsStore->save();
    log::line(QStringLiteral("Scheduler logging turned %1 via URL").arg(state));
    return {};
}

QString AppDelegate::handleSettingsURL(const QUrl& url) {
    const QStringList words = pathWords(url);
    if (words.isEmpty()) {
        showSettings();
        return {};
    }
    // A Linux desktop has no one log console or terminal program to open; those paths open nothing.
    if (words.size() == 2 && words.at(0) == QStringLiteral("advanced")) {
        log::line(QStringLiteral("Settings URL %1 is not available on this desktop").arg(url.path()));
        return {};
    }
    return QStringLiteral("no settings page \"%1\"").arg(words.join(QLatin1Char('/')));
}

}  // namespace lumivex
