/*
 * Sends queued survey answers and a weekly usage report, one attempt at a time. An attempt first
 * posts the stored surveys in order, then the weekly report if one is prepared or due, and at its
 * end arms a timer for the next. The steps are chained by callbacks that hold the manager weakly,
 * so it must be owned by a shared_ptr. What has to survive a failed post (the surveys, the
 * prepared report, the message counters) lives in the user defaults, and is removed there only
 * once it has been taken or, for the report and counters, when sharing is switched off.
 */
#include "analytics/AnalyticsManager.h"

#include "analytics/AnalyticsEncoder.h"
#include "analytics/MessageCounters.h"
#include "analytics/SurveyQueue.h"
#include "platform/Log.h"

#include <QJsonArray>

namespace lumivex {

namespace {

const QString messagesTestingModeKey = QStringLiteral("MessagesTestingMode");
const QString analyticsPath = QStringLiteral("/analytics/");
// Far above any answer the analytics server gives.
constexpr qint64 answerLimit = 1 << 20;

// Meant for an exchange that gave no usable answer. With no failure set, the answer was either too
// long or not HTTP, and the latter gets the general text at the end.
QString failureText(const HttpsClient::Response& response) {
    switch (response.failure) {
    case HttpsClient::Failure::none:
        break;
    case HttpsClient::Failure::badURL:
        return QStringLiteral("The URL is not an HTTPS address.");
    case HttpsClient::Failure::cancelled:
        return QStringLiteral("The request was cancelled.");
    case HttpsClient::Failure::redirectRefused:
        return QStringLiteral("The server redirected the request elsewhere.");
    case HttpsClient::Failure::transport:
        return response.errorString;
    }
    if (response.overLimit) return QStringLiteral("The server's answer is too long.");
    return HttpsClient::badServerResponseDescription;
}

// The ids of the performance records inside a report body that was sent; throws DecodingError.
QSet<QString> receiptIDs(const QByteArray& body) {
    const QJsonValue value = parseAnalyticsJSON(body);
    if (!value.isObject()) throw DecodingError({}, QStringLiteral("The report is not a JSON object."));
    const JsonReader reader(value.toObject());
    QSet<QString> ids;
    // A report without this array gives an empty set. One record that cannot be decoded throws, so
    // the caller never works with half of the ids.
    const QJsonArray performance = reader.optionalArray(QStringLiteral("performance")).value_or(QJsonArray());
    for (int i = 0; i < performance.size(); ++i)
        ids.insert(AnalyticsPerformanceDay::decode(reader.element(QStringLiteral("performance"), performance, i),
                                                   AnalyticsPerformanceDay::DateForm::iso8601)
                       .id);
    return ids;
}

}  // namespace

// Nothing is sent from here: weak_from_this() works only once a shared_ptr owns the object, so the
// owner calls restartAttemptTask afterwards. nextAttempt_ reads services_, which must therefore be
// initialized before it.
AnalyticsManager::AnalyticsManager(Services services)
    : services_(std::move(services)), nextAttempt_(services_.clock, services_.timers) {
    if (services_.workspace)
        wakeSubscription_ = services_.workspace->observe([this](const Workspace::Event& event) {
            // On waking, the deadline is looked at again, in case it passed during sleep.
            if (event.kind == Workspace::EventKind::didWake) checkDeadline();
        });
}

AnalyticsManager::~AnalyticsManager() = default;

QUrl AnalyticsManager::analyticsURL(bool testServer) const { return services_.site.url(analyticsPath, testServer); }

void AnalyticsManager::restartAttemptTask() {
    if (services_.syncConsent) services_.syncConsent();
    // The waiting attempt is dropped because this call replaces it. attemptFinished arms the timer
    // again.
    nextAttempt_.cancel();
    // A running attempt finishes first: two attempts at once could each prepare a report, and the
    // later one would replace the one that holds the counters.
    if (running_) {
        // However many calls arrive during one attempt, they lead to one more attempt, not to one
        // each.
        restartRequested_ = true;
        return;
    }
    startAttempt();
}

void AnalyticsManager::startAttempt() {
    // Both flags are set before any work, since the chain can run to its end inside this call:
    // with no surveys and no report due, attemptFinished has already been called when
    // submitPendingSurveys returns.
    running_ = true;
    restartRequested_ = false;
    const std::weak_ptr<AnalyticsManager> weak = weak_from_this();
    submitPendingSurveys([weak] {
        const auto self = weak.lock();
        if (!self) return;
        self->attemptWeeklyReport([weak] {
            if (const auto self = weak.lock()) self->attemptFinished();
        });
    });
}

// The one place that clears running_. Every path through the surveys and the report must end in
// its done callback while the manager lives, or later restarts would only set the flag and nothing
// would be sent again.
void AnalyticsManager::attemptFinished() {
    running_ = false;
    if (restartRequested_) {
        startAttempt();
        return;
    }
    // The interval counts from the end of an attempt, so a slow one pushes the next back.
    nextAttempt_.start(attemptInterval, [this] { startAttempt(); });
}

void AnalyticsManager::checkDeadline() { nextAttempt_.check(); }

// With sharing on, restartAttemptTask passes the consent on and starts an attempt. With it off,
// the prepared report and the counters are dropped, while queued surveys stay. A report already on
// its way finds sharing() false when its answer comes and records nothing.
void AnalyticsManager::analyticsEnabledDidChange() {
    if (sharing()) {
        restartAttemptTask();
        return;
    }
    if (services_.syncConsent) services_.syncConsent();
    services_.defaults->setObject(QVariant(), preparedWeeklyKey);
    services_.defaults->setObject(QVariant(), messageCountersKey);
}

void AnalyticsManager::recordMessageEvent(const AnalyticsMessageEvent& event, const QString& identifier, qint64 revision) {
    // Without consent the event is not even counted, so switching sharing on later brings up
    // nothing from before.
    if (!sharing()) return;
    countMessageEvent(*services_.defaults, event, identifier, revision);
}

void AnalyticsManager::queueSurveyResponse(const QString& messageID, qint64 messageRevision, const QString& actionID,
                                           const QString& value) {
    AnalyticsPendingSurvey entry;
    // The id is what removePendingSurvey later uses to find this entry in the stored list.
    entry.report.reportID = services_.uuids->make().toString(QUuid::WithoutBraces).toUpper();
    entry.report.preparedAt = services_.clock->now();
    entry.report.survey = {messageID, messageRevision, actionID, value};
    // The destination is fixed when the answer is queued. Changing the testing mode afterwards
    // does not redirect it.
    entry.destination = services_.defaults->boolForKey(messagesTestingModeKey) ? AnalyticsSurveyDestination::localMAMP
                                                                               : AnalyticsSurveyDestination::production;
    // Stored before the restart, because a new attempt reads the queue from the defaults. Neither
    // this method nor the sending asks sharing(): a survey goes out whatever the consent is.
    appendPendingSurvey(*services_.defaults, std::move(entry));
    restartAttemptTask();
}

void AnalyticsManager::submitPendingSurveys(std::function<void()> done) {
    // The pass sends what was queued when it began, oldest first, and stops at the first failure.
    auto working = std::make_shared<PendingSurveyList>(loadPendingSurveys(*services_.defaults));
    // The step calls itself again from a network callback, after this method has returned, so it
    // lives on the heap and holds a reference to itself until it is cleared.
    auto step = std::make_shared<std::function<void()>>();
    const std::weak_ptr<AnalyticsManager> weak = weak_from_this();
    *step = [weak, working, step, done] {
        const auto self = weak.lock();
        if (!self) return;
        // Clearing the step breaks the cycle and destroys this very lambda: call a copy of done.
        const auto finish = [step, done = done] {
            *step = nullptr;
            done();
        };
        if (working->empty()) return finish();
        // A copy, since the front of the list is erased while the callback still needs the id.
        const AnalyticsPendingSurvey entry = working->front();
        QString error;
        const std::optional<QByteArray> body = makeAnalyticsEncoder().encode(entry.report.toJson(), &error);
        if (!body) {
            log::line(QStringLiteral("Unable to submit analytics survey: %1").arg(error));
            return finish();
        }
        const QUrl url = self->analyticsURL(entry.destination == AnalyticsSurveyDestination::localMAMP);
        self->postAnalytics(*body, url, [weak, working, step, done, entry](PostResult result) {
            const auto self = weak.lock();
            if (!self) return;
            if (const QString* failure = std::get_if<QString>(&result)) {
                log::line(QStringLiteral("Unable to submit analytics survey: %1").arg(*failure));
            } else if (std::get<AnalyticsResponse>(result).isTaken()) {
                // If A and B are queued and C arrives while A is being sent, this pass sends A and
                // B. C stays stored, and the restart it asked for begins a new attempt as soon as
                // this one ends.
                working->erase(working->begin());
                // From what is stored now, so an answer queued meanwhile stays.
                removePendingSurvey(*self->services_.defaults, entry.report.reportID);
                (*step)();
                return;
            }
            *step = nullptr;
            // Reached after a failed post and after an answer that did not take the survey. The
            // entry stays stored for the next attempt.
            done();
        });
    };
    (*step)();
}

void AnalyticsManager::attemptWeeklyReport(std::function<void()> done) {
    if (!sharing()) return done();
    // A report left from an earlier attempt goes first, with the same bytes and without asking
    // whether one is due. Building a new one here would overwrite it and lose the counters inside.
    if (const std::optional<QByteArray> prepared = services_.defaults->dataForKey(preparedWeeklyKey))
        return postPreparedReport(*prepared, std::move(done));
    if (!services_.builder || !services_.builder->isWeeklyReportDue()) return done();

    const std::weak_ptr<AnalyticsManager> weak = weak_from_this();
    auto build = [weak, done](const std::vector<AnalyticsPerformanceDay>& days) {
        const auto self = weak.lock();
        if (!self) return;
        // Asked again because the days may arrive later, and the consent may have been withdrawn
        // in between.
        if (!self->sharing()) return done();
        QString error;
        const std::optional<QByteArray> body =
            makeAnalyticsEncoder().encode(self->services_.builder->prepareWeeklyReport(days).toJson(), &error);
        if (!body) {
            log::line(QStringLiteral("Unable to prepare analytics: %1").arg(error));
            return done();
        }
        // The counters now live in the prepared report, and leave with it.
        self->services_.defaults->setObject(*body, preparedWeeklyKey);
        // Cleared only after the report is stored. If the program ends between the two lines, the
        // counters exist twice and not nowhere.
        self->services_.defaults->setObject(QVariant(), messageCountersKey);
        self->postPreparedReport(*body, done);
    };
    if (services_.performance)
        services_.performance->pendingDays(std::move(build));
    else
        build({});
}

// The prepared report is removed only at the end of a chain: the server takes it, its performance
// records are marked as delivered, then the date is set and the key cleared. A stop at an earlier
// point leaves the report for the next attempt, unless sharing was switched off, which removes it.
void AnalyticsManager::postPreparedReport(const QByteArray& body, std::function<void()> done) {
    const std::weak_ptr<AnalyticsManager> weak = weak_from_this();
    postAnalytics(body, analyticsURL(false), [weak, body, done](PostResult result) {
        const auto self = weak.lock();
        if (!self) return;
        if (const QString* failure = std::get_if<QString>(&result)) {
            log::line(QStringLiteral("Unable to submit analytics: %1").arg(*failure));
            return done();
        }
        if (!std::get<AnalyticsResponse>(result).isTaken()) return done();
        // When sharing was switched off during the request, analyticsEnabledDidChange has already
        // cleared the report. Going on would store a date after the consent ended.
        if (!self->sharing()) return done();
        QSet<QString> ids;
        try {
            // The ids come from the bytes that were sent and not from the days pending now, which
            // may include newer ones the server has not seen.
            ids = receiptIDs(body);
        } catch (const DecodingError& error) {
            log::line(QStringLiteral("Unable to submit analytics: %1").arg(error.message()));
            return done();
        }
        const auto taken = [weak, done](std::optional<QString> error) {
            const auto self = weak.lock();
            if (!self) return;
            // The report stays prepared if the records could not be marked, so the same body is
            // sent once more.
            if (error) {
                log::line(QStringLiteral("Unable to submit analytics: %1").arg(*error));
                return done();
            }
            // The time of delivery, not the time the report was prepared.
            self->services_.defaults->setDate(self->services_.clock->now(), lastWeeklyDateKey);
            self->services_.defaults->setObject(QVariant(), preparedWeeklyKey);
            done();
        };
        if (self->services_.performance)
            self->services_.performance->markDelivered(ids, taken);
        else
            taken(std::nullopt);
    });
}

// Gives the completion either a readable answer or a text that says what went wrong. Callers still
// have to ask the answer whether the report was taken, as a readable answer can also turn it down.
void AnalyticsManager::postAnalytics(const QByteArray& body, const QUrl& url, std::function<void(PostResult)> completion) {
    HttpsClient::Request request;
    request.url = url;
    request.maximumBytes = answerLimit;
    request.timeoutMilliseconds = requestTimeoutMilliseconds;
    request.headers = {{"Content-Type", "application/json"}};
    // Nothing keeps this Cancellation, so the manager does not cancel a request it has started,
    // even when sharing is switched off.
    services_.client->post(request, body, std::make_shared<HttpsClient::Cancellation>(),
                           [completion = std::move(completion)](const HttpsClient::Response& response) {
                               if (response.failure != HttpsClient::Failure::none || !response.isHttp || response.overLimit)
                                   return completion(failureText(response));
                               try {
                                   const QJsonValue value = parseAnalyticsJSON(response.body);
                                   if (response.status >= 200 && response.status <= 299) {
                                       if (!value.isObject())
                                           throw DecodingError({}, QStringLiteral("The answer is not a JSON object."));
                                       return completion(AnalyticsResponse::decode(JsonReader(value.toObject())));
                                   }
                               } catch (const DecodingError& error) {
                                   // A 2xx answer that cannot be read is a failure of its own.
                                   // With another status the exception is passed over here, and
                                   // the refusal below is built from the status.
                                   if (response.status >= 200 && response.status <= 299)
                                       return completion(QStringLiteral("The data couldn’t be read: %1").arg(error.message()));
                               }
                               AnalyticsSubmissionError refusal{response.status, std::nullopt};
                               // The error code is an extra: a 503 with an HTML page as its body
                               // still gives a refusal with status 503 and no code.
                               try {
                                   const QJsonValue value = parseAnalyticsJSON(response.body);
                                   if (value.isObject())
                                       refusal.code = AnalyticsErrorResponse::decode(JsonReader(value.toObject())).error;
                               } catch (const DecodingError&) {
                               }
                               completion(refusal.localizedDescription());
                           });
}

bool AnalyticsManager::handleTestingURL(const QUrl& url) {
    // Empty parts are skipped, so "/submit-test" and "/submit-test/" both match, while a further
    // part after it does not.
    const QStringList components = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (components == QStringList{QStringLiteral("submit-test")}) {
        // The returned true means that the URL was recognized. The outcome of the sending is only
        // logged.
        submitTestReport();
        return true;
    }
    log::line(QStringLiteral("Unknown Analytics testing URL: %1").arg(url.toString(QUrl::FullyEncoded)));
    return false;
}

// Builds a report as the weekly attempt does, but stores nothing: the prepared report, the
// counters, the delivery marks and the date stay as they are, so it can be repeated. It does not
// ask whether a report is due or whether an attempt is running.
void AnalyticsManager::submitTestReport() {
    const std::weak_ptr<AnalyticsManager> weak = weak_from_this();
    auto send = [weak](const std::vector<AnalyticsPerformanceDay>& days) {
        const auto self = weak.lock();
        if (!self || !self->services_.builder) return;
        QString error;
        const std::optional<QByteArray> body =
            makeAnalyticsEncoder().encode(self->services_.builder->prepareWeeklyReport(days).toJson(), &error);
        if (!body) {
            log::line(QStringLiteral("Unable to submit test analytics to Local MAMP: %1").arg(error));
            return;
        }
        self->postAnalytics(*body, self->analyticsURL(true), [](PostResult result) {
            if (const QString* failure = std::get_if<QString>(&result)) {
                log::line(QStringLiteral("Unable to submit test analytics to Local MAMP: %1").arg(*failure));
                return;
            }
            log::line(QStringLiteral("Submitted test analytics report to Local MAMP: %1")
                          .arg(std::get<AnalyticsResponse>(result).accepted ? QStringLiteral("accepted")
                                                                            : QStringLiteral("discarded")));
        });
    };
    // Without consent the test report is still sent, but with no performance days in it.
    if (sharing() && services_.performance)
        services_.performance->pendingDays(std::move(send));
    else
        send({});
}

}  // namespace lumivex
