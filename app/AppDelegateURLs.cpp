// The URL commands: other programs, scripts and links drive Lumivex through "lumivex:" URLs.
#include "app/AppDelegate.h"

#include "model/break/Break.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/Changes.h"
#include "platform/Log.h"

#include <algorithm>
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

// A word too many after a command that is complete without it.
QString oneWordTooMany(const QString& word, const QString& command) {
    return QStringLiteral("\"%1\" is one word too many after %2").arg(word, command);
}

// A duration in whole seconds for a pause: the scheduler counts pauses in seconds.
QString pauseSeconds(double seconds, const QString& word, qint64* result) {
    const double whole = std::round(seconds);
    if (whole < 1) return QStringLiteral("a pause needs a duration of a second or more");
    if (std::abs(seconds - whole) > 1e-6)
        return QStringLiteral("a pause is counted in whole seconds; %1 is %2 seconds").arg(word, QString::number(seconds));
    *result = qint64(whole);
    return {};
}

// A duration in whole minutes for a postpone: the scheduler postpones by whole minutes only, so a
// duration that is not one is refused rather than rounded.
QString postponeMinutes(double seconds, const QString& word, qint64* result) {
    const double minutes = seconds / 60.0;
    const double whole = std::round(minutes);
    if (seconds < 1e-6) return QStringLiteral("a postpone needs a duration of a minute or more");
    if (std::abs(minutes - whole) * 60.0 > 1e-6)
        return QStringLiteral("a postpone is counted in whole minutes; %1 is %2 minutes").arg(word, QString::number(minutes));
    *result = qint64(whole);
    return {};
}

// Why the break model refuses a postpone, in its own words.
QString whyNoPostpone(const Break& breakModel, const QString& name) {
    using Refusal = Break::PostponeRefusal;
    if (const auto refusal = breakModel.postponeRefusal()) {
        switch (*refusal) {
        case Refusal::manualOnly:
            return QStringLiteral("the break \"%1\" is started by hand only and has no schedule to postpone").arg(name);
        case Refusal::pendingDeletion: return QStringLiteral("the break \"%1\" is being deleted").arg(name);
        case Refusal::onceAlreadyRun: return QStringLiteral("the one-time break \"%1\" has already run").arg(name);
        case Refusal::noPostponesLeft: return QStringLiteral("the break \"%1\" has no postpones left").arg(name);
        }
    }
    return QStringLiteral("the break \"%1\" cannot be postponed now").arg(name);
}

}  // namespace

std::optional<double> AppDelegate::timeIntervalFromString(const QString& word) {
    static const std::pair<QChar, double> endings[] = {
        {QLatin1Char('s'), 1.0}, {QLatin1Char('m'), 60.0}, {QLatin1Char('h'), 3600.0}, {QLatin1Char('d'), 86400.0}};
    QString number = word;
    double factor = 60.0;
    // A number reads past spaces around it; a duration word holds none.
    const bool hasSpace = std::any_of(word.begin(), word.end(), [](QChar c) { return c.isSpace(); });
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
    if (!ok || hasSpace || !std::isfinite(result) || result < 0 || result > maximumURLDuration) {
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
        if (const QStringList words = pathWords(*url); !words.isEmpty())
            refused = oneWordTooMany(words.first(), host);
        else
            services_.scheduler->pauseAllBreaksForSeconds(0);
    } else if (host == QStringLiteral("calendar") && pathWords(*url) == QStringList{QStringLiteral("reload")}) {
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
    // Only a postpone and a pause take a word after them.
    const bool takesDuration = command == QStringLiteral("postpone") || command == QStringLiteral("pause");
    if (words.size() > (takesDuration ? 3 : 2))
        return oneWordTooMany(words.at(takesDuration ? 3 : 2), QStringLiteral("%1/%2").arg(words.at(0), words.at(1)));
    SchedulerControl& scheduler = *services_.scheduler;
    // The choice applies to the break the URL names, not whichever break is next; while that break
    // runs, its window ends with the choice as if its button had been clicked.
    const SchedulerControl::BreakRef running = scheduler.currentBreak();
    const bool isRunning = running && running->document() == target->document();
    // A switched-off break that is not running has nothing to skip or postpone: either would only
    // count one.
    const QString disabled = !isRunning && !target->document()->state()->isEnabled()
                                 ? QStringLiteral("the break \"%1\" is disabled, so it has nothing to skip or postpone")
                                       .arg(words.at(0))
                                 : QString();
    const auto defer = [&](qint64 choice) {
        if (!disabled.isEmpty()) return disabled;
        if (isRunning)
            scheduler.stopBreakWithDefer(choice);
        else
            scheduler.deferBreak(target, choice);
        return QString();
    };
    if (command.isEmpty()) {
        return QStringLiteral("no command for the break \"%1\"").arg(words.at(0));
    } else if (command == QStringLiteral("start")) {
        scheduler.startBreak(target, true);
    } else if (command == QStringLiteral("postpone1")) {
        return defer(1);
    } else if (command == QStringLiteral("postpone2")) {
        return defer(2);
    } else if (command == QStringLiteral("skip")) {
        return defer(0);
    } else if (command == QStringLiteral("postpone")) {
        if (!hasDuration) return QStringLiteral("postpone needs a duration, such as postpone/10m");
        const auto seconds = timeIntervalFromString(words.at(2));
        if (!seconds) return {};
        qint64 minutes = 0;
        if (QString why = postponeMinutes(*seconds, words.at(2), &minutes); !why.isEmpty()) return why;
        if (!target->canPostpone()) return whyNoPostpone(*target->document(), words.at(0));
        if (!disabled.isEmpty()) return disabled;
        scheduler.postponeBreak(target, minutes);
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
            qint64 whole = 0;
            if (QString why = pauseSeconds(*seconds, words.at(2), &whole); !why.isEmpty()) return why;
            scheduler.pauseBreak(target, whole);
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
    if (words.size() > 1) return oneWordTooMany(words.at(1), QStringLiteral("pause/%1").arg(words.at(0)));
    if (words.isEmpty()) {
        services_.scheduler->pauseAllBreaksForSeconds(SchedulerControl::pauseUntilResumed);
    } else if (const auto seconds = timeIntervalFromString(words.at(0))) {
        qint64 whole = 0;
        if (QString why = pauseSeconds(*seconds, words.at(0), &whole); !why.isEmpty()) return why;
        services_.scheduler->pauseAllBreaksForSeconds(whole);
    }
    return {};
}

QString AppDelegate::handlePostponeURL(const QUrl& url) {
    const QStringList words = pathWords(url);
    if (words.isEmpty()) return QStringLiteral("postpone needs a duration, such as lumivex://postpone/10m");
    if (words.size() > 1) return oneWordTooMany(words.at(1), QStringLiteral("postpone/%1").arg(words.at(0)));
    const auto seconds = timeIntervalFromString(words.at(0));
    if (!seconds) return {};
    qint64 minutes = 0;
    if (QString why = postponeMinutes(*seconds, words.at(0), &minutes); !why.isEmpty()) return why;
    const auto breaks = services_.scheduler->breaks();
    if (std::none_of(breaks.begin(), breaks.end(), [](const auto& item) { return item->canPostpone(); }))
        return QStringLiteral("no break can be postponed now");
    services_.scheduler->postponeAllBreaksForMinutes(minutes);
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
