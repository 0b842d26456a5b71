/*
 * Keeps the relative file name of a script and derives from it the JSON field, the log
 * description, the display name, the icon and the full path. Reading a document and importing a
 * version-2 entry take the name in as plain text without judging it. The check happens in
 * scriptPath, so a path used to run the script has to come from there and not be built from
 * scriptFilename directly.
 */
#include "model/break/ScriptAction.h"

#include "core/PathHelpers.h"
#include "core/Version2Import.h"
#include "model/break/DescriptionText.h"

#include <QDir>
#include <QMimeDatabase>

namespace lumivex {

Break::ScriptAction::ScriptAction(const JsonReader& reader) : Action(reader) {
    // The fallback is the field's in-class default, already in place because members are
    // initialised before the constructor body runs.
    scriptFilename = reader.stringOr(QStringLiteral("scriptFilename"), scriptFilename);
}

void Break::ScriptAction::encode(QJsonObject& object) const {
    Action::encode(object);
    object.insert(QStringLiteral("scriptFilename"), scriptFilename);
}

QString Break::ScriptAction::description() const {
    return Action::description() + QStringLiteral(" '%1'").arg(descriptionText(scriptFilename));
}

void Break::ScriptAction::importVersion2(const QJsonObject& entry) {
    Version2Import::readString(scriptFilename, QStringLiteral("scriptFilename"), entry);
}

namespace {

// The extension as path names have it: a leading full stop (".profile") starts none.
QString extensionOf(const QString& path) {
    const QString name = path.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    const QString base = zarvo_lastPathComponentWithoutExtension(path);
    // For "Break Actions/Stretch.sh" the name has 10 characters and the base 7, so the text from
    // position 8 on, "sh", is returned. Equal lengths mean there is no extension.
    return base.size() < name.size() ? name.mid(base.size() + 1) : QString();
}

}  // namespace

ActionIcon Break::ScriptAction::icon() const {
    const QString extension = extensionOf(scriptFilename);
    ActionIcon result;
    if (!extension.isEmpty()) {
        // Matched by extension alone under a made-up file name, so the script need not exist and
        // its content is not read.
        const QMimeType type =
            QMimeDatabase().mimeTypeForFile(QStringLiteral("script.") + extension, QMimeDatabase::MatchExtension);
        if (type.isValid() && !type.isDefault()) {
            result.source = ActionIcon::Source::fileType;
            result.name = type.name();
            result.themeIconName = type.iconName();
            result.accessibilityDescription = displayName();
            result.size = 16;
            return result;
        }
    }
    result.source = ActionIcon::Source::symbol;
    result.name = classIconName();
    result.accessibilityDescription = displayName();
    return result;
}

QString Break::ScriptAction::displayName() const {
    return zarvo_lastPathComponentWithoutExtension(scriptFilename);
}

std::optional<QString> Break::ScriptAction::scriptPath(const QString& scriptsFolder, QString* error) const {
    const auto refuse = [&](const QString& why) -> std::optional<QString> {
        if (error)
            *error = QStringLiteral("Refused to run script \"%1\": %2").arg(scriptFilename, why);
        return std::nullopt;
    };
    if (scriptFilename.isEmpty()) return refuse(QStringLiteral("the script has no file name."));
    if (scriptFilename.contains(QChar(u'\0'))) return refuse(QStringLiteral("the file name holds a NUL character."));
    if (QDir::isAbsolutePath(scriptFilename) || scriptFilename.startsWith(QLatin1Char('~')))
        return refuse(QStringLiteral("the path must be relative to the scripts folder."));
    // Cleaned before the test because a climb can hide in the middle: "a/../../b.sh" becomes
    // "../b.sh" and is refused, while "a/../b.sh" becomes "b.sh" and passes.
    const QString normalised = QDir::cleanPath(scriptFilename);
    if (normalised == QLatin1String(".") || normalised == QLatin1String("..") ||
        normalised.startsWith(QLatin1String("../")))
        return refuse(QStringLiteral("the path leads outside the scripts folder."));
    if (scriptsFolder.isEmpty()) return refuse(QStringLiteral("the scripts folder is unknown."));
    return QDir(scriptsFolder).filePath(normalised);
}

}  // namespace lumivex
