#pragma once

#include "core/ColorComponents.h"
#include "core/JsonReader.h"
#include "model/break/Break.h"
#include "model/break/DisplayEffect.h"
#include "platform/Observation.h"
#include "platform/Screens.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace lumivex {

// One entry of a break's display list: the theme (or themes) the break window shows on one screen,
// how they rotate, and the background behind them. Main thread only.
//
// Setters notify only on a real change, except background, which notifies on every assignment.
class Break::Display : public Observable {
public:
    using Effect = DisplayEffect;
    enum class Usage { single, order, random };
    static constexpr std::array<const char*, 3> usageNames{"single", "order", "random"};

    // In a break's older two-entry form: the entry for the active screen, and for the others.
    static constexpr qint64 activeScreen = 0;
    static constexpr qint64 inactiveScreen = -1;
    static inline const QString defaultTheme = QStringLiteral("Icon");
    static inline const QString noneTheme = QStringLiteral("[NONE]");
    static inline const QString blankTheme = QStringLiteral("[BLANK]");
    // The special names and the themes a new library starts with installed: the fallback theme
    // and the three website themes that show the maker's blogs (entries of the shipped catalog).
    static const QSet<QString>& defaultThemeNames();

    using ScreenInfo = Break::ScreenInfo;

    static QString rawValue(Usage usage);
    static QString rawValue(Effect effect);
    static ColorComponents defaultBackground() { return ColorComponents(0.0, 0.5, 1.0, 0.75); }

    Display() = default;
    explicit Display(QString themeName);
    // Reads each key on its own and never throws. A key that is missing or null keeps a new entry's
    // value (screen 0, no screen name or identifier, "Icon", no theme list, fixed, the default
    // background, single); a value of another type, or an effect or usage that names no case,
    // keeps it too and is noted as read as its default (JsonReader::readAsDefault). A number that
    // is not whole is read as the nearest whole one. Theme names that are no text are left out of
    // the list (noted), and a list that is no array is empty (noted). Each background component
    // that cannot be read keeps the default's, and each is kept within 0...1.
    explicit Display(const JsonReader& reader);

    void encode(QJsonObject& object) const;
    // "Display 0: Icon fixed ColorComponents: hue: 0.0, ... single"
    QString description() const;

    // themeNames, or only themeName when that list is empty.
    QStringList allThemeNames() const;
    // Stores the names without duplicates, in the file browser's order ("[NONE]" for none), and the
    // first of them as the theme name.
    void updateThemeNames(const QStringList& names);
    // No dimming and no theme.
    bool themeIsNone() const;
    // The theme to show at a run count of the break, chosen by usage.
    QString themeName(qint64 forCount) const;

    // The number, name and identifier of a connected screen.
    static ScreenInfo screenInfo(const ScreenDescription& screen);

    // Replaces a break's display list with the two entries of a version-2 "config" dictionary
    // (the active screen's theme and background, and the other screens' background). Anything but
    // a dictionary changes nothing.
    static void importVersion2(Break::DisplayList& displays, const QJsonValue& config);

    qint64 screenID() const { return screenID_; }
    void setScreenID(qint64 value) { setAndNotify(screenID_, value, QStringLiteral("screenID")); }
    const std::optional<QString>& screenName() const { return screenName_; }
    void setScreenName(std::optional<QString> value) {
        setAndNotify(screenName_, std::move(value), QStringLiteral("screenName"));
    }
    const std::optional<QString>& screenUUID() const { return screenUUID_; }
    void setScreenUUID(std::optional<QString> value) {
        setAndNotify(screenUUID_, std::move(value), QStringLiteral("screenUUID"));
    }
    const QString& themeName() const { return themeName_; }
    void setThemeName(QString value) { setAndNotify(themeName_, std::move(value), QStringLiteral("themeName")); }
    const QStringList& themeNames() const { return themeNames_; }
    void setThemeNames(QStringList value) {
        setAndNotify(themeNames_, std::move(value), QStringLiteral("themeNames"));
    }
    qint64 rotationStartCount() const { return rotationStartCount_; }
    void setRotationStartCount(qint64 value) {
        setAndNotify(rotationStartCount_, value, QStringLiteral("rotationStartCount"));
    }
    Effect effect() const { return effect_; }
    void setEffect(Effect value) { setAndNotify(effect_, value, QStringLiteral("effect")); }
    const ColorComponents& background() const { return background_; }
    void setBackground(const ColorComponents& value);
    Usage usage() const { return usage_; }
    void setUsage(Usage value) { setAndNotify(usage_, value, QStringLiteral("usage")); }

private:
    qint64 screenID_ = 0;
    std::optional<QString> screenName_;
    std::optional<QString> screenUUID_;
    QString themeName_ = defaultTheme;
    QStringList themeNames_;
    qint64 rotationStartCount_ = 0;
    Effect effect_ = Effect::fixed;
    ColorComponents background_ = defaultBackground();
    Usage usage_ = Usage::single;
};

}  // namespace lumivex
