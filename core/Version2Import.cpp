/*
 * Reads typed values out of JSON dictionaries into variables the caller owns, changing a target
 * only after the entry has passed its checks, except that two readers of optional values can also
 * clear theirs. Nested entries go through dictionaryEntry first, and whole numbers through
 * exactInteger. A shortcut takes the longest path: its text is decoded from base64, the bytes are
 * parsed as a property list, and the archive's references are followed down to two integers. The
 * functions share no state, so their order does not matter.
 */
#include "core/Version2Import.h"

#include <QJsonArray>
#include <QJsonValue>

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace lumivex {

namespace {

// The shortcut recorder of version 2 archived each shortcut as an object of this class, with these keys.
constexpr const char* shortcutClassName = "MASShortcut";
constexpr const char* keyCodeKey = "KeyCode";
constexpr const char* modifierFlagsKey = "ModifierFlags";

// A number that converts exactly to a 64-bit integer (3.0 does, 3.5 and true do not).
std::optional<qint64> exactInteger(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    // toInteger answers its default for a number that is not integral or does not fit.
    const qint64 first = value.toInteger(0);
    // Two different defaults tell a failed conversion from a real 0 or 1: 3.5 answers 0 and then
    // 1, so the results differ, while a stored 1 answers 1 both times.
    if (first != value.toInteger(1)) return std::nullopt;
    return first;
}

// A missing key gives an undefined value, which is not an object, so absent and wrongly typed
// entries both end as nullopt. An empty object does pass, and the callers then stop at its missing
// fields.
std::optional<QJsonObject> dictionaryEntry(const QString& key, const QJsonObject& dictionary) {
    const QJsonValue value = dictionary.value(key);
    if (!value.isObject()) return std::nullopt;
    return value.toObject();
}

// The padding sign '=' is left out because the decoder counts it separately. The URL-safe
// characters '-' and '_' are not in this alphabet either, so they are dropped and not translated.
bool isBase64Character(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' ||
           c == u'/';
}

// Owns one parsed property list.
struct PlistHolder {
    // Freeing this root frees the whole tree. Nodes taken from it are borrowed: they are valid
    // only while the holder lives and must not be freed on their own. The holder must not be
    // copied, or both copies would free the same tree.
    plist_t node = nullptr;
    ~PlistHolder() {
        if (node) plist_free(node);
    }
};

// Read through the pointer and its length: the copying getter asserts that the two agree and so
// aborts the whole program on a string holding a NUL. Such a string is refused instead; no archive
// the shortcut recorder wrote has one.
std::optional<QString> plistString(plist_t node) {
    // The null test lets callers pass in the result of plist_dict_get_item directly, which is null
    // for a missing key.
    if (!node || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    if (!text || length > static_cast<uint64_t>(std::numeric_limits<qsizetype>::max())) return std::nullopt;
    // strlen stops at the first NUL: four stored bytes with a NUL in third place give 2 against a
    // length of 4.
    if (std::strlen(text) != length) return std::nullopt;
    return QString::fromUtf8(text, static_cast<qsizetype>(length));
}

// A keyed archive keeps its objects in one flat array and links them by index. This follows one
// such link and returns a borrowed node of the array. The caller must already have checked that
// objects is an array.
std::optional<plist_t> plistObjectAt(plist_t objects, plist_t reference) {
    if (!reference) return std::nullopt;
    uint64_t index = 0;
    if (plist_get_node_type(reference) == PLIST_UID) {
        plist_get_uid_val(reference, &index);
    } else if (plist_get_node_type(reference) == PLIST_DICT && plist_dict_get_size(reference) == 1) {
        // XML archives write a reference as a dictionary {"CF$UID": n}.
        plist_t uid = plist_dict_get_item(reference, "CF$UID");
        // Both the single entry and its integer type are required, so an ordinary dictionary is
        // not taken for a reference.
        if (!uid || plist_get_node_type(uid) != PLIST_UINT) return std::nullopt;
        plist_get_uint_val(uid, &index);
    } else {
        return std::nullopt;
    }
    // The index is compared while it still has 64 bits. The array size is a 32-bit number, so an
    // index that passes also fits the cast below; cast first, 4294967296 would wrap to 0 and pick
    // the first object.
    if (index >= plist_array_get_size(objects)) return std::nullopt;
    plist_t object = plist_array_get_item(objects, static_cast<uint32_t>(index));
    if (!object) return std::nullopt;
    return object;
}

// A keyed-archive integer as a signed 64-bit value. The parser keeps only 64 bits and marks integers
// that were stored wider than that as unsigned; an unsigned value above the signed range is refused.
std::optional<qint64> plistInteger(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_UINT) return std::nullopt;
    uint64_t bits = 0;
    plist_get_uint_val(node, &bits);
    // A negative number arrives as its two's complement bits: -1 reads as 18446744073709551615.
    // Above the signed maximum the bits alone cannot tell a negative value from a large unsigned
    // one, so the sign is looked up another way.
    if (bits > static_cast<uint64_t>(std::numeric_limits<qint64>::max())) {
        // Written back as XML, a signed value shows its minus sign and a wide unsigned one does not.
        plist_t copy = plist_copy(node);
        char* xml = nullptr;
        uint32_t length = 0;
        plist_to_xml(copy, &xml, &length);
        // The opening tag is part of the search because the XML header has minus signs of its own.
        // When the export gives no text, the value counts as not negative and is refused.
        const bool negative = xml && QByteArray(xml, static_cast<qsizetype>(length)).contains("<integer>-");
        // The library allocated this text, so it goes back through the library's own function. The
        // copy is a separate tree that no PlistHolder owns, so it is freed here before either way
        // out.
        if (xml) plist_to_xml_free(xml);
        plist_free(copy);
        if (!negative) return std::nullopt;
    }
    return static_cast<qint64>(bits);
}

}  // namespace

// Filters first, then decodes what is left: "TQ =" followed by a line break and "=" is kept as
// "TQ==" and gives one byte. Text without a single base64 character gives an empty array, not
// nullopt.
std::optional<QByteArray> Version2Import::decodeBase64IgnoringUnknown(const QString& text) {
    QByteArray kept;
    kept.reserve(text.size());
    int padding = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'=') {
            ++padding;
            kept.append('=');
        } else if (isBase64Character(u)) {
            if (padding > 0) return std::nullopt;  // data after the padding
            kept.append(static_cast<char>(u));
        }
    }
    // Missing padding is not filled in: "TWF" leaves three characters and is refused, while "TWF="
    // is accepted.
    if (padding > 2 || kept.size() % 4 != 0) return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(kept, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
}

std::optional<ShortcutInfo> Version2Import::unarchiveShortcut(const QByteArray& archive) {
    // The parser takes a 32-bit length, so a larger archive is refused before the cast below could
    // cut its size short.
    if (archive.isEmpty() || archive.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    PlistHolder root;
    // The parse status is not read: a failed parse shows as a root that is still null, which the
    // next check catches.
    plist_from_memory(archive.constData(), static_cast<uint32_t>(archive.size()), &root.node);
    if (!root.node || plist_get_node_type(root.node) != PLIST_DICT) return std::nullopt;
    // An empty optional never equals a string, so a missing or non-text entry is refused by the
    // same comparison.
    if (plistString(plist_dict_get_item(root.node, "$archiver")) != QStringLiteral("NSKeyedArchiver"))
        return std::nullopt;
    plist_t objects = plist_dict_get_item(root.node, "$objects");
    plist_t top = plist_dict_get_item(root.node, "$top");
    if (!objects || plist_get_node_type(objects) != PLIST_ARRAY || !top || plist_get_node_type(top) != PLIST_DICT)
        return std::nullopt;
    const auto object = plistObjectAt(objects, plist_dict_get_item(top, "root"));
    if (!object || plist_get_node_type(*object) != PLIST_DICT) return std::nullopt;
    // Only the shortcut class is allowed.
    const auto classInfo = plistObjectAt(objects, plist_dict_get_item(*object, "$class"));
    if (!classInfo || plist_get_node_type(*classInfo) != PLIST_DICT) return std::nullopt;
    if (plistString(plist_dict_get_item(*classInfo, "$classname")) != QLatin1String(shortcutClassName))
        return std::nullopt;
    // Both numbers are required. The result is built from plain integers, so nothing borrowed from
    // the tree outlives root.
    const auto keyCode = plistInteger(plist_dict_get_item(*object, keyCodeKey));
    const auto modifierFlags = plistInteger(plist_dict_get_item(*object, modifierFlagsKey));
    if (!keyCode || !modifierFlags) return std::nullopt;
    return ShortcutInfo(*keyCode, *modifierFlags);
}

void Version2Import::readDate(Date& target, const QString& key, const QJsonObject& dictionary) {
    const auto entry = dictionaryEntry(key, dictionary);
    if (!entry) return;
    const QJsonValue text = entry->value(QStringLiteral("string"));
    if (!text.isString()) return;
    if (const auto date = Date::fromISOString(text.toString())) target = *date;
}

void Version2Import::readString(QString& target, const QString& key, const QJsonObject& dictionary) {
    const QJsonValue value = dictionary.value(key);
    if (value.isString()) target = value.toString();
}

void Version2Import::readBool(bool& target, const QString& key, const QJsonObject& dictionary) {
    const QJsonValue value = dictionary.value(key);
    if (value.isBool()) {
        target = value.toBool();
        return;
    }
    const auto number = exactInteger(value);
    // A number such as 2 or 0.5 keeps the old value and is not read as true.
    if (number && (*number == 0 || *number == 1)) target = *number == 1;
}

void Version2Import::readInt(qint64& target, const QString& key, const QJsonObject& dictionary) {
    if (const auto number = exactInteger(dictionary.value(key))) target = *number;
}

void Version2Import::readShortcut(std::shared_ptr<ShortcutInfo>& target, const QString& key,
                                  const QJsonObject& dictionary) {
    const auto entry = dictionaryEntry(key, dictionary);
    if (!entry) return;
    const QJsonValue text = entry->value(QStringLiteral("string"));
    if (!text.isString()) return;
    // An empty text decodes to no bytes, which unarchiveShortcut then refuses, so the old shortcut
    // stays.
    const auto bytes = decodeBase64IgnoringUnknown(text.toString());
    if (!bytes) return;
    if (const auto shortcut = unarchiveShortcut(*bytes)) target = std::make_shared<ShortcutInfo>(*shortcut);
}

void Version2Import::readColor(ColorComponents& target, const QString& key, const QJsonObject& dictionary) {
    const auto entry = dictionaryEntry(key, dictionary);
    if (!entry) return;
    const QJsonValue red = entry->value(QStringLiteral("red"));
    const QJsonValue green = entry->value(QStringLiteral("green"));
    const QJsonValue blue = entry->value(QStringLiteral("blue"));
    const QJsonValue alpha = entry->value(QStringLiteral("alpha"));
    // A missing component is undefined and so not a number. All four are checked before the target
    // changes, so a colour never mixes old and new components.
    if (!red.isDouble() || !green.isDouble() || !blue.isDouble() || !alpha.isDouble()) return;
    // Components are fractions of full: one far outside (1e308) would give a saturation of no
    // finite value, which no document can store.
    const auto fraction = [](const QJsonValue& value) { return std::clamp(value.toDouble(), 0.0, 1.0); };
    target = ColorComponents::fromRGB(fraction(red), fraction(green), fraction(blue), fraction(alpha));
}

void Version2Import::readInterval(std::shared_ptr<Interval>& target, const QString& key,
                                  const QJsonObject& dictionary) {
    const auto entry = dictionaryEntry(key, dictionary);
    if (!entry) return;
    const auto amount = exactInteger(entry->value(QStringLiteral("secondAmount")));
    const auto units = exactInteger(entry->value(QStringLiteral("units")));
    // The unit is an index into Interval::allUnits(), so its range is checked before the cast,
    // where -1 would become a huge index. The amount has no range check here, and negative ones
    // pass.
    if (!amount || !units || *units < 0 || *units >= Interval::unitsCount) return;
    target = std::make_shared<Interval>(*amount, Interval::allUnits()[static_cast<std::size_t>(*units)]);
}

void Version2Import::readTime(Time& target, const QString& key, const QJsonObject& dictionary) {
    const auto entry = dictionaryEntry(key, dictionary);
    if (!entry) return;
    const auto hour = exactInteger(entry->value(QStringLiteral("hour")));
    const auto minute = exactInteger(entry->value(QStringLiteral("minute")));
    const auto second = exactInteger(entry->value(QStringLiteral("second")));
    if (!hour || !minute || !second) return;
    // The three numbers are passed on without a range check here, so an hour of 25 reaches Time as
    // it is.
    target = Time(*hour, *minute, *second);
}

void Version2Import::readOptionalString(std::optional<QString>& target, const QString& key,
                                        const QJsonObject& dictionary) {
    // Asking for the key separates a missing entry from a JSON null: null is present but not a
    // string, so it keeps the target.
    if (!dictionary.contains(key)) {
        target.reset();
        return;
    }
    const QJsonValue value = dictionary.value(key);
    if (value.isString()) target = value.toString();
}

void Version2Import::readBase64Data(std::optional<QByteArray>& target, const QString& key,
                                    const QJsonObject& dictionary) {
    // Clearing comes first, so a missing key, a wrong type or bad base64 leaves no value. An empty
    // text still ends as a present array of no bytes.
    target.reset();
    const QJsonValue value = dictionary.value(key);
    if (value.isString()) target = decodeBase64IgnoringUnknown(value.toString());
}

void Version2Import::readCGFloat(double& target, const QString& key, const QJsonObject& dictionary) {
    const QJsonValue value = dictionary.value(key);
    if (value.isDouble()) target = value.toDouble();
}

void Version2Import::readStringArray(QStringList& target, const QString& key, const QJsonObject& dictionary) {
    const QJsonValue value = dictionary.value(key);
    if (!value.isArray()) return;
    // The texts are collected apart from the target, so a list such as ["a", 1] changes nothing.
    // An empty array does replace the target, with an empty list.
    QStringList texts;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString()) return;
        texts.append(element.toString());
    }
    target = texts;
}

}  // namespace lumivex
