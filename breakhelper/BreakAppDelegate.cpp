/*
 * Runs one break at a time on behalf of the main program and decides when this process may quit.
 * Requests from each accepted connection pass through handle(); startBreak() replaces the session
 * and its windows, and the session then reports its stages back through the notify methods, which
 * send them to the connection that started the break. Three waits drive the lifetime: one retries
 * a held socket, one is the idle limit re-armed at each stage, one is the short delay after a
 * break. Both quitting waits go through quitWhenNoFlash(), so a running screen flash holds them
 * off. Once quitting_ is set it is never cleared, and requests, new connections and retries all
 * check it first.
 */
#include "breakhelper/BreakAppDelegate.h"

#include "core/StringHelpers.h"

#include "model/break/Controls.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/Advanced.h"
#include "model/settings/Changes.h"
#include "platform/BundleInfo.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace lumivex {
namespace {

// The result is never null: missing bytes are decoded as an empty array, and a DecodingError gives
// a default-constructed T. That leniency suits state and settings; the break itself goes through
// refuseUndecodableBreak() instead.
template <typename T>
std::shared_ptr<T> decodeOrDefault(const std::optional<QByteArray>& bytes) {
    try {
        return AbstractJSON::decode<T>(bytes.value_or(QByteArray()));
    } catch (const DecodingError&) {
        return std::make_shared<T>();
    }
}

// The identifier a break document gives itself, read without decoding the break.
QString rawBreakIdentifier(const std::optional<QByteArray>& bytes) {
    if (!bytes) return {};
    // Qt's JSON accessors answer malformed text, a missing key or a wrong type with an empty
    // value, so every failure along this chain ends as an empty string and nothing throws.
    const QJsonValue identifier =
        QJsonDocument::fromJson(*bytes).object().value(QStringLiteral("info")).toObject().value(QStringLiteral("identifier"));
    return identifier.isString() ? identifier.toString() : QString();
}

// Distant past and distant future are finite numbers, so they need their own tests beside
// isfinite. A date refused here makes startBreak() work out the end from the duration.
bool usableEndDate(const std::optional<Date>& date) {
    if (!date) return false;
    const double seconds = date->timeIntervalSinceReferenceDate();
    return std::isfinite(seconds) && seconds != Date::distantFuture().timeIntervalSinceReferenceDate() &&
           seconds != Date::distantPast().timeIntervalSinceReferenceDate();
}

}  // namespace

BreakAppDelegate::BreakAppDelegate(HelperServices services, BreakAppHooks hooks,
                                   BreakWindowCoordinatorFactory coordinators,
                                   std::shared_ptr<FlashScreenPresenter> flashes, Options options)
    : services_(std::move(services)),
      hooks_(std::move(hooks)),
      coordinators_(std::move(coordinators)),
      flashes_(std::move(flashes)),
      options_(options) {}

BreakAppDelegate::~BreakAppDelegate() = default;

// ---- Launch and lifetime ----

void BreakAppDelegate::applicationDidFinishLaunching(const ListenerStart& startListener) {
    logLaunch();
    // Armed before listening, so a program that no one ever sends a break still quits, after 30
    // seconds by default.
    resetTimeoutForInterval(options_.idleLimit);
    startListening(startListener, services_.clock->continuousTime() + options_.heldSocketWaitSeconds, false);
}

// The program that held the socket may be one quitting after its break, started again because it no
// longer answered: giving up at once would leave nobody listening once it has gone.
void BreakAppDelegate::startListening(const ListenerStart& startListener, double deadline, bool waited) {
    // Each attempt that finds the socket held schedules the next one and returns, so the event
    // loop keeps running between tries. The deadline is fixed by the first call and handed on
    // unchanged: with the defaults it tries about every 0.1 seconds for 5 seconds. `waited` is
    // false only on the first call, which keeps the waiting line from being logged at every retry.
    if (quitting_) return;
    const auto error = startListener();
    if (!error) {
        if (waited) log::line(QStringLiteral("The other break window program has gone; listening now"));
        return;
    }
    // Only a held socket is worth waiting for. Any other error, or a socket still held at the
    // deadline, falls through to the log line and ends the program.
    if (error->held && services_.clock->continuousTime() < deadline) {
        if (!waited)
            log::line(QStringLiteral("Another break window program still listens (%1); waiting up to %2 seconds for it to go")
                          .arg(error->reason, QString::number(options_.heldSocketWaitSeconds)));
        listenWait_ = std::make_unique<Wait>(services_, options_.heldSocketRetrySeconds, [this, startListener, deadline] {
            startListening(startListener, deadline, true);
        });
        return;
    }
    log::line(QStringLiteral("Unable to start break helper listener: %1").arg(error->reason));
    hooks_.terminate();
}

void BreakAppDelegate::logLaunch() {
    const BundleInfo info = BundleInfo::main();
    log::line(QStringLiteral("Launched break helper version %1 (%2) from %3")
                  .arg(info.shortVersionString(), info.bundleVersion(),
                       QUrl::fromLocalFile(QCoreApplication::applicationDirPath()).toString()));
}

void BreakAppDelegate::acceptConnection(HelperConnection* connection) {
    // The context object becomes the connection's parent, so a connection still around when the
    // delegate goes is deleted with it. It is also the receiver in the two connects below, which
    // ties the handlers to its lifetime.
    connection->setParent(&context_);
    if (quitting_) {
        // Taken from the queue after the listener closed: told, like the others, and let go.
        connection->send(ipc::Quitting{QStringLiteral("the break window program is quitting")});
        connection->close(QStringLiteral("This program is quitting."));
        connection->deleteLater();
        return;
    }
    // Closed connections delete themselves and leave null pointers in the list; they are swept out
    // here, so the list does not grow with every connection ever taken.
    std::erase_if(connections_, [](const QPointer<HelperConnection>& c) { return c.isNull(); });
    connections_.emplace_back(connection);
    QObject::connect(connection, &HelperConnection::messageReceived, &context_,
                     [this, connection](const ipc::Message& message) { handle(connection, message); });
    QObject::connect(connection, &HelperConnection::closed, &context_, [this, connection](const QString& reason) {
        connectionClosed(connection, reason);
        // Deferred because the connection is still emitting its own signal here; deleting it at
        // once would pull the object from under the running call.
        connection->deleteLater();
    });
}

// The order of the tests matters, since several can hold together: a preview that has ended reads
// as ended, and a served break in overtime is named before the plain countdown is reached.
// startedTime_ is empty until the session reports its start, which tells "coming up" from counting
// down. A progress of 0.42 reads as 42%.
QString BreakAppDelegate::stateDescription() const {
    if (quitting_) return QStringLiteral("quitting");
    if (!session_) return QStringLiteral("no break shown since launch");
    const QString name = session_->breakItem()->info()->name();
    if (session_->isEnding()) return QStringLiteral("the %1 break has ended").arg(name);
    if (session_->isPreview()) return QStringLiteral("showing a preview of the %1 break").arg(name);
    if (session_->mode() == BreakSession::Mode::waitingToStart)
        return QStringLiteral("the %1 break waits for the user to start it").arg(name);
    if (session_->readyToEndBreak() && session_->progress() >= 1)
        return QStringLiteral("the %1 break waits in overtime for the user to end it").arg(name);
    if (!startedTime_) return QStringLiteral("the %1 break is coming up").arg(name);
    return QStringLiteral("the %1 break counts down (%2%)").arg(name).arg(qRound(session_->progress() * 100));
}

// The connection that started the break is the main program's hold on it: when that goes (the
// program quit, crashed or was killed), nobody is left to end the break or hear of it, so it ends
// now as a stop would, instead of covering the screens until its own end.
void BreakAppDelegate::connectionClosed(HelperConnection* connection, const QString& reason) {
    if (!connection || connection != xpcConnection_.data()) {
        log::debug(QStringLiteral("A connection from lumivex closed (%1); %2").arg(zarvo_sentenceAsClause(reason), stateDescription()));
        return;
    }
    log::line(QStringLiteral("The connection of the current break closed (%1); %2")
                  .arg(zarvo_sentenceAsClause(reason), stateDescription()));
    // Cleared before the session ends, so reports that the ending brings back here find no
    // connection and send() drops them.
    xpcConnection_ = nullptr;
    if (!session_ || session_->isEnding()) return;
    log::line(QStringLiteral("Ending the %1 break: its connection to lumivex is gone (%2)")
                  .arg(session_->breakItem()->info()->name(), reason));
    session_->end(BreakSession::skipped);
}

// The idle limit is re-armed at every stage of every break: routine bookkeeping, so its lines go to
// the journal at debug priority and stay out of the terminal.
void BreakAppDelegate::resetTimeoutForInterval(double seconds) {
    // The old limit goes first, so a call that sets no new one still cancels it.
    // notifyBeginningBreak() relies on this when it passes 0.
    timeoutWait_.reset();
    if (session_ && session_->isPreview()) {
        log::debug(QStringLiteral("resetTimeoutForInterval not setting as is preview"));
        return;
    }
    // A stage without a finite plan ("forever") has no limit either.
    if (!(seconds > 0) || !std::isfinite(seconds)) {
        log::debug(QStringLiteral("resetTimeoutForInterval not setting as timeout is disabled"));
        return;
    }
    log::debug(QStringLiteral("resetTimeoutForInterval: %1").arg(QString::number(seconds)));
    // The member owns the wait, so resetting or replacing timeoutWait_ cancels the limit.
    timeoutWait_ = std::make_unique<Wait>(services_, seconds, [this, seconds] {
        quitWhenNoFlash(timeoutWait_, QStringLiteral("Timed out"),
                        QStringLiteral("its idle limit of %1 seconds is over").arg(QString::number(seconds)));
    });
}

void BreakAppDelegate::scheduleTermination() {
    terminationWait_ = std::make_unique<Wait>(services_, options_.terminationDelay, [this] {
        quitWhenNoFlash(terminationWait_, logsChanges() ? QStringLiteral("cleanup; quitting agent") : QString(),
                        QStringLiteral("its break has ended"));
    });
}

// While a flash shows, this looks again every 50 ms instead of quitting. The new wait is stored in
// the slot the caller named, so whatever cancels that slot cancels the polling too: a new break
// resets terminationWait_ and thereby calls off a quit that was held back by a flash.
void BreakAppDelegate::quitWhenNoFlash(std::unique_ptr<Wait>& slot, const QString& line, const QString& why) {
    if (flashCount_ > 0) {
        slot = std::make_unique<Wait>(services_, 0.05, [this, &slot, line, why] { quitWhenNoFlash(slot, line, why); });
        return;
    }
    if (!line.isEmpty()) log::line(line);
    quit(why);
}

void BreakAppDelegate::quit(const QString& why) {
    if (quitting_) return;
    // Taken before quitting_ is set, because stateDescription() answers only "quitting" from then
    // on and the connections would not learn what was going on.
    const QString state = stateDescription();
    quitting_ = true;
    timeoutWait_.reset();
    terminationWait_.reset();
    listenWait_.reset();
    // Listening stops before the connections are told, so no newcomer can arrive at the socket
    // after the round of messages below.
    if (hooks_.stopListening) hooks_.stopListening();
    int told = 0;
    // The member is emptied first and the loop walks its own list, so nothing set off by closing a
    // connection can change the list under the loop.
    for (const auto& connection : std::exchange(connections_, {})) {
        if (!connection || connection->isClosed()) continue;
        connection->send(ipc::Quitting{QStringLiteral("%1; %2").arg(why, state)});
        connection->close(QStringLiteral("This program is quitting."));
        ++told;
    }
    log::line(QStringLiteral("Quitting: %1; %2; told %3 open %4")
                  .arg(why, state)
                  .arg(told)
                  .arg(told == 1 ? QStringLiteral("connection") : QStringLiteral("connections")));
    hooks_.terminate();
}

bool BreakAppDelegate::logsChanges() const { return session_ && session_->logsChanges(); }

void BreakAppDelegate::restorePresentationOptions() {
    // Safe to repeat: the saved value is given back once and then forgotten, so the calls from
    // startBreak() and notifyEndingBreak() do not overwrite options set later by something else.
    if (!presentationOptionsBeforeBreak_) return;
    hooks_.setPresentationOptions(*presentationOptionsBeforeBreak_);
    presentationOptionsBeforeBreak_.reset();
}

// ---- Requests ----

void BreakAppDelegate::handle(HelperConnection* connection, const ipc::Message& message) {
    // Nothing is carried out once quitting: the connection has been told so (and is closed).
    if (quitting_) return;
    if (const auto* start = std::get_if<ipc::StartBreak>(&message)) return startBreak(connection, *start);
    if (const auto* stop = std::get_if<ipc::StopBreak>(&message)) return stopBreak(connection, stop->deferMinutes);
    if (const auto* flash = std::get_if<ipc::FlashScreen>(&message))
        return flashScreen(connection, flash->id, flash->options);
    if (const auto* stale = std::get_if<ipc::EndStaleBreak>(&message)) return endStaleBreak(connection, stale->id);
    log::line(QStringLiteral("Ignored a %1 message: the break helper does not take it").arg(ipc::typeOf(message)));
    // A message that carries a request id has someone waiting for its answer, so it is refused
    // with a text; one without an id is only logged.
    if (const auto id = ipc::requestId(message))
        connection->reply(*id, QStringLiteral("The break helper does not take %1 requests.").arg(ipc::typeOf(message)));
}

// Returns false with `decoded` filled when the break can be used, and true when the request has
// been dealt with here. The identifier is read from the raw JSON first, so that it is known even
// if decoding throws, and so that a break whose info came out different from the document can be
// told apart.
bool BreakAppDelegate::refuseUndecodableBreak(HelperConnection* connection, const ipc::StartBreak& request,
                                              std::shared_ptr<Break>& decoded) {
    // A default break in its place would carry an identifier the main program does not know: its
    // reports would be ignored and the break tried again and again. So it is refused.
    const QString identifier = rawBreakIdentifier(request.breakDocument);
    QString why;
    try {
        decoded = Break::decodeDocumentWithPlainActions(request.breakDocument.value_or(QByteArray()));
        if (identifier.isEmpty() || decoded->info()->identifier() != identifier)
            why = QStringLiteral("its info cannot be read");
    } catch (const DecodingError& error) {
        why = error.message();
    }
    if (why.isEmpty()) return false;
    // Without an identifier no report could name the break, so closing the connection is the only
    // answer left.
    if (identifier.isEmpty()) {
        log::line(QStringLiteral("Refused startBreak: the break cannot be decoded (%1); closing the connection").arg(why));
        connection->close(QStringLiteral("The break cannot be decoded."));
        return true;
    }
    log::line(QStringLiteral("Refused startBreak: break %1 cannot be decoded (%2); reporting it skipped").arg(identifier, why));
    connection->send(ipc::EndingBreak{identifier, false});
    connection->send(ipc::EndedBreak{identifier, BreakSession::skipped});
    return true;
}

void BreakAppDelegate::startBreak(HelperConnection* connection, const ipc::StartBreak& request) {
    std::shared_ptr<Break> breakItem;
    // Comes before anything is changed, so a refused request leaves the break now showing, its
    // windows and its connection as they were.
    if (refuseUndecodableBreak(connection, request, breakItem)) return;

    // The break shown so far goes without a word.
    if (session_) session_->detach();
    if (windowCoordinator_) windowCoordinator_->tearDown();
    // Must come before the options are read again further down. Otherwise a break replacing a
    // locked one would save the locked options as the ones to restore, and the desktop would stay
    // locked after it.
    restorePresentationOptions();
    xpcConnection_ = connection;
    // Calls off the quit still pending from a break that has just ended; it would otherwise end
    // the program about a second into the new one.
    terminationWait_.reset();
    startedTime_.reset();

    const auto state = decodeOrDefault<Break::State>(request.state);
    const auto settings = decodeOrDefault<Settings>(request.settings);
    std::optional<BreakMessageTeaser> teaser;
    if (request.message) teaser = BreakMessageTeaser::decode(*request.message);

    breakItem->setState(state);
    const double duration = request.duration;
    if (breakItem->schedule()->kind() != Break::Schedule::Kind::every) state->setSessionDuration(duration);
    const Date now = services_.clock->now();
    auto& dates = *state->dates();
    // A calendar break is due now and ends at the date sent along, or failing that after its
    // duration, where a negative or non-finite duration counts as 0. Any other break, and a
    // preview of a calendar one, keeps the due date from its state: due at 10:00 with 300 seconds,
    // it ends at 10:05.
    if (breakItem->isCalendarBased() && !request.isPreview) {
        dates.nextDue = now;
        const double length = (duration >= 0 && std::isfinite(duration)) ? duration : 0.0;
        dates.nextEnd = usableEndDate(request.endDate) ? *request.endDate : now.addingTimeInterval(length);
    } else {
        dates.nextEnd = dates.nextDue.addingTimeInterval(duration);
    }

    // The session gets only a weak pointer back, since the delegate owns the session and a strong
    // one would keep both alive. It is assigned before the lines below because logsChanges() reads
    // it.
    session_ = std::make_shared<BreakSession>(services_, breakItem, settings, request.isPreview, teaser,
                                              weak_from_this());
    if (hooks_.setQuitItemsHidden) hooks_.setQuitItemsHidden(settings->advanced()->hideQuit());
    if (logsChanges()) log::line(QStringLiteral("received startBreak: %1").arg(breakItem->description()));

    const auto& schedule = *breakItem->schedule();
    // Time the user may take to answer the question before the break, counted only for a scheduled
    // break that asks. With 60 seconds to ask, 5 of beginning and the default slack of 30, the
    // limit is 95 seconds.
    const double ask = (schedule.kind() != Break::Schedule::Kind::manually && schedule.due() == Break::Schedule::Due::ask)
                           ? schedule.dueAskInterval()->timeInterval()
                           : 0.0;
    resetTimeoutForInterval(ask + static_cast<double>(breakItem->controls()->beginningSeconds()) + options_.idleLimit);

    if (settings->advanced()->disableTermination()) {
        // Read before the locked options are set, so that the value kept is the one to go back to.
        presentationOptionsBeforeBreak_ = hooks_.presentationOptions();
        hooks_.setPresentationOptions(lockedPresentationOptions);
    }
    // The windows are in place before the session starts, so a session that asks for
    // windowCoordinator() while starting gets the new one, not the one torn down above. Without a
    // factory the break runs with no windows.
    windowCoordinator_ = coordinators_ ? coordinators_(session_) : nullptr;
    if (windowCoordinator_) windowCoordinator_->show();
    session_->start();
}

void BreakAppDelegate::stopBreak(HelperConnection* connection, qint64 deferMinutes) {
    // Only the connection that started the current break may end it.
    if (!connection || !xpcConnection_ || xpcConnection_ != connection || !session_) return;
    session_->end(deferMinutes);
}

void BreakAppDelegate::endStaleBreak(HelperConnection* connection, qint64 requestId) {
    // Only the copy of lumivex that holds the user's files asks, as it starts: whatever break shows
    // now was left by an earlier one. Its connection, should it still be open, hears the end.
    if (session_ && !session_->isEnding()) {
        log::line(QStringLiteral("Ending the %1 break: lumivex has started again, and the break is not its own")
                      .arg(session_->breakItem()->info()->name()));
        session_->end(BreakSession::skipped);
    }
    // Replied even when there was nothing to end, so the main program's start is not held up.
    if (connection) connection->reply(requestId);
}

void BreakAppDelegate::flashScreen(HelperConnection* connection, qint64 requestId,
                                   const std::optional<QByteArray>& options) {
    // The requester may disconnect while the flash is showing; the guarded pointer then turns the
    // reply into nothing.
    QPointer<HelperConnection> requester(connection);
    const auto reply = [requester, requestId] {
        if (requester) requester->reply(requestId);
    };
    const auto decoded = FlashScreenOptions::decode(options.value_or(QByteArray()));
    if (!decoded || !flashes_) return reply();
    ++flashCount_;
    // With no break, the idle limit is dropped during the flash and armed afresh when the last one
    // finishes: of two overlapping flashes, the first takes the count from 2 to 1 and changes
    // nothing, the second takes it to 0 and re-arms. During a break the stage's own limit stays,
    // and quitWhenNoFlash() holds it back.
    if (!session_) timeoutWait_.reset();
    std::weak_ptr<BreakAppDelegate> weak = weak_from_this();
    // The callback holds the delegate weakly, so it may arrive after the delegate is gone; the
    // requester is still answered then.
    flashes_->present(*decoded, [weak, reply] {
        if (const auto self = weak.lock()) {
            --self->flashCount_;
            if (!self->session_ && self->flashCount_ == 0) self->resetTimeoutForInterval(self->options_.idleLimit);
        }
        reply();
    });
}

// ---- Progress ----

bool BreakAppDelegate::isCurrent(const std::shared_ptr<Break>& breakItem) const {
    // Compares the object, not its identifier. The same break sent twice is decoded into two
    // objects, so a late report from the replaced one is dropped.
    return session_ && breakItem && session_->breakItem() == breakItem;
}

void BreakAppDelegate::send(ipc::Message message) {
    if (xpcConnection_) xpcConnection_->send(std::move(message));
}

void BreakAppDelegate::notifyStartingBreak(const std::shared_ptr<Break>& breakItem) {
    if (!isCurrent(breakItem)) return;
    if (logsChanges()) log::line(QStringLiteral("Starting %1 break").arg(breakItem->info()->name()));
    startedTime_ = services_.clock->continuousTime();
    send(ipc::StartingBreak{breakItem->info()->identifier()});
}

void BreakAppDelegate::notifyBeginningBreak(const std::shared_ptr<Break>& breakItem) {
    if (!isCurrent(breakItem)) return;
    if (logsChanges()) log::line(QStringLiteral("Beginning %1 break").arg(breakItem->info()->name()));
    // A calendar break has a fixed end, so beginning late shortens it: ending at 10:05 and begun
    // at 10:02, it has 180 seconds left, and none if the end has passed. Other breaks and previews
    // run their full duration.
    const double remaining =
        breakItem->isCalendarBased() && !session_->isPreview()
            ? std::max(breakItem->state()->dates()->nextEnd.timeIntervalSince(session_->now()), 0.0)
            : breakItem->durationTimeInterval();
    const auto& controls = *breakItem->controls();
    // A break that shows its end control when done can wait in overtime for as long as the user
    // likes, so it gets no limit. Otherwise 180 seconds left, 5 of ending and 30 of slack make
    // 215.
    resetTimeoutForInterval(controls.showEndWhenDone()
                                ? 0.0
                                : remaining + static_cast<double>(controls.endingSeconds()) + options_.idleLimit);
    send(ipc::BeginningBreak{breakItem->info()->identifier()});
}

void BreakAppDelegate::notifyEndingBreak(const std::shared_ptr<Break>& breakItem, bool finished) {
    if (!isCurrent(breakItem)) return;
    if (logsChanges())
        log::line(QStringLiteral("Ending %1 break; finished: %2")
                      .arg(breakItem->info()->name(), finished ? QStringLiteral("yes") : QStringLiteral("no")));
    // Given back as the ending begins, not once it is over, so the lock does not last through the
    // ending stage.
    restorePresentationOptions();
    send(ipc::EndingBreak{breakItem->info()->identifier(), finished});
}

void BreakAppDelegate::notifyEndedBreak(const std::shared_ptr<Break>& breakItem, qint64 deferMinutes) {
    if (!isCurrent(breakItem)) return;
    if (logsChanges()) log::line(QStringLiteral("Ended %1 break; defer: %2").arg(breakItem->info()->name()).arg(deferMinutes));
    // The time this program did not stand still since the start (see RunningClock); none for a break
    // that ended before it started.
    std::optional<double> shown;
    if (startedTime_) shown = std::max(services_.clock->continuousTime() - *startedTime_, 0.0);
    send(ipc::EndedBreak{breakItem->info()->identifier(), deferMinutes, shown});
    // Brings back a limit for a break that had none in overtime, so the program does not stay
    // around if the short termination delay is never scheduled.
    resetTimeoutForInterval(options_.idleLimit);
    // Only hidden: the coordinator and the ended session stay until the next startBreak(), which
    // is why stateDescription() can still name the break.
    if (windowCoordinator_) windowCoordinator_->hideBreakWindows();
}

// Reports the time shown so far but changes neither the session nor the idle limit, as the break
// is still on screen. notifyEndedBreak() later sends the full time, counted from the same start.
void BreakAppDelegate::notifyServedBreak(const std::shared_ptr<Break>& breakItem) {
    if (!isCurrent(breakItem)) return;
    if (logsChanges()) log::line(QStringLiteral("Served the %1 break; waiting in overtime").arg(breakItem->info()->name()));
    std::optional<double> shown;
    if (startedTime_) shown = std::max(services_.clock->continuousTime() - *startedTime_, 0.0);
    send(ipc::ServedBreak{breakItem->info()->identifier(), shown});
}

void BreakAppDelegate::requestManualAction(const QString& actionIdentifier,
                                           std::function<void(std::optional<QString> error)> completion) {
    if (!xpcConnection_ || !session_) return completion(unableToConnectText);
    xpcConnection_->request(ipc::PerformManualAction{0, actionIdentifier, session_->breakItem()->info()->identifier()},
                            [completion = std::move(completion)](std::optional<QString> error) {
                                // An empty error text counts as success, so the caller only has to
                                // test whether there is an error.
                                if (error && error->isEmpty()) error.reset();
                                completion(std::move(error));
                            });
}

void BreakAppDelegate::notifyMessageClicked(const QString& messageIdentifier) {
    send(ipc::ClickedMessage{messageIdentifier});
}

void BreakAppDelegate::notifyMessageDismissed(const QString& messageIdentifier) {
    send(ipc::DismissedMessage{messageIdentifier});
}

void BreakAppDelegate::announce(const QString& text) {
    // Qt 6.4 has no announcement event for assistive technologies; the line keeps it visible.
    if (logsChanges()) log::line(QStringLiteral("Announcement: %1").arg(text));
}

}  // namespace lumivex
