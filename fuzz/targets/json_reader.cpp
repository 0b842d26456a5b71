// The typed reads every document decoder is made of, on every key of a JSON object.
#include "core/JsonReader.h"
#include "fuzz/FuzzTarget.h"

#include <QJsonDocument>

namespace {

template <typename Read>
void attempt(Read read) {
    try {
        read();
    } catch (const lumivex::DecodingError&) {
    }
}

}  // namespace

LUMIVEX_FUZZ_TARGET(json_reader) {
    using lumivex::JsonReader;
    const JsonReader reader(QJsonDocument::fromJson(input).object(), QStringLiteral("root"));
    for (const QString& key : reader.object().keys()) {
        attempt([&] { (void)reader.string(key); });
        attempt([&] { (void)reader.number(key); });
        attempt([&] { (void)reader.integer(key); });
        attempt([&] { (void)reader.boolean(key); });
        attempt([&] {
            // A date that reads must write a text that reads as the same date.
            const lumivex::Date date = reader.date(key);
            const auto again = lumivex::Date::fromISOString(date.toISOString());
            if (again != date) lumivex::fuzz::fault("a date does not read back:", date.toISOString());
        });
        attempt([&] { (void)reader.optionalDate(key); });
        attempt([&] { (void)reader.optionalInteger(key); });
        attempt([&] { (void)reader.object(key).object().size(); });
        attempt([&] {
            const QJsonArray array = reader.array(key);
            for (int i = 0; i < array.size(); ++i) {
                attempt([&] { (void)reader.element(key, array, i).optionalString(QStringLiteral("a")); });
                attempt([&] { (void)JsonReader::toInteger(array.at(i), reader.pathOf(key)); });
            }
        });
    }
}
