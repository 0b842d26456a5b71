#pragma once

#include "themes/LibraryTheme.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace lumivex {

class ThemesManager;

// The theme library as the Themes page sees it: the list with its loading, testing and error
// state, and the operations the page starts. The program's themes manager answers; page tests give
// a double. Main thread only.
class ThemesPageLibrary : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QList<LibraryTheme> themes() const = 0;
    virtual bool isLoading() const = 0;
    virtual bool isTestingMode() const = 0;
    virtual std::optional<QString> errorMessage() const = 0;
    virtual bool isDownloading(const QString& themeID) const = 0;
    // Whether the library is open, so that a theme can be removed.
    virtual bool hasStore() const = 0;

    // Opens the library when needed and matches every break's displays to the screens.
    virtual void prepare() = 0;
    virtual void reloadWithForce(bool force) = 0;
    virtual void installTheme(const LibraryTheme& theme) = 0;
    virtual void toggleHidden(const LibraryTheme& theme) = 0;
    // Deletes a custom theme or uninstalls a catalog theme; nothing without a store.
    virtual void uninstallTheme(const LibraryTheme& theme) = 0;

signals:
    // The list was replaced.
    void themesChanged();
    // Loading, testing mode, the error or the downloads changed.
    void stateChanged();
};

// The page's face of the program's themes manager.
class ManagedThemesLibrary final : public ThemesPageLibrary {
    Q_OBJECT
public:
    explicit ManagedThemesLibrary(std::shared_ptr<ThemesManager> manager, QObject* parent = nullptr);

    QList<LibraryTheme> themes() const override;
    bool isLoading() const override;
    bool isTestingMode() const override;
    std::optional<QString> errorMessage() const override;
    bool isDownloading(const QString& themeID) const override;
    bool hasStore() const override;
    void prepare() override;
    void reloadWithForce(bool force) override;
    void installTheme(const LibraryTheme& theme) override;
    void toggleHidden(const LibraryTheme& theme) override;
    void uninstallTheme(const LibraryTheme& theme) override;

private:
    std::shared_ptr<ThemesManager> manager_;
};

}  // namespace lumivex
