#pragma once

#include "model/break/Action.h"

#include <optional>

namespace lumivex {

// Runs one of the user's scripts from the scripts folder.
class Break::ScriptAction : public Break::Action {
public:
    static constexpr Kind classKind = Kind::script;
    static QString classIconName() { return QStringLiteral("applescript"); }
    static QString classDisplayName() { return QStringLiteral("Run Script"); }

    ScriptAction(QString identifier, std::shared_ptr<Interval> offsetInterval, Stage stage)
        : Action(std::move(identifier), std::move(offsetInterval), stage) {}
    explicit ScriptAction(const JsonReader& reader);

    Kind kind() const override { return classKind; }
    QString kindIconName() const override { return classIconName(); }
    QString kindDisplayName() const override { return classDisplayName(); }
    void encode(QJsonObject& object) const override;
    QString description() const override;
    void importVersion2(const QJsonObject& entry) override;

    // The desktop's icon for the script's file type when its extension names a known type;
    // otherwise the "applescript" symbol.
    ActionIcon icon() const override;
    // The file name without folder and extension ("Break Actions/Stretch.sh" shows as Stretch).
    QString displayName() const override;

    // The script's file inside `scriptsFolder`. The name comes from documents that can be copied
    // or imported, so only a relative path that stays inside the folder once normalised is
    // accepted; anything else gives nullopt and the reason in `error`.
    std::optional<QString> scriptPath(const QString& scriptsFolder, QString* error = nullptr) const;

    // The path of the script relative to the scripts folder.
    QString scriptFilename = QStringLiteral("Lumivex");
};

}  // namespace lumivex
