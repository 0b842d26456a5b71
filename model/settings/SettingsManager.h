#pragma once

#include "model/settings/Settings.h"
#include "platform/BundleInfo.h"
#include "platform/Clock.h"
#include "platform/Observation.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace lumivex {

// The one store of the settings document: finds the group folder, reads
// "Library/Settings.lumivexsettings" at launch, imports the old "Library/Preferences.lvprefs" once
// when there is no settings file yet, and writes the document back atomically only when its bytes
// changed. A settings file it cannot use is never lost: an unreadable one is renamed aside, one of
// a newer format is left alone and never written over, and a file of which a group or a single
// value fell back to defaults is copied aside before it is first overwritten. Main thread only.
class SettingsManager : public Observable {
public:
    // A failure to read or parse a file.
    struct FileError {
        bool missing = false;  // the file does not exist
        QString message;
    };

    // Stops the program with "Missing ZarvoProductGroupIdentifier in Info.plist!" when the Info
    // dictionary names no usable group. Reads nothing.
    explicit SettingsManager(const BundleInfo& info = BundleInfo::main(),
                             std::shared_ptr<Clock> clock = Clock::system());

    // The program's store: the one installed with setShared, else one made on first use from the
    // program's Info dictionary and the system clock.
    static std::shared_ptr<SettingsManager> shared();
    // Installs the program's store before anything asks for it.
    static void setShared(std::shared_ptr<SettingsManager> manager);

    const std::optional<QString>& groupIdentifier() const { return groupIdentifier_; }
    const QUrl& groupContainerURL() const { return groupContainerURL_; }
    const QUrl& jsonURL() const { return jsonURL_; }
    QUrl version2PrefsURL() const;

    const std::shared_ptr<Settings>& settings() const { return settings_; }
    void setSettings(std::shared_ptr<Settings> settings) {
        setAndNotify(settings_, std::move(settings), QStringLiteral("settings"));
    }

    // Reads or imports the settings and writes them when needed. Handles every error itself.
    void load();
    // Writes the document when it has changes; a failed write is dumped and retried next time. A
    // document the user made larger than settings may hold, or larger than the program reads, is
    // not written: logged and reported at the first refusal, and not again until it is saved.
    void save();
    struct RefusedSave {
        qsizetype size = 0;      // the whole document
        qsizetype userSize = 0;  // all but the program's own keys (the break order)
        QString largestKey;      // the group holding most of it ("rules")
    };
    void reportRefusedSaves(std::function<void(const RefusedSave&)> report) { refusedReport_ = std::move(report); }
    // Says what to shorten.
    static QString refusedSaveMessage(const RefusedSave& refused);
    // The last refusal while the document's edits are not on disk; none once it is saved.
    const std::optional<RefusedSave>& refusedSave() const { return refused_; }
    // The import step of load: the old preferences into the current document, then a save. While
    // it runs a hidden marker beside the old file names it; load finds the marker only when a crash
    // stopped the import, and then does not try it again.
    std::optional<FileError> importVersion2Prefs();
    QString importBegunMarkerPath() const;

    // True while a settings file of a newer format is kept: nothing is written over it.
    bool isWriteProtected() const { return writeProtected_; }

private:
    std::optional<FileError> importVersion2PrefsFrom(const QString& path);
    void keepUnreadableFile(const QString& problem);
    bool keepBackupBeforeOverwrite();

    std::optional<QString> groupIdentifier_;
    QUrl groupContainerURL_;
    QUrl jsonURL_;
    std::shared_ptr<Settings> settings_;
    std::shared_ptr<Clock> clock_;
    bool writeProtected_ = false;
    bool backupPending_ = false;
    std::function<void(const RefusedSave&)> refusedReport_;
    std::optional<RefusedSave> refused_;
};

}  // namespace lumivex
