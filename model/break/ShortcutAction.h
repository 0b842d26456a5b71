#pragma once

#include "model/break/Action.h"

namespace lumivex {

// Runs one of the user's shortcuts (automation workflows) with an optional text input.
class Break::ShortcutAction : public Break::Action {
public:
    static constexpr Kind classKind = Kind::shortcut;
    static QString classIconName() { return QStringLiteral("square.stack.3d.up"); }
    static QString classDisplayName() { return QStringLiteral("Run Shortcut"); }

    ShortcutAction(QString identifier, std::shared_ptr<Interval> offsetInterval, Stage stage)
        : Action(std::move(identifier), std::move(offsetInterval), stage) {}
    explicit ShortcutAction(const JsonReader& reader);

    Kind kind() const override { return classKind; }
    QString kindIconName() const override { return classIconName(); }
    QString kindDisplayName() const override { return classDisplayName(); }
    void encode(QJsonObject& object) const override;
    // Only a chosen shortcut can be tried.
    bool canTry() const override { return systemAllowsTrying() && !shortcutIdentifier.isEmpty(); }

    QString shortcutIdentifier;
    QString shortcutName;
    // Text handed to the shortcut.
    QString input;
};

}  // namespace lumivex
