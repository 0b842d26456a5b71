/*
 * Adapts a ThemesManager to the library interface that the themes page works with. Queries and
 * commands go straight to the manager and nothing is cached here, so the answers are as current as
 * the manager's. Its six change signals are folded into two: one for the list of themes, and one
 * for loading, testing mode, errors, downloads and the store.
 */
#include "themes/page/ThemesPageLibrary.h"

#include "themes/ThemesManager.h"

namespace lumivex {

// The manager must not be null, as no method checks it; sharing ownership keeps it alive as long
// as this adapter.
ManagedThemesLibrary::ManagedThemesLibrary(std::shared_ptr<ThemesManager> manager, QObject* parent)
    : ThemesPageLibrary(parent), manager_(std::move(manager)) {
    ThemesManager* m = manager_.get();
    connect(m, &ThemesManager::themesChanged, this, &ThemesPageLibrary::themesChanged);
    connect(m, &ThemesManager::isLoadingChanged, this, &ThemesPageLibrary::stateChanged);
    connect(m, &ThemesManager::isTestingModeChanged, this, &ThemesPageLibrary::stateChanged);
    connect(m, &ThemesManager::errorMessageChanged, this, &ThemesPageLibrary::stateChanged);
    connect(m, &ThemesManager::downloadingChanged, this, &ThemesPageLibrary::stateChanged);
    connect(m, &ThemesManager::storeChanged, this, &ThemesPageLibrary::stateChanged);
}

QList<LibraryTheme> ManagedThemesLibrary::themes() const { return manager_->themes(); }
bool ManagedThemesLibrary::isLoading() const { return manager_->isLoading(); }
bool ManagedThemesLibrary::isTestingMode() const { return manager_->isTestingMode(); }
std::optional<QString> ManagedThemesLibrary::errorMessage() const { return manager_->errorMessage(); }
bool ManagedThemesLibrary::isDownloading(const QString& themeID) const { return manager_->downloading().contains(themeID); }
bool ManagedThemesLibrary::hasStore() const { return manager_->store() != nullptr; }
void ManagedThemesLibrary::prepare() { manager_->prepare(); }
void ManagedThemesLibrary::reloadWithForce(bool force) { manager_->reloadWithForce(force); }
void ManagedThemesLibrary::installTheme(const LibraryTheme& theme) { manager_->installTheme(theme); }
void ManagedThemesLibrary::toggleHidden(const LibraryTheme& theme) { manager_->toggleHidden(theme); }

// Uninstalling needs a store, so without one the call does nothing. The store that was tested is
// the one passed on.
void ManagedThemesLibrary::uninstallTheme(const LibraryTheme& theme) {
    if (auto store = manager_->store()) manager_->uninstallTheme(theme, std::move(store));
}

}  // namespace lumivex
