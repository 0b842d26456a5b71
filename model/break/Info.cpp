/*
 * Builds, reads and writes a break's identity. The reading constructor delegates to the default
 * one, so each field already holds a fresh value that serves as its fallback, and what it reads
 * goes through the setters. The version-2 import writes the members directly instead and sends the
 * notifications itself.
 */
#include "model/break/Info.h"

#include "core/Version2Import.h"
#include "model/break/DescriptionText.h"

#include <QRandomGenerator>
#include <QUuid>

namespace lumivex {

// QUuid writes its hex digits in lower case, hence the conversion.
QString Break::Info::newIdentifier() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

Break::Info::Info()
    : identifier_(newIdentifier()),
      // generateDouble is uniform in [0, 1).
      label_(QRandomGenerator::global()->generateDouble(), 1.0, 0.75, 1.0) {}

Break::Info::Info(const JsonReader& reader) : Info() {
    // Field by field from a new info's values: a break whose identifier cannot be read gets a new
    // one, and keeps its name and comments.
    setIdentifier(reader.stringOr(QStringLiteral("identifier"), identifier_));
    // The fallback is the member's own current value, so a failed read assigns the same text again
    // and the setter sees no change.
    setName(reader.stringOr(QStringLiteral("name"), name_));
    setComments(reader.stringOr(QStringLiteral("comments"), comments_));
    setLabel(ColorComponents::readOr(reader, QStringLiteral("label"), label_));
    setLabelAsPie(reader.booleanOr(QStringLiteral("labelAsPie"), labelAsPie_));
}

void Break::Info::encode(QJsonObject& object) const {
    object.insert(QStringLiteral("identifier"), identifier_);
    object.insert(QStringLiteral("name"), name_);
    object.insert(QStringLiteral("comments"), comments_);
    QJsonObject label;
    label_.encode(label);
    object.insert(QStringLiteral("label"), label);
    object.insert(QStringLiteral("labelAsPie"), labelAsPie_);
}

QString Break::Info::description() const {
    // All five texts go into one arg() call, which replaces the markers in a single pass. With
    // chained calls, a name containing "%3" would be taken for a marker and filled with a later
    // value.
    return QStringLiteral("Info: %1 %2 %3 %4 %5")
        .arg(descriptionText(identifier_), descriptionText(name_), descriptionText(comments_), label_.description(),
             labelAsPie_ ? QStringLiteral("true") : QStringLiteral("false"));
}

void Break::Info::setLabel(const ColorComponents& value) {
    label_ = value;
    notifyChanged(QStringLiteral("label"));
}

void Break::Info::importVersion2(const QJsonValue& config) {
    // Without a dictionary nothing is read and no observer is told.
    if (!config.isObject()) return;
    const QJsonObject dictionary = config.toObject();
    // Each field is reported once, changed or not.
    Version2Import::readString(identifier_, QStringLiteral("identifier"), dictionary);
    // Sent after the member is written, so an observer that asks the getter sees the imported
    // value.
    notifyChanged(QStringLiteral("identifier"));
    Version2Import::readString(name_, QStringLiteral("name"), dictionary);
    notifyChanged(QStringLiteral("name"));
    Version2Import::readString(comments_, QStringLiteral("comments"), dictionary);
    notifyChanged(QStringLiteral("comments"));
    Version2Import::readColor(label_, QStringLiteral("label"), dictionary);
    notifyChanged(QStringLiteral("label"));
    Version2Import::readBool(labelAsPie_, QStringLiteral("labelAsPie"), dictionary);
    notifyChanged(QStringLiteral("labelAsPie"));
}

}  // namespace lumivex
