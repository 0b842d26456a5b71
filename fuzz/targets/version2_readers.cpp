// Every typed reader of a previous version's dictionaries, on every key of a JSON object.
#include "core/Version2Import.h"
#include "fuzz/FuzzTarget.h"

#include <QJsonDocument>

LUMIVEX_FUZZ_TARGET(version2_readers) {
    using lumivex::Version2Import;
    // Malformed JSON gives a null document, and a top-level array holds no object either. Both
    // become an empty object, so the loop below runs zero times.
    const QJsonObject dictionary = QJsonDocument::fromJson(input).object();
    // Every reader gets every key whatever its value holds, so each also meets values meant for
    // another type: {"a": true} hands a boolean to the date, color and interval readers as well.
    for (const QString& key : dictionary.keys()) {
        lumivex::Date date;
        Version2Import::readDate(date, key, dictionary);
        QString text;
        Version2Import::readString(text, key, dictionary);
        bool flag = false;
        Version2Import::readBool(flag, key, dictionary);
        qint64 number = 0;
        Version2Import::readInt(number, key, dictionary);
        auto shortcut = std::make_shared<lumivex::ShortcutInfo>();
        Version2Import::readShortcut(shortcut, key, dictionary);
        lumivex::ColorComponents color(0.0, 0.5, 1.0, 1.0);
        Version2Import::readColor(color, key, dictionary);
        // Starts as a real object because the pointer is dereferenced right after the reader
        // returns. Like the other targets it is made anew for each key, so nothing read carries
        // over to the next.
        auto interval = std::make_shared<lumivex::Interval>(5);
        Version2Import::readInterval(interval, key, dictionary);
        // Descriptions and lengths do arithmetic on the amounts just read.
        (void)interval->timeInterval();
        (void)interval->description();
        lumivex::Time time(9, 0, 0);
        Version2Import::readTime(time, key, dictionary);
        (void)time.description();
        std::optional<QString> optionalText;
        Version2Import::readOptionalString(optionalText, key, dictionary);
        std::optional<QByteArray> data;
        Version2Import::readBase64Data(data, key, dictionary);
        double real = 0;
        Version2Import::readCGFloat(real, key, dictionary);
        QStringList texts;
        Version2Import::readStringArray(texts, key, dictionary);
    }
}
