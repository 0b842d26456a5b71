#pragma once

// What the scheduler asks of the in-app messages.

#include <QByteArray>
#include <QString>

#include <optional>

namespace lumivex {

class MessageService {
public:
    virtual ~MessageService() = default;
    // Creates the messages folders, loads the delivered messages and the cached catalog.
    virtual void prepare() = 0;
    // The teaser JSON of the message to show during a break of that length; none when none is eligible.
    virtual std::optional<QByteArray> teaserJSON(double breakDurationSeconds, bool isPreview) = 0;
    // The user clicked the teaser during the break.
    virtual void prepareDetail(const QString& messageIdentifier) = 0;
    // After the break: opens the prepared message in the Messages page.
    virtual void activatePreparedDetail(const QString& messageIdentifier) = 0;
    // The user dismissed the teaser.
    virtual void dismissMessage(const QString& messageIdentifier) = 0;
};

}  // namespace lumivex
