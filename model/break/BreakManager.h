#pragma once

#include "model/break/Break.h"
#include "model/break/FileMenuHook.h"
#include "platform/Observation.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace lumivex {

class SettingsManager;

// The main program's list of breaks and their packages on disk: one folder
// "Items/<package name>.lumivexbreak" per break in the group folder, holding "Config.json" (the break)
// and "State.json" (its run state). Loads every package at launch, imports the previous version's
// "Breaks/*.lvbreak" files once when there is nothing to load, writes a break only when one of its
// two documents changed, and orders the list by the settings' break priorities.
//
// No user data is lost on the way: a package whose break cannot be read (or is of a newer format),
// or that is a symbolic link, is logged and left as it is, and no break is ever saved into its
// folder; a document holding keys this version does not know is kept as a backup before it is
// first overwritten; no two breaks share a folder; a renamed break's old package goes only after the
// new one holds both documents; and a folder another break still uses is never removed. Main thread
// only; no operation reports an error to its caller (single-file errors are dumped to standard output).
class BreakManager : public Observable {
public:
    using Breaks = std::vector<std::shared_ptr<Break>>;
    // Where the order of the breaks is kept: the break identifiers in priority order, read at every
    // sort. When it can be written, the store writes it whenever the list gains or loses a break, and
    // once after a load that found breaks it does not name, so the next launch lists the breaks in the
    // order shown now.
    struct Priorities {
        std::function<QStringList()> read;
        std::function<void(const QStringList&)> write;

        Priorities() = default;
        template <typename Read>
            requires std::is_invocable_r_v<QStringList, Read&>
        Priorities(Read readOrder, std::function<void(const QStringList&)> writeOrder = {})
            : read(std::move(readOrder)), write(std::move(writeOrder)) {}
    };
    // A package left as it is because its break could not be read.
    struct HeldPackage {
        QString packageName;  // the break's name, as its folder is named
        QString path;         // the package folder
        enum class Reason { unreadable, newerFormat, symbolicLink } reason = Reason::unreadable;
    };

    BreakManager(QUrl groupContainerURL, Priorities breakPriorities,
                 std::shared_ptr<FileMenuHook> fileMenu = FileMenuHook::shared());

    // The program's store over the shared settings store's group folder and break priorities; made on
    // first use unless one was installed with setShared.
    static std::shared_ptr<BreakManager> shared();
    static void setShared(std::shared_ptr<BreakManager> manager);
    // The break priorities of a settings store's current document; a written order is saved at once.
    static Priorities prioritiesOf(std::shared_ptr<SettingsManager> settingsManager);

    const QUrl& itemsFolderURL() const { return itemsFolderURL_; }
    QUrl version2FolderURL() const;
    const Breaks& breaks() const { return breaks_; }

    // Loads every package, or imports the version-2 breaks when there are none. Breaks the kept order
    // does not name are written into it in the order they loaded in; the packages left as they are go
    // to the report set with reportHeldPackages.
    void load();
    // Names the break (see prepareName) and writes whichever of its documents changed.
    void save(const std::shared_ptr<Break>& breakModel);
    // Removes the break's package and every break with its identifier from the list and the kept order.
    void deleteBreak(const std::shared_ptr<Break>& breakModel);
    // Appends the break (a manual break is never due by itself) and keeps the new order; the caller
    // saves the break.
    void add(std::shared_ptr<Break> breakModel);
    // Orders the list by the break priorities; breaks they do not name keep their order at the end.
    void sort();

    // A blank name becomes "Untitled"; a name that conflicts gets the lowest free number from 2 on
    // ("Micro 3" counts on from "Micro").
    void prepareName(Break& breakModel) const;
    // Whether another break has this break's name (ignoring case), or would share its package folder,
    // or the folder is a package this store left alone, or a folder already on disk that is not this
    // break's own package.
    bool hasNameConflict(const Break& breakModel) const;

    // Imports the "Breaks/*.lvbreak" files, unless they were imported before, or an earlier import
    // stopped while reading one of them (a crash): that is logged with the file's name, not retried.
    // A file's break is taken once it is in the list, saved or not; a file it cannot read, and one
    // whose break has not been saved yet, is tried again at the next launch (also once breaks exist)
    // unless its break is in the list by then. The import counts as done only when none is left.
    void loadVersion2Breaks();
    // Imports one version-2 file into the list; the error text when it cannot be read or parsed.
    std::optional<QString> importVersion2Break(const QString& path);

    // Package names of folders that are left as they are because their break could not be read.
    const QStringList& heldPackageNames() const { return heldPackageNames_; }
    const std::vector<HeldPackage>& heldPackages() const { return heldPackages_; }
    // Called at the end of every load that left packages as they are, with those packages: the
    // user is told that these breaks are missing and where their files are kept.
    void reportHeldPackages(std::function<void(const std::vector<HeldPackage>&)> report) {
        heldReport_ = std::move(report);
    }
    QString packagePath(const QString& packageName) const;

    // A document not written because it would be larger than any the program reads (a comment of
    // megabytes): the break stays on disk as last saved.
    struct RefusedSave {
        QString breakName;
        QString fileName;  // "Config.json" or "State.json"
        qsizetype size = 0;      // the whole document
        qsizetype userSize = 0;  // what the user made grow: all but the program's own keys
        QString largestKey;      // the part holding most of it ("info", "actions")
    };
    // Called when a document is first refused: the user is told, with refusedSaveMessage, that the
    // break was not saved and what to shorten. Further refusals of it (the user still typing, or
    // shortening it but not enough) are not told again until it has been saved.
    void reportRefusedSaves(std::function<void(const RefusedSave&)> report) { refusedReport_ = std::move(report); }
    static QString refusedSaveMessage(const RefusedSave& refused);
    // The documents of breaks in the list whose last save was refused: their edits are not on disk.
    std::vector<RefusedSave> refusedSaves() const;

    // Called after every change of the list and every save that wrote something, before the File
    // menu is rebuilt: the bridge list follows through this.
    [[nodiscard]] ObservationRegistrar::Token observeRebuilds(std::function<void()> callback) const;

private:
    void loadPackages();
    void loadPackage(const QString& path);
    void adopt(std::shared_ptr<Break> breakModel, const QString& path, const QString& extension);
    void rebuild();
    void keepOrder(const QString& leavingIdentifier = {});
    bool folderUsedByAnother(const QString& path, const Break* except, const QString& identifierLeaving = {}) const;
    bool isHeld(const QString& path) const;
    void removePackage(const QString& packageName, const Break* except, const QString& identifierLeaving = {});
    QString version2MarkerPath() const;
    // Writes which version-2 files the next launch tries again, or that the import is done.
    void keepImportRecord();
    // A break's package was written whole for the first time (or again after a move).
    void savedFirstTime(const Break& breakModel);
    QString version2PendingMarkerPath() const;

    QUrl groupContainerURL_;
    QUrl itemsFolderURL_;
    Priorities priorities_;
    std::shared_ptr<FileMenuHook> fileMenu_;
    Breaks breaks_;
    // False until a load has made the list whole: before that, no order is written from it.
    bool loaded_ = false;
    QStringList heldPackageNames_;
    std::vector<HeldPackage> heldPackages_;
    std::function<void(const std::vector<HeldPackage>&)> heldReport_;
    std::function<void(const RefusedSave&)> refusedReport_;
    // Refused documents by "<identifier>/<file name>", until they are saved.
    QHash<QString, RefusedSave> refused_;
    // Version-2 files this launch could not read, and those whose break (by identifier) is in the
    // list but not saved yet.
    QStringList importsLeft_;
    QHash<QString, QString> unsavedImports_;
    bool retryingImport_ = false;
    mutable ObservationRegistrar rebuildObservers_;
};

}  // namespace lumivex
