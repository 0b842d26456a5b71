/*
 * Converts theme metadata between JSON and ThemeInfo, and the enums to and from their stored
 * names. Decoding parses the bytes into an object, wraps it in a JsonReader and reads it key by
 * key: an absent key takes a default, while an unknown enum name is reported through the reader's
 * fail. Encoding writes the same set of keys, so a key added to one direction must be added to the
 * other. The name tables serve both directions and are indexed by the enum's number.
 */
#include "themes/ThemeInfo.h"

#include <algorithm>

#include "core/AbstractJSON.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>

namespace lumivex {

namespace {

// A name's position in the table is the enum's number: "percent" is at index 2 of the scale modes
// and gives the value 2. The comparison is exact, so "Fit" does not match "fit".
template <typename Enum, std::size_t N>
std::optional<Enum> fromRaw(const QString& text, const std::array<const char*, N>& names) {
    for (std::size_t i = 0; i < N; ++i)
        if (text == QLatin1String(names[i])) return static_cast<Enum>(i);
    return std::nullopt;
}

// Each table must list the names in the order of its enumerators, without gaps. Reordering one
// would change the meaning of stored files, and an enumerator without an entry would make rawValue
// read past the end.
constexpr std::array<const char*, 5> kindNames{"local", "website", "youtube", "image", "text"};
constexpr std::array<const char*, 3> scaleModeNames{"fit", "fill", "percent"};
constexpr std::array<const char*, 2> orderNames{"ordered", "random"};
constexpr std::array<const char*, 4> transitionNames{"show", "crossfade", "slide", "zoom"};

// An absent key gives the fallback, but a name that is present and unknown is an error, so a
// misspelt value is not silently replaced.
template <typename Enum, std::size_t N>
Enum readEnum(const JsonReader& reader, const QString& key, const std::array<const char*, N>& names, Enum fallback) {
    const auto text = reader.optionalString(key);
    if (!text) return fallback;
    const auto value = fromRaw<Enum>(*text, names);
    // The next line dereferences the value, so it relies on fail throwing and not returning.
    if (!value) reader.fail(key, QStringLiteral("cannot initialize from invalid value %1").arg(*text));
    return *value;
}

// An absent array gives an empty list, and one bad element fails the whole read instead of being
// skipped.
QStringList readStrings(const JsonReader& reader, const QString& key) {
    QStringList result;
    const auto array = reader.optionalArray(key);
    if (!array) return result;
    for (int i = 0; i < array->size(); ++i)
        result.append(JsonReader::toString(array->at(i), QStringLiteral("%1[%2]").arg(reader.pathOf(key)).arg(i)));
    return result;
}

ThemePerson readPerson(const JsonReader& reader, const QString& key) {
    const auto object = reader.optionalObject(key);
    if (!object) return {};
    // The values are matched by position, so they must follow the order of ThemePerson's fields.
    // An absent field becomes an empty text, just as an absent person has all three empty.
    return {object->optionalString(QStringLiteral("name")).value_or(QString()),
            object->optionalString(QStringLiteral("email")).value_or(QString()),
            object->optionalString(QStringLiteral("url")).value_or(QString())};
}

QJsonObject encodePerson(const ThemePerson& person) {
    return {{QStringLiteral("name"), person.name}, {QStringLiteral("email"), person.email}, {QStringLiteral("url"), person.url}};
}

}  // namespace

// The number is used as an index without a check, so the value must be one of the named
// enumerators.
QString rawValue(ThemeKind kind) { return QLatin1String(kindNames[static_cast<std::size_t>(kind)]); }
QString rawValue(ThemeScaleMode mode) { return QLatin1String(scaleModeNames[static_cast<std::size_t>(mode)]); }
QString rawValue(ThemeItemOrder order) { return QLatin1String(orderNames[static_cast<std::size_t>(order)]); }
QString rawValue(ThemeImageTransition transition) {
    return QLatin1String(transitionNames[static_cast<std::size_t>(transition)]);
}
// Unlike readEnum, this and its siblings below give none for an unknown name and leave the
// reaction to the caller.
std::optional<ThemeKind> themeKindFromRawValue(const QString& text) { return fromRaw<ThemeKind>(text, kindNames); }
std::optional<ThemeScaleMode> themeScaleModeFromRawValue(const QString& text) {
    return fromRaw<ThemeScaleMode>(text, scaleModeNames);
}
std::optional<ThemeItemOrder> themeItemOrderFromRawValue(const QString& text) {
    return fromRaw<ThemeItemOrder>(text, orderNames);
}
std::optional<ThemeImageTransition> themeImageTransitionFromRawValue(const QString& text) {
    return fromRaw<ThemeImageTransition>(text, transitionNames);
}

// Fills a fresh ThemeInfo and returns it only when every key was read, so a failure midway leaves
// no half-read metadata behind.
ThemeInfo ThemeInfo::decode(const JsonReader& r) {
    ThemeInfo info;
    info.author = readPerson(r, QStringLiteral("author"));
    info.comments = r.optionalString(QStringLiteral("comments")).value_or(QString());
    info.created = r.optionalString(QStringLiteral("created")).value_or(QString());
    info.credits = readPerson(r, QStringLiteral("credits"));
    // Read as the nearest interval the page can keep to: past the timer's range it would flip
    // between its items as fast as it can.
    const double cycle = r.optionalNumber(QStringLiteral("cycleInterval")).value_or(0);
    // Zero and negative intervals both become 0: -5 gives 0, 30 stays 30 if it is below the
    // maximum, and anything above gives the maximum.
    info.cycleInterval = cycle > 0 ? std::min(cycle, maximumCycleInterval) : 0;
    info.editable = r.optionalBoolean(QStringLiteral("editable")).value_or(false);
    info.fontName = r.optionalString(QStringLiteral("fontName")).value_or(QString());
    // The text is taken as it is, without a check that it is a colour; ThemeDraft::foregroundColor
    // does that parsing for a draft.
    info.foregroundColor = r.optionalString(QStringLiteral("foregroundColor")).value_or(QStringLiteral("#FFFFFF"));
    info.identifier = r.optionalString(QStringLiteral("identifier")).value_or(QString());
    info.imageNames = readStrings(r, QStringLiteral("imageNames"));
    info.imageTransition = readEnum(r, QStringLiteral("imageTransition"), transitionNames, ThemeImageTransition::crossfade);
    // Kept as text, unlike the order and the transition, so metadata with an unknown kind still
    // decodes and encode writes that kind back unchanged.
    info.kind = r.optionalString(QStringLiteral("kind")).value_or(QString());
    info.modified = r.optionalString(QStringLiteral("modified")).value_or(QString());
    info.name = r.optionalString(QStringLiteral("name")).value_or(QString());
    info.order = readEnum(r, QStringLiteral("order"), orderNames, ThemeItemOrder::ordered);
    info.rootDocument = r.optionalString(QStringLiteral("rootDocument")).value_or(QString());
    // The scale may be absent as a whole, which leaves ThemeInfo's own default. Once present, its
    // mode and value are read with the calls that are not optional, and an unknown mode fails.
    if (const auto scale = r.optionalObject(QStringLiteral("scale"))) {
        const QString mode = scale->string(QStringLiteral("mode"));
        const auto parsed = themeScaleModeFromRawValue(mode);
        if (!parsed) scale->fail(QStringLiteral("mode"), QStringLiteral("cannot initialize from invalid value %1").arg(mode));
        info.scale = {*parsed, scale->number(QStringLiteral("value"))};
    }
    // The same default as a new ThemeDraft has, so metadata without this key and a fresh draft
    // agree.
    info.textVerticalOffset = r.optionalNumber(QStringLiteral("textVerticalOffset")).value_or(-18);
    info.texts = readStrings(r, QStringLiteral("texts"));
    info.type = r.optionalString(QStringLiteral("type")).value_or(QStringLiteral("html5"));
    info.url = r.optionalString(QStringLiteral("url")).value_or(QString());
    info.version = r.optionalInteger(QStringLiteral("version")).value_or(0);
    return info;
}

// The temporary reader lives until the inner decode returns, and the result holds its own values.
// Failures pass through as exceptions, which ThemeFiles::readInfo turns into an error.
ThemeInfo ThemeInfo::decode(const QByteArray& json) { return decode(JsonReader(AbstractJSON::parseObject(json))); }

// Writes every key, even those that were absent and took a default when read. Keys that decode
// does not know are lost when a file is read and written again. QJsonObject sorts its keys, so the
// order here does not affect the output.
QJsonObject ThemeInfo::encode() const {
    return {
        {QStringLiteral("author"), encodePerson(author)},
        {QStringLiteral("comments"), comments},
        {QStringLiteral("created"), created},
        {QStringLiteral("credits"), encodePerson(credits)},
        {QStringLiteral("cycleInterval"), cycleInterval},
        {QStringLiteral("editable"), editable},
        {QStringLiteral("fontName"), fontName},
        {QStringLiteral("foregroundColor"), foregroundColor},
        {QStringLiteral("identifier"), identifier},
        {QStringLiteral("imageNames"), QJsonArray::fromStringList(imageNames)},
        {QStringLiteral("imageTransition"), rawValue(imageTransition)},
        {QStringLiteral("kind"), kind},
        {QStringLiteral("modified"), modified},
        {QStringLiteral("name"), name},
        {QStringLiteral("order"), rawValue(order)},
        {QStringLiteral("rootDocument"), rootDocument},
        {QStringLiteral("scale"), QJsonObject{{QStringLiteral("mode"), rawValue(scale.mode)},
                                              {QStringLiteral("value"), scale.value}}},
        {QStringLiteral("textVerticalOffset"), textVerticalOffset},
        {QStringLiteral("texts"), QJsonArray::fromStringList(texts)},
        {QStringLiteral("type"), type},
        {QStringLiteral("url"), url},
        {QStringLiteral("version"), version},
    };
}

QString ThemeInfo::timestampString(Date date) {
    // The change to UTC must come before the time is cut off, as it can move the day: 23:30 on 1
    // March at UTC-5 is 04:30 on 2 March and gives the second.
    return date.toQDateTime().toTimeZone(QTimeZone::utc()).date().toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace lumivex
