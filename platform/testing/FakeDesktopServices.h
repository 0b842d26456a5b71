#pragma once

#include "platform/ApplicationSource.h"
#include "platform/DoNotDisturbSource.h"
#include "platform/EventStore.h"
#include "platform/HealthStore.h"
#include "platform/ScriptRunner.h"
#include "platform/WindowList.h"

#include <QHash>

#include <deque>
#include <map>

namespace lumivex::testkit {

// Calendars and events held in memory; events come back in the order they were added.
class FakeEventStore : public EventStore {
public:
    // Duplicate identifiers are kept: lookup returns the first, and removal takes them all.
    void addCalendar(const EventCalendar& calendar) { calendars_.append(calendar); }
    void removeCalendar(const QString& identifier);
    // The calendar need not exist. Its events can then be queried by identifier although no
    // calendar is listed.
    void addEvent(const QString& calendarIdentifier, const CalendarEvent& event) {
        events_[calendarIdentifier].append(event);
    }

    EventStoreAccess fullAccess() const override { return access; }
    QList<EventCalendar> calendars() const override { return calendars_; }
    std::optional<EventCalendar> calendarWithIdentifier(const QString& identifier) const override;
    QList<CalendarEvent> events(const QString& calendarIdentifier, Date start, Date end) const override;

    // How many times events() was asked.
    mutable int eventQueries = 0;
    // Handed out as it stands; it does not limit what the other methods return.
    EventStoreAccess access;

private:
    QList<EventCalendar> calendars_;
    QHash<QString, QList<CalendarEvent>> events_;
};

// A timed event of a fake calendar.
CalendarEvent makeEvent(const QString& title, Date start, Date end);

class FakeHealthStore final : public HealthStore {
public:
    struct Session {
        Date start;
        Date end;
    };

    bool available = true;
    bool supported = true;
    // What requestAuthorization answers.
    bool grantSuccess = true;
    // Passed along with grantSuccess unchanged, so a test can combine the two in any way.
    std::optional<QString> grantError;
    // Independent of requestAuthorization, which does not alter it. A test that wants the status
    // to follow a grant sets it itself.
    AuthorizationStatus status = AuthorizationStatus::sharingAuthorized;
    // While set, saving reports this error and nothing is added to saved.
    std::optional<QString> saveError;
    std::vector<Session> saved;

    bool isHealthDataAvailable() const override { return available; }
    bool supportsMindfulSessions() const override { return supported; }
    void requestAuthorization(Completion completion) override { completion(grantSuccess, grantError); }
    AuthorizationStatus authorizationStatus() const override { return status; }
    void saveMindfulSession(Date start, Date end, Completion completion) override;
};

class FakeDoNotDisturbSource final : public DoNotDisturbSource {
public:
    bool available = true;
    // Writing this directly changes the answer silently; change() also tells the handler.
    bool on = false;

    QString name() const override { return QStringLiteral("fake"); }
    bool isAvailable() const override { return available; }
    bool isOn() const override { return on; }
    // Holds one handler: a later one replaces it, and an empty one ends the notifications.
    void setChangeHandler(ChangeHandler handler) override { handler_ = std::move(handler); }
    // Sets the state and sends a change notification.
    void change(bool value);

private:
    ChangeHandler handler_;
};

// Keeps every request; the test finishes them.
class FakeScriptRunner final : public ScriptRunner {
public:
    struct Pending {
        ScriptRun request;
        Completion completion;
    };
    // Never calls the completion itself, so the caller always returns from here first. The null
    // task means there is no handle to the run.
    std::shared_ptr<ScriptTask> run(const ScriptRun& request, Completion completion) override {
        pending.push_back({request, std::move(completion)});
        return nullptr;
    }
    // Finishes the oldest run with that standard output and exit code 0.
    void finishNext(const QByteArray& output);
    void finishNext(const ScriptResult& outcome);

    // Oldest first. A test can look at a request here before finishing it.
    std::deque<Pending> pending;
};

class FakeApplicationSource final : public ApplicationSource {
public:
    // Not tied to running: a test that needs the front application in that list adds it there as
    // well.
    std::optional<RunningApplication> front;
    QList<RunningApplication> running;

    std::optional<RunningApplication> frontApplication() const override { return front; }
    QList<RunningApplication> runningApplications() const override { return running; }
};

class FakeWindowList final : public WindowList {
public:
    // Starts as a list with no windows, which callers can tell apart from nullopt, no list at all.
    std::optional<QList<WindowInfo>> windows = QList<WindowInfo>{};
    // Mutable because the const query below counts itself.
    mutable int queries = 0;
    std::optional<QList<WindowInfo>> onScreenWindows() const override {
        ++queries;
        return windows;
    }
};

}  // namespace lumivex::testkit
