/*
 * Keeps one screen's theme, effect and background for a break, moves them to and from JSON, and
 * picks the theme to show for a given run count. Reading and importing go through the setters,
 * with the fields' initial values as fallbacks. updateThemeNames keeps the theme list and the
 * single theme name in step, while the reader and setThemeNames store a list as given.
 * themeName(forCount) therefore sorts the list again before it chooses by usage. Encoding writes
 * the same keys the reader looks up, so both must change together.
 */
#include "model/break/Display.h"

#include "core/ArrayHelpers.h"
#include "core/Version2Import.h"
#include "model/break/DescriptionText.h"
#include "model/break/EnumText.h"

#include <QJsonArray>
#include <QRandomGenerator>

#include <algorithm>

namespace lumivex {
namespace {

// Sorted the way the file browser lists names; equal names under that order keep a fixed order.
QStringList finderOrder(QStringList names) {
    std::sort(names.begin(), names.end());
    return zarvo_sortedArrayUsingFinderOrder(names);
}

}  // namespace

QString Break::Display::rawValue(Usage usage) { return EnumText::raw(usage, usageNames); }
QString Break::Display::rawValue(Effect effect) { return displayEffectRawValue(effect); }

Break::Display::Display(QString themeName) : themeName_(std::move(themeName)) {}

Break::Display::Display(const JsonReader& reader) {
    // Field by field from a new entry's values, so a theme list keeps its screen and colour.
    setScreenID(reader.integerOr(QStringLiteral("screenID"), screenID_));
    setScreenName(reader.optionalStringOr(QStringLiteral("screenName"), std::nullopt));
    setScreenUUID(reader.optionalStringOr(QStringLiteral("screenUUID"), std::nullopt));
    setThemeName(reader.stringOr(QStringLiteral("themeName"), themeName_));
    const QString namesKey = QStringLiteral("themeNames");
    if (reader.contains(namesKey)) {
        const QJsonValue value = reader.object().value(namesKey);
        QStringList names;
        // Names that are no text are left out; the others are the list.
        for (const QJsonValue& name : value.toArray()) {
            if (name.isString()) names.append(name.toString());
            else reader.noteReadAsDefault(namesKey);
        }
        // toArray() gives an empty array for any other type, so the loop above adds nothing and
        // the list becomes empty.
        if (!value.isArray()) reader.noteReadAsDefault(namesKey);
        setThemeNames(std::move(names));
    }
    setRotationStartCount(reader.integerOr(QStringLiteral("rotationStartCount"), rotationStartCount_));
    const QString effectKey = QStringLiteral("effect");
    if (const auto text = reader.choiceText(effectKey)) {
        if (const auto effect = displayEffectFromRawValue(*text))
            setEffect(*effect);
        else
            reader.noteReadAsDefault(effectKey);
    }
    setBackground(ColorComponents::readOr(reader, QStringLiteral("background"), background_));
    setUsage(EnumText::readOr(reader, QStringLiteral("usage"), usageNames, usage_));
}

void Break::Display::encode(QJsonObject& object) const {
    object.insert(QStringLiteral("screenID"), screenID_);
    // An unset name or identifier is left out rather than written as an empty string, so it reads
    // back as unset.
    if (screenName_) object.insert(QStringLiteral("screenName"), *screenName_);
    if (screenUUID_) object.insert(QStringLiteral("screenUUID"), *screenUUID_);
    object.insert(QStringLiteral("themeName"), themeName_);
    object.insert(QStringLiteral("themeNames"), QJsonArray::fromStringList(themeNames_));
    object.insert(QStringLiteral("rotationStartCount"), rotationStartCount_);
    object.insert(QStringLiteral("effect"), rawValue(effect_));
    QJsonObject background;
    background_.encode(background);
    object.insert(QStringLiteral("background"), background);
    object.insert(QStringLiteral("usage"), rawValue(usage_));
}

QString Break::Display::description() const {
    // One arg() call with all five texts fills the markers in a single pass, so a theme name that
    // contains "%3" is shown as it is.
    return QStringLiteral("Display %1: %2 %3 %4 %5")
        .arg(QString::number(screenID_), descriptionText(themeName_), rawValue(effect_), background_.description(),
             rawValue(usage_));
}

QStringList Break::Display::allThemeNames() const {
    return themeNames_.isEmpty() ? QStringList{themeName_} : themeNames_;
}

void Break::Display::updateThemeNames(const QStringList& names) {
    QStringList unique = names;
    unique.removeDuplicates();
    QStringList sorted = finderOrder(unique);
    // first() below needs an entry; with no names both the list and the theme name become
    // "[NONE]", and themeIsNone() is then true.
    if (sorted.isEmpty()) sorted = QStringList{noneTheme};
    setThemeNames(sorted);
    setThemeName(sorted.first());
}

const QSet<QString>& Break::Display::defaultThemeNames() {
    static const QSet<QString> names{defaultTheme,
                                     noneTheme,
                                     blankTheme,
                                     QStringLiteral("Zarvo Blog"),
                                     QStringLiteral("Zarvo Wellbeing"),
                                     QStringLiteral("Zarvo Workspace")};
    return names;
}

bool Break::Display::themeIsNone() const { return themeName_.isEmpty() || themeName_ == noneTheme; }

QString Break::Display::themeName(qint64 forCount) const {
    // Duplicates in a list stored by setThemeNames stay in, so in a rotation such a theme takes
    // more than one turn.
    const QStringList names = finderOrder(allThemeNames());
    if (names.isEmpty()) return noneTheme;
    switch (usage_) {
    case Usage::single: return themeName_;
    // The subtraction is unsigned so that a large count minus a negative start cannot overflow a
    // signed number.
    case Usage::order: {
        // A count before the rotation's start shows the first theme.
        const quint64 position = forCount > rotationStartCount_
                                     ? static_cast<quint64>(forCount) - static_cast<quint64>(rotationStartCount_)
                                     : 0;
        // With a start of 10 and three names, run 14 is position 4, and 4 % 3 = 1 shows the second
        // name; run 13 is back at the first.
        return names.at(static_cast<qsizetype>(position % static_cast<quint64>(names.size())));
    }
    // Draws anew on each call, so two calls for the same count can give different themes.
    case Usage::random: return names.at(QRandomGenerator::global()->bounded(static_cast<int>(names.size())));
    }
    return themeName_;
}

Break::Display::ScreenInfo Break::Display::screenInfo(const ScreenDescription& screen) {
    ScreenInfo info;
    info.screenID = Screens::displayNumber(screen);
    info.name = Screens::localizedName(screen);
    info.uuid = Screens::displayUUID(screen);
    return info;
}

void Break::Display::setBackground(const ColorComponents& value) {
    background_ = value;
    notifyChanged(QStringLiteral("background"));
}

void Break::Display::importVersion2(Break::DisplayList& displays, const QJsonValue& config) {
    if (!config.isObject()) return;
    const QJsonObject dictionary = config.toObject();
    auto first = std::make_shared<Display>(defaultTheme);
    auto second = std::make_shared<Display>(blankTheme);

    // The import helpers write into a variable, so each value goes through a local that starts as
    // the new entry's default and is then handed to the setter.
    qint64 screenID = first->screenID();
    Version2Import::readInt(screenID, QStringLiteral("screenID"), dictionary);
    first->setScreenID(screenID);
    QString themeName = first->themeName();
    Version2Import::readString(themeName, QStringLiteral("themeName"), dictionary);
    first->setThemeName(themeName);
    ColorComponents background = first->background();
    Version2Import::readColor(background, QStringLiteral("themeBackground"), dictionary);
    first->setBackground(background);

    ColorComponents other = second->background();
    Version2Import::readColor(other, QStringLiteral("otherBackground"), dictionary);
    second->setBackground(other);

    // The old entries are dropped, not merged, and the list changes only once both new ones are
    // filled.
    displays = {first, second};
}

}  // namespace lumivex
