/*
 * Turns delivery records into JSON and back, and builds the card for a break window. Decoding goes
 * from the bytes through a JsonReader to the record map, and each record hands its embedded
 * publication to MessagePublication::fromJson; encoding walks the same shape in reverse. The two
 * directions list their keys separately, so a new field has to be added to both under the same
 * name. The card goes one way here: it is built and encoded, not decoded.
 */
#include "messages/DeliveredMessageStore.h"

#include "core/AbstractJSON.h"
#include "core/JsonReader.h"

#include <QJsonArray>

namespace lumivex {

namespace {

void putStoredDate(QJsonObject& object, const QString& key, const std::optional<Date>& date) {
    if (date) object.insert(key, jsonDate(*date));
}

void putStoredText(QJsonObject& object, const QString& key, const std::optional<QString>& text) {
    if (text) object.insert(key, *text);
}

}  // namespace

DeliveredMessage DeliveredMessage::delivered(MessagePublication publication, Date date) {
    DeliveredMessage record;
    record.publication = std::move(publication);
    record.deliveryDate = date;
    return record;
}

Date DeliveredMessage::sortDate() const {
    // The distant past stands in for a message never shown, so the comparison then yields the
    // delivery date. Delivered on the 10th and last shown on the 12th gives the 12th. Taking
    // last() relies on the dates being appended in order.
    const Date last = presentationDates.isEmpty() ? Date::distantPast() : presentationDates.last();
    return std::max(last, deliveryDate);
}

DeliveredMessage DeliveredMessage::fromJson(const JsonReader& r) {
    DeliveredMessage m;
    m.publication = MessagePublication::fromJson(r.object("publication"));
    m.deliveryDate = r.date("deliveryDate");
    const QJsonArray dates = r.array("presentationDates");
    // The index goes into the path so that an error names the exact entry, such as
    // presentationDates[2].
    for (int i = 0; i < dates.size(); ++i)
        m.presentationDates << JsonReader::toDate(dates.at(i), QStringLiteral("%1[%2]").arg(r.pathOf("presentationDates")).arg(i));
    m.clickedDate = r.optionalDate("clickedDate");
    m.activatedDate = r.optionalDate("activatedDate");
    m.readDate = r.optionalDate("readDate");
    m.dismissedDate = r.optionalDate("dismissedDate");
    m.dismissalOutcome = r.optionalString("dismissalOutcome");
    m.surveyResponse = r.optionalString("surveyResponse");
    const QJsonArray actions = r.array("selectedActionIDs");
    for (int i = 0; i < actions.size(); ++i)
        m.selectedActionIDs << JsonReader::toString(actions.at(i), QStringLiteral("%1[%2]").arg(r.pathOf("selectedActionIDs")).arg(i));
    return m;
}

QJsonObject DeliveredMessage::toJson() const {
    QJsonArray dates;
    for (const Date date : presentationDates) dates.append(jsonDate(date));
    // These four keys are written even when a list is empty, because fromJson reads them as
    // required.
    QJsonObject o{{"publication", publication.toJson()},
                  {"deliveryDate", jsonDate(deliveryDate)},
                  {"presentationDates", dates},
                  {"selectedActionIDs", QJsonArray::fromStringList(selectedActionIDs)}};
    putStoredDate(o, "clickedDate", clickedDate);
    putStoredDate(o, "activatedDate", activatedDate);
    putStoredDate(o, "readDate", readDate);
    putStoredDate(o, "dismissedDate", dismissedDate);
    putStoredText(o, "dismissalOutcome", dismissalOutcome);
    putStoredText(o, "surveyResponse", surveyResponse);
    return o;
}

DeliveredMessageStore DeliveredMessageStore::decode(const QByteArray& json) {
    const JsonReader r(AbstractJSON::parseObject(json));
    DeliveredMessageStore store;
    store.version = r.integer("version");
    const JsonReader records = r.object("records");
    // The map key is the member name in the file, the same one encode() writes, so records keep
    // their keys over a round trip.
    for (auto it = records.object().constBegin(); it != records.object().constEnd(); ++it)
        store.records.insert(it.key(), DeliveredMessage::fromJson(records.object(it.key())));
    return store;
}

QByteArray DeliveredMessageStore::encode() const {
    QJsonObject list;
    for (auto it = records.constBegin(); it != records.constEnd(); ++it) list.insert(it.key(), it->toJson());
    return encodeMessagesJSON({{"version", version}, {"records", list}});
}

namespace messages {

BreakMessageTeaser BreakMessageTeaser::of(const MessagePublication& p, const std::optional<QUrl>& cachedIcon) {
    BreakMessageTeaser t;
    t.id = p.id;
    t.category = toString(p.category.value_or(MessageCategory::announcement));
    t.symbolName = p.symbolName();
    t.imageURL = cachedIcon;
    // The color comes from the icon even when its kind is an image and symbolName() therefore fell
    // back to the category's symbol.
    if (p.icon) t.iconColor = p.icon->color;
    t.title = p.title.value_or(QString());
    // A welcome message's own subtitle is replaced, not appended to.
    t.subtitle = p.isWelcome() ? welcomeSubtitle : p.subtitle.value_or(QString());
    return t;
}

QJsonObject BreakMessageTeaser::toJson() const {
    QJsonObject o{{"id", id}, {"category", category}, {"symbolName", symbolName}, {"title", title}, {"subtitle", subtitle}};
    if (imageURL) o.insert("imageURL", imageURL->toString(QUrl::FullyEncoded));
    putStoredText(o, "iconColor", iconColor);
    return o;
}

QByteArray BreakMessageTeaser::encode() const { return encodeMessagesJSON(toJson()); }

}  // namespace messages

}  // namespace lumivex
