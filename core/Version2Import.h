#pragma once

#include "core/ColorComponents.h"
#include "core/Interval.h"
#include "core/ShortcutInfo.h"
#include "core/Time.h"
#include "platform/Date.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace lumivex {

// Readers of the previous major version's JSON dictionaries. Each overwrites its target only when the
// entry is present and of the expected form, so an importer starts from defaults and keeps them for
// whatever is missing or malformed. They never log and never fail.
struct Version2Import {
    // A dictionary whose "string" is internet date-time text (whole seconds, "Z" or a numeric offset).
    static void readDate(Date& target, const QString& key, const QJsonObject& dictionary);
    static void readString(QString& target, const QString& key, const QJsonObject& dictionary);
    // true/false, or a number that is exactly 0 or 1.
    static void readBool(bool& target, const QString& key, const QJsonObject& dictionary);
    // A number that converts exactly to a 64-bit integer.
    static void readInt(qint64& target, const QString& key, const QJsonObject& dictionary);
    // A dictionary whose "string" is base64 of a keyed archive of one shortcut; replaces the target
    // with a new object (other holders of the old one keep its values).
    static void readShortcut(std::shared_ptr<ShortcutInfo>& target, const QString& key,
                             const QJsonObject& dictionary);
    // A dictionary with the numbers "red", "green", "blue" and "alpha" (calibrated RGB).
    static void readColor(ColorComponents& target, const QString& key, const QJsonObject& dictionary);
    // A dictionary with the integers "secondAmount" and "units" (0-9); replaces the target with a new object.
    static void readInterval(std::shared_ptr<Interval>& target, const QString& key, const QJsonObject& dictionary);
    // A dictionary with the integers "hour", "minute" and "second".
    static void readTime(Time& target, const QString& key, const QJsonObject& dictionary);
    // A text sets it; a missing key clears it; another form keeps it.
    static void readOptionalString(std::optional<QString>& target, const QString& key,
                                   const QJsonObject& dictionary);
    // Base64 text, characters outside the alphabet ignored; every path that gives no bytes clears it.
    static void readBase64Data(std::optional<QByteArray>& target, const QString& key,
                               const QJsonObject& dictionary);
    static void readCGFloat(double& target, const QString& key, const QJsonObject& dictionary);
    // An array whose elements are all texts replaces the target whole.
    static void readStringArray(QStringList& target, const QString& key, const QJsonObject& dictionary);

    // Base64 decoding that skips characters outside the alphabet; nullopt when what is left is not
    // well-formed base64.
    static std::optional<QByteArray> decodeBase64IgnoringUnknown(const QString& text);
    // Key code and modifier flags from a keyed archive of the shortcut recorder's shortcut object.
    static std::optional<ShortcutInfo> unarchiveShortcut(const QByteArray& archive);
};

}  // namespace lumivex
