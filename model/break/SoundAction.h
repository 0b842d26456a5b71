#pragma once

#include "model/break/Action.h"

#include <QByteArray>
#include <QUrl>

#include <array>
#include <functional>
#include <optional>

namespace lumivex {

// Plays a sound file (or the beep).
//
// Where the file is comes from its source: each source names a folder, and `filename` is a file in
// it; a music file is found through its bookmark instead. On this system a bookmark is the file's
// path as UTF-8 text, relative to the application-group folder when the file lies inside it.
class Break::SoundAction : public Break::Action {
public:
    static constexpr Kind classKind = Kind::sound;
    static QString classIconName() { return QStringLiteral("speaker.wave.3"); }
    static QString classDisplayName() { return QStringLiteral("Play Sound"); }

    enum class Source {
        none, beep, musicFile, chooseFile, revealSounds, appBundle, groupContainer,
        systemLibrary, rootLibrary, userLibrary
    };
    static constexpr std::array<const char*, 10> sourceNames{
        "none", "beep", "musicFile", "chooseFile", "revealSounds", "appBundle", "groupContainer",
        "systemLibrary", "rootLibrary", "userLibrary"};
    static constexpr std::array<const char*, 10> sourceDescriptions{
        "none", "beep", "music file", "choose file", "reveal sounds", "app bundle", "Lumivex Sounds",
        "System Sounds", "Mac Sounds", "User Account Sounds"};
    // The numbers by which older files and the bridge name the sources.
    static constexpr std::array<qint64, 10> sourceCodes{0, 1, 2, 3, 4, 10, 20, 30, 40, 50};
    // Stands for the program's own resource folder in stored and shown folders.
    static inline const QString appMarker = QStringLiteral("<APP>");

    static QString rawValue(Source source);
    static QString sourceDescription(Source source);
    static qint64 sourceCode(Source source);
    static std::optional<Source> sourceFromCode(qint64 code);
    // The value itself when it is a source code (0, 1, 2, 3, 4, 10, 20, 30, 40, 50), otherwise nullopt.
    static std::optional<qint64> version2Source(qint64 value);
    // The source's folder as it is stored and shown ("<APP>" for the program's own sounds); empty
    // for the sources without a folder, and for the group's "Sounds" folder while the group folder
    // is unknown.
    static QString folderPath(Source source);

    // The file a sound path names inside the folder: a relative path with no empty, "." or ".."
    // part and no leading "/", which (when the file exists) still lies inside the folder with its
    // links resolved. None otherwise.
    static std::optional<QString> pathInFolder(const QString& folder, const QString& relativePath);

    // The desktop's sound folders, in the order a sound name is looked up in them.
    static const std::array<Source, 3>& systemSoundSources();
    // The file a notification's sound names: the path inside the first of those folders that holds it.
    static std::optional<QString> systemSoundPath(const QString& relativePath);

    // The folder that "<APP>" stands for. Defaults to the installation's shared data
    // (Installation::sharedDataPath).
    static QString resourceFolder();
    // Replaces where resourceFolder() comes from (tests); an empty function restores the default.
    static void setResourceFolderProvider(std::function<QString()> provider);
    // The application-group folder, none when it cannot be determined. Defaults to the folder of the
    // group named in the program's Info dictionary.
    static std::optional<QString> groupFolder();
    static void setGroupFolderProvider(std::function<std::optional<QString>()> provider);

    SoundAction(QString identifier, std::shared_ptr<Interval> offsetInterval, Stage stage)
        : Action(std::move(identifier), std::move(offsetInterval), stage) {}
    explicit SoundAction(const JsonReader& reader);

    Kind kind() const override { return classKind; }
    QString kindIconName() const override { return classIconName(); }
    QString kindDisplayName() const override { return classDisplayName(); }
    void encode(QJsonObject& object) const override;
    QString description() const override;
    void importVersion2(const QJsonObject& entry) override;
    bool keepInBounds() override;

    // The sound file: resolved from the bookmark for a music file, else the source's folder with
    // "<APP>" expanded and `filename` in it. None for none and beep, without a file name, and when
    // the file name is refused (see urlError).
    std::optional<QUrl> url() const;
    // Why url() gives no file although one is set: the name is no path inside its folder, the
    // source has no folder here, or the bookmark cannot be resolved. Empty otherwise.
    QString urlError() const;
    // No URL clears `filename` only. A URL stores its file name; for a music file also its name and
    // a new bookmark (the old one stays when none can be made).
    void setUrl(const std::optional<QUrl>& url);

    Source source = Source::beep;
    std::optional<QString> filename;
    std::optional<QString> musicName;
    std::optional<QByteArray> musicBookmark;
    // Playback volume, 1.0 is full.
    double volume = 1.0;
    bool loops = false;

private:
    std::optional<QUrl> resolve(QString* error, bool reportBookmarkErrors) const;
};

}  // namespace lumivex
