#pragma once

#include "model/break/Break.h"
#include "model/break/FileMenuHook.h"
#include "platform/Observation.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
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
    // The break identifiers in priority order, read at every sort.
    using Priorities = std::function<QStringList()>;

    BreakManager(QUrl groupContainerURL, Priorities breakPriorities,
                 std::shared_ptr<FileMenuHook> fileMenu = FileMenuHook::shared());

    // The program's store over the shared settings store's group folder and break priorities; made on
    // first use unless one was installed with setShared.
    static std::shared_ptr<BreakManager> shared();
    static void setShared(std::shared_ptr<BreakManager> manager);
    // The break priorities of a settings store's current document.
    static Priorities prioritiesOf(std::shared_ptr<SettingsManager> settingsManager);

    const QUrl& itemsFolderURL() const { return itemsFolderURL_; }
    QUrl version2FolderURL() const;
    const Breaks& breaks() const { return breaks_; }

    // Loads every package, or imports the version-2 breaks when there are none.
    void load();
    // Names the break (see prepareName) and writes whichever of its documents changed.
    void save(const std::shared_ptr<Break>& breakModel);
    // Removes the break's package and every break with its identifier from the list.
    void deleteBreak(const std::shared_ptr<Break>& breakModel);
    // Appends the break (a manual break is never due by itself); the caller saves it.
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
    void loadVersion2Breaks();
    // Imports one version-2 file; the error text when it cannot be read or parsed.
    std::optional<QString> importVersion2Break(const QString& path);

    // Package names of folders that are left as they are because their break could not be read.
    const QStringList& heldPackageNames() const { return heldPackageNames_; }
    QString packagePath(const QString& packageName) const;

    // Called after every change of the list and every save that wrote something, before the File
    // menu is rebuilt: the bridge list follows through this.
    [[nodiscard]] ObservationRegistrar::Token observeRebuilds(std::function<void()> callback) const;

private:
    void loadPackage(const QString& path);
    void adopt(std::shared_ptr<Break> breakModel, const QString& path, const QString& extension);
    void rebuild();
    bool folderUsedByAnother(const QString& path, const Break* except, const QString& identifierLeaving = {}) const;
    bool isHeld(const QString& path) const;
    void removePackage(const QString& packageName, const Break* except, const QString& identifierLeaving = {});
    QString version2MarkerPath() const;

    QUrl groupContainerURL_;
    QUrl itemsFolderURL_;
    Priorities breakPriorities_;
    std::shared_ptr<FileMenuHook> fileMenu_;
    Breaks breaks_;
    QStringList heldPackageNames_;
    mutable ObservationRegistrar rebuildObservers_;
};

}  // namespace lumivex
