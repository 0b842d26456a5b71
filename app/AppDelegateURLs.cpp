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
    if (host == QStringLiteral("break")) {
        handleBreakURL(*url);
    } else if (host == QStringLiteral("pause")) {
        handlePauseURL(*url);
    } else if (host == QStringLiteral("postpone")) {
        handlePostponeURL(*url);
    } else if (host == QStringLiteral("resume")) {
        services_.scheduler->pauseAllBreaksForSeconds(0);
    } else if (host == QStringLiteral("calendar") && url->path() == QStringLiteral("/reload")) {
        services_.scheduler->reloadCalendarSchedules();
        restoreFocus = false;
    } else if (host == QStringLiteral("scheduler")) {
        handleSchedulerURL(*url);
    } else if (host == QStringLiteral("settings") || host == QStringLiteral("preferences")) {
        handleSettingsURL(*url);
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
    } else {
        ZarvoAppDelegate::handleURL(url);
    }
    if (restoreFocus) restorePreviousFrontApp();
}

void AppDelegate::handleBreakURL(const QUrl& url) {
    const QStringList words = pathWords(url);
    if (words.isEmpty()) return;
    const auto target = breakMatchingURLName(words.at(0));
    if (!target) return;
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
    if (command == QStringLiteral("start")) {
        scheduler.startBreak(target, true);
    } else if (command == QStringLiteral("postpone1")) {
        defer(1);
    } else if (command == QStringLiteral("postpone2")) {
        defer(2);
    } else if (command == QStringLiteral("skip")) {
        defer(0);
    } else if (command == QStringLiteral("postpone") && hasDuration) {
        if (const auto seconds = timeIntervalFromString(words.at(2)))
            scheduler.postponeBreak(target, qint64(*seconds / 60.0));
    } else if (command == QStringLiteral("reload-calendar") && target->isCalendarBased()) {
        scheduler.resetBreak(target, QStringLiteral("calendar reloaded"));
    } else if (command == QStringLiteral("reset")) {
        scheduler.resetBreak(target, QStringLiteral("reset"));
    } else if (command == QStringLiteral("pause")) {
        if (!hasDuration) {
            scheduler.pauseBreak(target, SchedulerControl::pauseUntilResumed);
        } else if (const auto seconds = timeIntervalFromString(words.at(2))) {
            scheduler.pauseBreak(target, qint64(*seconds));
        }
    } else if (command == QStringLiteral("resume")) {
        scheduler.pauseBreak(target, 0);
    }
}

void AppDelegate::handlePauseURL(const QUrl& url) {
    const QStringList words = pathWords(url);
    if (words.isEmpty()) {
        services_.scheduler->pauseAllBreaksForSeconds(SchedulerControl::pauseUntilResumed);
    } else if (const auto seconds = timeIntervalFromString(words.at(0))) {
        services_.scheduler->pauseAllBreaksForSeconds(qint64(*seconds));
    }
}

void AppDelegate::handlePostponeURL(const QUrl& url) {
    const QStringList words = pathWords(url);
    if (words.isEmpty()) return;
    if (const auto seconds = timeIntervalFromString(words.at(0)))
        services_.scheduler->postponeAllBreaksForMinutes(qint64(*seconds / 60.0));
}

void AppDelegate::handleSchedulerURL(const QUrl& url) {
    const QStringList words = pathWords(url);
    if (words.size() < 2 || words.at(0).toLower() != QStringLiteral("logging")) return;
    const QString state = words.at(1).toLower();
    if (state != QStringLiteral("on") && state != QStringLiteral("off")) return;
    const auto bridge = settings();
    if (!bridge) return;
    bridge->document()->changes()->setLogChanges(state == QStringLiteral("on"));
    if (services_.settingsStore) services_.settingsStore->save();
    log::line(QStringLiteral("Scheduler logging turned %1 via URL").arg(state));
}

void AppDelegate::handleSettingsURL(const QUrl& url) {
    const QStringList words = pathWords(url);
    if (words.isEmpty()) {
        showSettings();
        return;
    }
    // A Linux desktop has no one log console or terminal program to open; those paths open nothing.
    if (words.size() == 2 && words.at(0) == QStringLiteral("advanced"))
        log::line(QStringLiteral("Settings URL %1 is not available on this desktop").arg(url.path()));
}

}  // namespace lumivex
