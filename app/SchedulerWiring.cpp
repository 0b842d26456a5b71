#include "app/SchedulerWiring.h"

#include "actions/SchedulerActionsAdapter.h"
#include "activity/SchedulerActivityAdapter.h"
#include "model/settings/SettingsBridge.h"
#include "model/settings/SettingsManager.h"
#include "model/settings/SettingsOther.h"
#include "platform/Log.h"
#include "platform/desktop/BusSignal.h"
#include "platform/desktop/SessionBus.h"
#include "rules/SchedulerRulesAdapter.h"
#include "scheduler/Scheduler.h"
#include "scheduler/SchedulerIntegration.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QEventLoop>
#include <QPointer>
#include <QFileInfo>
#include <QTimer>

namespace lumivex {

UserNotificationRequest unreadableBreaksNotice(const std::vector<BreakManager::HeldPackage>& held) {
    using Reason = BreakManager::HeldPackage::Reason;
    UserNotificationRequest request;
    request.identifier = QStringLiteral("unreadable-breaks");
    if (held.empty()) return request;
    if (held.size() == 1) {
        const auto& only = held.front();
        const QString folder = QDir::toNativeSeparators(only.path);
        request.title = QStringLiteral("The break “%1” cannot be read").arg(only.packageName);
        switch (only.reason) {
        case Reason::newerFormat:
            request.body = QStringLiteral("A newer version of Lumivex saved it. Lumivex leaves it out and keeps its "
                                          "file as it is, in the folder %1.")
                               .arg(folder);
            break;
        case Reason::symbolicLink:
            request.body = QStringLiteral("Its folder is a symbolic link, which Lumivex does not follow. Lumivex "
                                          "leaves it out and keeps it as it is: %1.")
                               .arg(folder);
            break;
        case Reason::unreadable:
            request.body = QStringLiteral("Lumivex leaves it out until its file can be read, and keeps the file as it "
                                          "is, in the folder %1.")
                               .arg(folder);
            break;
        }
        return request;
    }
    QStringList names;
    for (const auto& package : held) names.append(QStringLiteral("“%1”").arg(package.packageName));
    const QString folder = QDir::toNativeSeparators(QFileInfo(held.front().path).absolutePath());
    request.title = QStringLiteral("%1 breaks cannot be read").arg(held.size());
    request.body = QStringLiteral("Lumivex leaves out %1 until their files can be read, and keeps the files as they "
                                  "are, in the folder %2.")
                       .arg(names.join(QStringLiteral(", ")), folder);
    return request;
}

void whenNotificationServiceReachable(SessionBus& bus, std::function<void()> work) {
    static const QString service = QStringLiteral("org.freedesktop.Notifications");
    struct Wait {
        std::function<void()> work;
        QObject* context = nullptr;
        QDBusServiceWatcher* watcher = nullptr;
        // Once: the watcher is let go of without destroying it (see keepBusReceiverAside).
        void run() {
            const auto now = std::exchange(work, {});
            if (!now) return;
            keepBusReceiverAside(std::exchange(watcher, nullptr));
            std::exchange(context, nullptr)->deleteLater();
            now();
        }
    };
    auto wait = std::make_shared<Wait>();
    wait->work = std::move(work);
    wait->context = new QObject(&bus);
    bus.whenConnected(wait->context, [wait](QDBusConnection connection) {
        if (!wait->work) return;
        // A connection of before (the bus went and came back) tells nothing more.
        keepBusReceiverAside(std::exchange(wait->watcher, nullptr));
        // Watched before asking, so a server that comes between the two is not missed.
        wait->watcher = new QDBusServiceWatcher(service, connection, QDBusServiceWatcher::WatchForRegistration);
        // Run from the event loop, not inside the watcher's own signal: running lets go of it.
        QObject::connect(wait->watcher, &QDBusServiceWatcher::serviceRegistered, wait->context,
                         [wait] { wait->run(); }, Qt::QueuedConnection);
        const auto ask = [connection, wait](const QString& method, std::function<bool(const QDBusMessage&)> reachable,
                                            std::function<void()> otherwise) {
            QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                               QStringLiteral("/org/freedesktop/DBus"),
                                                               QStringLiteral("org.freedesktop.DBus"), method);
            if (method == QStringLiteral("NameHasOwner")) call << service;
            auto* pending = new QDBusPendingCallWatcher(connection.asyncCall(call), wait->context);
            QObject::connect(pending, &QDBusPendingCallWatcher::finished, wait->context,
                             [pending, wait, reachable, otherwise] {
                                 pending->deleteLater();
                                 const QDBusMessage reply = pending->reply();
                                 if (reply.type() == QDBusMessage::ReplyMessage && reachable(reply)) wait->run();
                                 else if (otherwise) otherwise();
                             });
        };
        // Owned now, or started by the bus on the first call; else the watcher waits for it.
        ask(QStringLiteral("NameHasOwner"),
            [](const QDBusMessage& reply) { return reply.arguments().value(0).toBool(); },
            [ask] {
                ask(QStringLiteral("ListActivatableNames"),
                    [](const QDBusMessage& reply) { return reply.arguments().value(0).toStringList().contains(service); },
                    {});
            });
    });
}

void tellWhenReachable(std::shared_ptr<UserNotifications> notifications,
                       const std::function<void(std::function<void()>)>& reachable, UserNotificationRequest request,
                       QString what) {
    const auto shown = notifications ? std::move(notifications) : UserNotifications::system();
    auto tell = [shown, request = std::move(request), what = std::move(what)] {
        shown->add(request, [what](std::optional<QString> error) {
            if (error) log::line(QStringLiteral("%1: %2").arg(what, *error));
        });
    };
    if (reachable) reachable(std::move(tell));
    else tell();
}

void tellRefusedSettingsSaves(SettingsManager& settings, std::shared_ptr<UserNotifications> notifications,
                              std::function<void(std::function<void()>)> reachable) {
    // Settings too large to be read again stay on disk as last saved: the user is told, with what
    // to shorten.
    settings.reportRefusedSaves([notifications = std::move(notifications),
                                 reachable = std::move(reachable)](const SettingsManager::RefusedSave& refused) {
        UserNotificationRequest request;
        request.identifier = QStringLiteral("refused-settings-save");
        request.title = QStringLiteral("The settings were not saved");
        request.body = SettingsManager::refusedSaveMessage(refused);
        tellWhenReachable(notifications, reachable, request, QStringLiteral("Settings not saved could not be told"));
    });
}

std::optional<UserNotificationRequest> notSavedAtQuitNotice(const std::vector<BreakManager::RefusedSave>& breaks,
                                                            bool settings) {
    QStringList what;
    for (const auto& refused : breaks) {
        const QString named = QStringLiteral("the break \u201c%1\u201d").arg(refused.breakName);
        if (!what.contains(named)) what.append(named);
    }
    if (settings) what.append(QStringLiteral("the settings"));
    if (what.isEmpty()) return std::nullopt;
    const QString listed = what.size() == 1 ? what.first()
                                            : what.mid(0, what.size() - 1).join(QStringLiteral(", ")) +
                                                  QStringLiteral(" and ") + what.last();
    UserNotificationRequest request;
    request.identifier = QStringLiteral("not-saved-at-quit");
    request.title = QStringLiteral("Changes not saved");
    request.body = QStringLiteral("Lumivex quit without saving your last changes to %1: they had grown larger than "
                                  "can be saved. What was saved before is kept.")
                       .arg(listed);
    return request;
}

void tellNotSavedAtQuit(const BreakManager* breaks, const SettingsManager* settings,
                        std::shared_ptr<UserNotifications> notifications, int waitMs) {
    const auto notice =
        notSavedAtQuitNotice(breaks ? breaks->refusedSaves() : std::vector<BreakManager::RefusedSave>{},
                             settings && settings->refusedSave().has_value());
    if (!notice) return;
    log::error(notice->body);
    const auto shown = notifications ? std::move(notifications) : UserNotifications::system();
    // The program is ending: the notification is waited for here, a few seconds at most, as no
    // event loop runs any more to carry it.
    QEventLoop loop;
    // Outlives this call should the answer come after it.
    struct Wait {
        bool answered = false;
        QPointer<QEventLoop> loop;
    };
    const auto wait = std::make_shared<Wait>();
    wait->loop = &loop;
    shown->add(*notice, [wait](std::optional<QString> error) {
        wait->answered = true;
        if (error) log::line(QStringLiteral("Changes not saved could not be told: %1").arg(*error));
        if (wait->loop) wait->loop->quit();
    });
    if (wait->answered) return;
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    loop.exec();
    if (!wait->answered) {
        shown->withdraw(notice->identifier);
        log::line(QStringLiteral("Changes not saved could not be told: the notification service did not answer"));
    }
}

std::shared_ptr<Scheduler> makeScheduler(SchedulerServices services, const SchedulerSubsystems& subsystems) {
    if (subsystems.activity) services.activity = std::make_shared<SchedulerActivityAdapter>(subsystems.activity);
    if (subsystems.statistics)
        services.statistics = std::make_shared<SchedulerStatisticsAdapter>(subsystems.statistics);
    if (subsystems.calendar) services.calendar = std::make_shared<SchedulerCalendarAdapter>(subsystems.calendar);
    if (subsystems.health) services.health = std::make_shared<SchedulerMindfulAdapter>(subsystems.health);
    if (subsystems.doNotDisturb) services.focus = std::make_shared<SchedulerFocusAdapter>(subsystems.doNotDisturb);
    if (subsystems.actions) services.actions = std::make_shared<SchedulerActionsAdapter>(subsystems.actions);

    // The rules are made during prepare, when the scheduler exists; it is reached weakly so that
    // the rules it owns do not keep it alive.
    auto self = std::make_shared<std::weak_ptr<Scheduler>>();
    if (subsystems.rules) {
        services.makeRules = [self, rulesServices = *subsystems.rules](const std::shared_ptr<SettingsBridge>& settings) {
            auto rules = std::make_shared<RulesManager>(settings, rulesServices);
            return std::make_shared<SchedulerRulesAdapter>(
                rules, [self](const std::shared_ptr<BreakBridge>& breakBridge, std::function<void()> work) {
                    if (auto scheduler = self->lock()) scheduler->integration().performOnMainActor(breakBridge, work);
                });
        };
    }
    // A break that cannot be read is missing from every list: the log alone would leave the user
    // wondering where it went. Told at each launch while the file stays as it is.
    if (services.breakManager) {
        services.breakManager->reportHeldPackages([notifications = subsystems.notifications,
                                                   reachable = subsystems.whenNotificationsReachable](const auto& held) {
            tellWhenReachable(notifications, reachable, unreadableBreaksNotice(held),
                              QStringLiteral("The breaks that cannot be read could not be told"));
        });
        // A break too large to be read again is kept on disk as last saved; the log alone would
        // leave the user typing into a break that is no longer saved.
        services.breakManager->reportRefusedSaves([notifications = subsystems.notifications,
                                                   reachable = subsystems.whenNotificationsReachable](const auto& refused) {
            UserNotificationRequest request;
            request.identifier = QStringLiteral("refused-save-") + refused.breakName;
            request.title = QStringLiteral("The break \u201c%1\u201d was not saved").arg(refused.breakName);
            request.body = BreakManager::refusedSaveMessage(refused);
            tellWhenReachable(notifications, reachable, request, QStringLiteral("A break not saved could not be told"));
        });
    }
    auto scheduler = std::make_shared<Scheduler>(std::move(services));
    *self = scheduler;
    return scheduler;
}

void SchedulerActionsHost::setSessionSources(SessionSource running, SessionSource temporary) {
    running_ = std::move(running);
    temporary_ = std::move(temporary);
}

bool SchedulerActionsHost::logChanges() const {
    const auto scheduler = scheduler_.lock();
    return scheduler && scheduler->settings() && scheduler->logChanges();
}

std::shared_ptr<HelperFlashSession> SchedulerActionsHost::runningBreakSession() {
    return running_ ? running_() : nullptr;
}

std::shared_ptr<HelperFlashSession> SchedulerActionsHost::openTemporaryHelperSession() {
    return temporary_ ? temporary_() : nullptr;
}

std::optional<QUrl> SchedulerActionsHost::scriptsURL() const {
    const auto scheduler = scheduler_.lock();
    if (!scheduler || !scheduler->settings()) return std::nullopt;
    return scheduler->settings()->other()->scriptsURL();
}

bool SchedulerActionsHost::setScriptsURL(const QUrl& url) {
    const auto scheduler = scheduler_.lock();
    if (!scheduler || !scheduler->settings()) return false;
    scheduler->updateSettings([&url](SettingsBridge& settings) { settings.other()->setScriptsURL(url); });
    return true;
}

}  // namespace lumivex
