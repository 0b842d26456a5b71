/*
 * Keeps the event counters of in-app messages as one JSON object in the user defaults, with no
 * state of its own in memory. Counting an event reads the whole map, changes one record and writes
 * the whole map back, so calls must follow one another and not overlap.
 */
#include "analytics/MessageCounters.h"

#include "analytics/AnalyticsEncoder.h"

namespace lumivex {

// One record that fails to decode empties the whole result, since the exception leaves the loop
// before the map is returned.
MessageCounterMap loadMessageCounters(const UserDefaults& defaults) {
    const std::optional<QByteArray> data = defaults.dataForKey(messageCountersKey);
    if (!data) return {};
    try {
        const QJsonValue value = parseAnalyticsJSON(*data);
        if (!value.isObject()) return {};
        const JsonReader reader(value.toObject());
        MessageCounterMap counters;
        const QJsonObject& object = reader.object();
        for (auto it = object.begin(); it != object.end(); ++it)
            counters.insert(it.key(), AnalyticsMessage::decode(reader.object(it.key())));
        return counters;
    } catch (const DecodingError&) {
        return {};
    }
}

void saveMessageCounters(UserDefaults& defaults, const MessageCounterMap& counters) {
    QJsonObject object;
    for (auto it = counters.begin(); it != counters.end(); ++it) object.insert(it.key(), it.value().toJson());
    // When the encoding fails, the value stored before is left as it is.
    if (const std::optional<QByteArray> data = makeAnalyticsEncoder().encode(object))
        defaults.setObject(*data, messageCountersKey);
}

void countMessageEvent(UserDefaults& defaults, const AnalyticsMessageEvent& event, const QString& identifier,
                       qint64 revision) {
    if (revision < 1) return;
    MessageCounterMap counters = loadMessageCounters(defaults);
    // Revisions count apart: "welcome" has the records "welcome:1" and "welcome:2".
    const QString key = identifier + QLatin1Char(':') + QString::number(revision);
    AnalyticsMessage record = counters.value(key);
    // A first event starts from a default record. Its identity must be set here, because the
    // weekly report takes the records without their keys.
    if (!counters.contains(key)) {
        record.id = identifier;
        record.revision = revision;
    }
    using Kind = AnalyticsMessageEvent::Kind;
    switch (event.kind) {
    case Kind::delivered: ++record.delivered; break;
    case Kind::presented: ++record.presented; break;
    case Kind::clicked: ++record.clicked; break;
    case Kind::opened: ++record.opened; break;
    case Kind::read: ++record.read; break;
    case Kind::dismissed:
        ++record.dismissed;
        if (!event.payload.isEmpty()) ++record.dismissalOutcomes[event.payload];
        break;
    case Kind::action: ++record.actions[event.payload]; break;
    }
    counters.insert(key, record);
    saveMessageCounters(defaults, counters);
}

}  // namespace lumivex
