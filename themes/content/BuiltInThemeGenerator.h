#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace lumivex {

class RandomSource;
class UserDefaults;

// The page shown for image and text themes, which carry no page of their own: one self-contained
// HTML document that shows the pictures or texts one at a time and reports the item shown, so an
// ordered theme goes on where it left off.
class BuiltInThemeGenerator {
public:
    // `info` is the package's "Info.json" object, `kind` "image" or "text", `themeFolder` the package.
    BuiltInThemeGenerator(QJsonObject info, QString kind, QString themeFolder);

    // The user-defaults key that holds an ordered theme's position.
    QString sequenceKey() const;
    // The page's configuration object; the first item comes from the stored position (ordered) or
    // from `random`.
    QJsonObject configuration(const UserDefaults& defaults, RandomSource& random) const;
    // The whole page; none when the configuration cannot be written as JSON.
    std::optional<QString> html(const UserDefaults& defaults, RandomSource& random) const;

    // The configuration as the script's text: compact JSON in which no "</" can close the script.
    static std::optional<QString> scriptLiteral(const QJsonObject& configuration);
    // A font family as the page names it: the family the web engine finds, without the foundry a
    // font menu may add in brackets ("Nimbus Roman [urw]" is "Nimbus Roman").
    static QString webFontFamily(const QString& name);
    // The index to show first among `count` items: none (-1) without items; an ordered theme its
    // stored position modulo the count (negative stays negative); any other order a random one.
    static qint64 initialIndex(qint64 count, const QString& order, qint64 stored, RandomSource& random);

private:
    QJsonObject info_;
    QString kind_;
    QString themeFolder_;
};

}  // namespace lumivex
