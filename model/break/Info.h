#pragma once

#include "core/ColorComponents.h"
#include "core/JsonReader.h"
#include "model/break/Break.h"
#include "platform/Observation.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

namespace lumivex {

// A break's identity: the identifier other parts of the program refer to it by, the name the user
// sees (and that names its package), comments, and the label colour. Main thread only.
//
// Setters notify only on a real change, except label, which notifies on every assignment.
class Break::Info : public Observable {
public:
    // A new random identifier, the name "Untitled", and a label of a random hue.
    Info();
    // Reads each key on its own and never throws. A key that is missing or null keeps a new info's
    // value (a new identifier, "Untitled", no comments, a random label, labelAsPie true); a value of
    // another type keeps it too and is noted as read as its default (JsonReader::readAsDefault).
    // Each label component that cannot be read keeps the new label's, and each is kept within 0...1.
    explicit Info(const JsonReader& reader);

    // "identifier", "name", "comments", "label" and "labelAsPie"; never the label image.
    void encode(QJsonObject& object) const;
    // "Info: <identifier> <name> <comments> <label> true"
    QString description() const;

    // Reads the old format's top-level "config" keys; keeps whatever is missing or malformed.
    void importVersion2(const QJsonValue& config);

    // A new identifier in the standard upper-case text form of a random UUID.
    static QString newIdentifier();

    const QString& identifier() const { return identifier_; }
    void setIdentifier(QString value) { setAndNotify(identifier_, std::move(value), QStringLiteral("identifier")); }
    const QString& name() const { return name_; }
    void setName(QString value) { setAndNotify(name_, std::move(value), QStringLiteral("name")); }
    const QString& comments() const { return comments_; }
    void setComments(QString value) { setAndNotify(comments_, std::move(value), QStringLiteral("comments")); }
    const ColorComponents& label() const { return label_; }
    void setLabel(const ColorComponents& value);
    // The label drawn as an image by the user interface (a QImage in a QVariant), kept in memory only;
    // null for none.
    const QVariant& labelImage() const { return labelImage_; }
    void setLabelImage(QVariant value) { setAndNotify(labelImage_, std::move(value), QStringLiteral("labelImage")); }
    bool labelAsPie() const { return labelAsPie_; }
    void setLabelAsPie(bool value) { setAndNotify(labelAsPie_, value, QStringLiteral("labelAsPie")); }

private:
    QString identifier_;
    QString name_ = QStringLiteral("Untitled");
    QString comments_;
    ColorComponents label_;
    QVariant labelImage_;
    bool labelAsPie_ = true;
};

}  // namespace lumivex
