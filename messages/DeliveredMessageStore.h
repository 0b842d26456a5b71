#pragma once

// What the engine keeps of each message it delivered ("Delivered.json"), and the short card a
// break window shows. Both are read as strictly as the catalog: each record embeds its whole
// publication, so one value outside an enumeration makes the store unreadable.

#include "messages/MessageCatalog.h"

#include <QList>
#include <QMap>

namespace lumivex {

struct DeliveredMessage {
    MessagePublication publication;
    Date deliveryDate;
    // In the order they happened; empty when never shown.
    QList<Date> presentationDates;
    std::optional<Date> clickedDate;
    std::optional<Date> activatedDate;
    std::optional<Date> readDate;
    std::optional<Date> dismissedDate;
    std::optional<QString> dismissalOutcome;
    std::optional<QString> surveyResponse;
    QStringList selectedActionIDs;

    // A fresh record: delivered at `date`, nothing else happened yet.
    static DeliveredMessage delivered(MessagePublication publication, Date date);

    bool isUnread() const { return !readDate; }
    // The later of the delivery and the last presentation.
    Date sortDate() const;

    QJsonObject toJson() const;
    static DeliveredMessage fromJson(const JsonReader& reader);
    bool operator==(const DeliveredMessage&) const = default;
};

struct DeliveredMessageStore {
    qint64 version = 1;
    // Keyed by the publication's id.
    QMap<QString, DeliveredMessage> records;

    // Throws DecodingError.
    static DeliveredMessageStore decode(const QByteArray& json);
    QByteArray encode() const;
    bool operator==(const DeliveredMessageStore&) const = default;
};

// Named apart from the break window program's reader of the same card.
namespace messages {

struct BreakMessageTeaser {
    QString id;
    QString category;
    QString symbolName;
    std::optional<QUrl> imageURL;
    std::optional<QString> iconColor;
    QString title;
    QString subtitle;

    static inline const QString welcomeSubtitle = QStringLiteral("Click here to read this message after your break.");

    // The card of a publication, with the file of its cached icon picture when there is one.
    static BreakMessageTeaser of(const MessagePublication& publication, const std::optional<QUrl>& cachedIcon);
    QJsonObject toJson() const;
    QByteArray encode() const;
    bool operator==(const BreakMessageTeaser&) const = default;
};

}  // namespace messages

}  // namespace lumivex
