#pragma once

#include "actions/ScriptsCatalog.h"
#include "actions/widgets/ScriptBrowserListing.h"
#include "platform/Subscription.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QListWidget;
class QPushButton;
class QSplitter;
class QTextBrowser;

namespace lumivex {

class ScriptsManager;

// A window-modal dialog over the settings window that lists the scripts of one kind, installed and
// offered by the kind's catalog: search, details, "Get" to download one and "Add" to hand an
// installed one to the page that opened it. Catalog knowledge and downloads stay with the
// manager. Main thread only.
class ScriptBrowserController final : public QDialog {
    Q_OBJECT
public:
    // The opener's add operation: true when the script was added (the dialog then closes).
    using AddScript = std::function<bool(const QString& filename)>;
    // The installed scripts; for rule scripts their names inside the "Rules" folder.
    using InstalledNames = std::function<QStringList()>;

    static constexpr int dividerPosition = 290;
    static constexpr int rowHeight = 46;

    static ScriptBrowserController* makeSheetController(ScriptCatalogKind kind, std::shared_ptr<ScriptsManager> manager,
                                                        InstalledNames installedNames,
                                                        std::optional<QString> initialFilename, AddScript addScript);

    // Shows the dialog over the window; the completion runs once it has closed, after which the
    // dialog deletes itself.
    void beginSheet(QWidget* parentWindow, std::function<void()> completion);

    ScriptCatalogKind kind() const { return kind_; }
    const QStringList& filenames() const { return filenames_; }
    const std::optional<QString>& selectedFilename() const { return selectedFilename_; }
    bool installing() const { return installing_; }
    QLineEdit* searchField() const { return searchField_; }
    QListWidget* tableView() const { return tableView_; }
    QTextBrowser* detailsView() const { return detailsView_; }
    QSplitter* splitView() const { return splitView_; }
    QPushButton* addButton() const { return addButton_; }
    QPushButton* closeButton() const { return closeButton_; }

    void reloadScripts();
    void getOrAdd();
    // Closes unless a download runs (Escape and "Cancel").
    void reject() override;

private:
    ScriptBrowserController(ScriptCatalogKind kind, std::shared_ptr<ScriptsManager> manager, InstalledNames installedNames,
                            std::optional<QString> initialFilename, AddScript addScript);
    void buildView();
    void updateDetails();
    void selectionChanged();
    void finishInstall();

    ScriptCatalogKind kind_;
    std::shared_ptr<ScriptsManager> manager_;
    InstalledNames installedNames_;
    std::optional<QString> initialFilename_;
    AddScript addScript_;
    QLineEdit* searchField_ = nullptr;
    QListWidget* tableView_ = nullptr;
    QSplitter* splitView_ = nullptr;
    QTextBrowser* detailsView_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QStringList filenames_;
    std::optional<QString> selectedFilename_;
    bool installing_ = false;
    bool reloading_ = false;
    Subscription changed_;
    Subscription fetchFailed_;
};

}  // namespace lumivex
