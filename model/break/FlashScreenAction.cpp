/*
 * Stores a screen flash's colour, length and effect on top of the base action, and builds the JSON
 * text sent with a flash request. The values of that text come from encode(): flashJSON() calls
 * it, checks that the result can be written, then writes the same object out with its keys in a
 * fixed order.
 */
#include "model/break/FlashScreenAction.h"

#include "core/AbstractJSON.h"
#include "core/Version2Import.h"
#include "model/break/FieldBounds.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace lumivex {

Break::FlashScreenAction::FlashScreenAction(const JsonReader& reader) : Action(reader) {
    flash = ColorComponents::readOr(reader, QStringLiteral("flash"), flash);
    milliseconds = reader.integerOr(QStringLiteral("milliseconds"), milliseconds);
    const QString key = QStringLiteral("effect");
    // A text that names no effect leaves the default in place, and the reader is told of the
    // substitution. Without a text the default stays and nothing is noted here.
    if (const auto text = reader.choiceText(key)) {
        if (const auto value = displayEffectFromRawValue(*text))
            effect = *value;
        else
            reader.noteReadAsDefault(key);
    }
}

void Break::FlashScreenAction::encode(QJsonObject& object) const {
    Action::encode(object);
    QJsonObject color;
    flash.encode(color);
    object.insert(QStringLiteral("flash"), color);
    object.insert(QStringLiteral("milliseconds"), milliseconds);
    object.insert(QStringLiteral("effect"), displayEffectRawValue(effect));
}

QString Break::FlashScreenAction::description() const {
    return Action::description() + QStringLiteral(" %1 %2ms").arg(flash.description()).arg(milliseconds);
}

bool Break::FlashScreenAction::keepInBounds() {
    const bool offsetChanged = Action::keepInBounds();
    // The range starts at 1, so a stored 0 becomes 1 and the result is true.
    const qint64 bounded = FieldBounds::flashMilliseconds.clamped(milliseconds);
    const bool changed = bounded != milliseconds;
    milliseconds = bounded;
    return offsetChanged || changed;
}

// Reads only the colour and the length; the effect keeps the value it had.
void Break::FlashScreenAction::importVersion2(const QJsonObject& entry) {
    Version2Import::readColor(flash, QStringLiteral("flash"), entry);
    Version2Import::readInt(milliseconds, QStringLiteral("milliseconds"), entry);
}

namespace {

// One value as compact JSON text (QJsonDocument only writes whole objects and arrays).
QByteArray compactValue(const QJsonValue& value) {
    // The value is wrapped in a one-item array and the brackets are cut off: 300 is written as
    // [300], and mid(1, 3) leaves 300.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// An object with its keys in the given order; QJsonObject would sort them.
QByteArray orderedObject(const QJsonObject& object, const QStringList& keys) {
    QByteArray text = "{";
    for (const QString& key : keys) {
        if (!object.contains(key)) continue;
        // The text starts as a lone brace, so a size above 1 means a pair is already there and a
        // comma is due.
        if (text.size() > 1) text += ',';
        text += compactValue(key) + ':' + compactValue(object.value(key));
    }
    return text + '}';
}

}  // namespace

std::optional<QByteArray> Break::FlashScreenAction::flashJSON() const {
    QJsonObject object;
    encode(object);
    // A colour component that is not a finite number cannot be written as JSON.
    if (!AbstractJSON::encodeObject(object)) return std::nullopt;
    // The keys in the order the action declares them, not sorted: base keys, then the flash's own.
    QByteArray text = "{";
    // A key absent from this list never reaches the text, so a field added to encode() must be
    // added here as well.
    const QStringList keys = {QStringLiteral("kind"),   QStringLiteral("version"),     QStringLiteral("identifier"),
                              QStringLiteral("offsetInterval"), QStringLiteral("stage"), QStringLiteral("buttonTitle"),
                              QStringLiteral("flash"),  QStringLiteral("milliseconds"), QStringLiteral("effect")};
    for (const QString& key : keys) {
        if (text.size() > 1) text += ',';
        text += compactValue(key) + ':';
        // The two nested objects need their own order too; compactValue() would write their keys
        // sorted.
        if (key == QLatin1String("flash")) {
            text += orderedObject(object.value(key).toObject(), {QStringLiteral("hue"), QStringLiteral("saturation"),
                                                                 QStringLiteral("brightness"), QStringLiteral("alpha")});
        } else if (key == QLatin1String("offsetInterval")) {
            text += orderedObject(object.value(key).toObject(), {QStringLiteral("amount"), QStringLiteral("units")});
        } else {
            text += compactValue(object.value(key));
        }
    }
    return text + '}';
}

}  // namespace lumivex
