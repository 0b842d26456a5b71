/*
 * Runs the dialog in which the user searches scripts, reads about one, and downloads or adds it.
 * Search edits, manager notifications and finished installs lead to reloadScripts, which gets
 * names and selection from ScriptBrowserListing, refills the list and ends in updateDetails, where
 * ScriptBrowserDetails decides the texts and button states. selectedFilename_ carries the
 * selection across refills by name, not by row. Two flags steer the flow: installing_ locks the
 * controls and closing while a download runs, and reloading_ mutes the selection signal while code
 * changes the list.
 */
#include "actions/widgets/ScriptBrowserController.h"

#include "actions/ScriptsManager.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

namespace lumivex {

namespace {

// The item text is the display name, so the real filename travels in a role of its own:
// selectionChanged reads it back from there, and paint reads the status.
constexpr int filenameRole = Qt::UserRole;
constexpr int statusRole = Qt::UserRole + 1;

// Two lines per script: its name, and "Installed" or "Available" in small secondary text.
class ScriptRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), ScriptBrowserController::rowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        // initStyleOption has just filled in the text from the index, so it is cleared after that
        // call. Otherwise the style would draw the name too, beneath the two lines drawn by hand.
        background.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        const QRect inner = option.rect.adjusted(8, 5, -8, 0);
        QFont nameFont = option.font;
        const QFontMetrics nameMetrics(nameFont);
        painter->save();
        painter->setFont(nameFont);
        painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QString name = nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, inner.width());
        painter->drawText(QRect(inner.left(), inner.top(), inner.width(), nameMetrics.height()), Qt::AlignLeft, name);
        QFont small = option.font;
        small.setPointSizeF(small.pointSizeF() * 0.85);
        painter->setFont(small);
        QColor secondary = palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText);
        painter->setPen(secondary);
        painter->drawText(QRect(inner.left(), inner.top() + nameMetrics.height() + 2, inner.width(),
                                QFontMetrics(small).height()),
                          Qt::AlignLeft, index.data(statusRole).toString());
        painter->restore();
    }
};

}  // namespace

// The new dialog has no parent, so nothing deletes it until beginSheet attaches it to a window and
// arranges its deletion.
ScriptBrowserController* ScriptBrowserController::makeSheetController(ScriptCatalogKind kind,
                                                                      std::shared_ptr<ScriptsManager> manager,
                                                                      InstalledNames installedNames,
                                                                      std::optional<QString> initialFilename,
                                                                      AddScript addScript) {
    return new ScriptBrowserController(kind, std::move(manager), std::move(installedNames), std::move(initialFilename),
                                       std::move(addScript));
}

// selectedFilename_ is copied from the member initialFilename_, because the parameter has been
// moved from by then. This relies on initialFilename_ being declared before selectedFilename_ in
// the class.
ScriptBrowserController::ScriptBrowserController(ScriptCatalogKind kind, std::shared_ptr<ScriptsManager> manager,
                                                 InstalledNames installedNames, std::optional<QString> initialFilename,
                                                 AddScript addScript)
    : kind_(kind), manager_(std::move(manager)), installedNames_(std::move(installedNames)),
      initialFilename_(std::move(initialFilename)), addScript_(std::move(addScript)),
      selectedFilename_(initialFilename_) {
    setObjectName(QStringLiteral("scriptBrowser"));
    buildView();
    if (manager_ && manager_->center()) {
        // The QPointer turns null when the dialog is destroyed, so a notification that arrives
        // late does nothing.
        QPointer<ScriptBrowserController> self = this;
        const auto reload = [self](const Notification&) {
            if (self) self->reloadScripts();
        };
        changed_ = manager_->center()->addObserver(ScriptsManager::changedNotificationName, manager_.get(), reload);
        fetchFailed_ = manager_->center()->addObserver(ScriptsManager::fetchFailedNotificationName, manager_.get(), reload);
    }
    // Loading starts once the observers are in place, so a notification sent during the call is
    // not missed. The reload then fills the list with what the manager already knows.
    if (manager_) manager_->loadCatalog(false);
    reloadScripts();
}

void ScriptBrowserController::buildView() {
    setWindowTitle(kind_ == ScriptCatalogKind::rules ? QStringLiteral("Browse Rule Scripts")
                                                     : QStringLiteral("Browse Scripts"));
    setSizeGripEnabled(true);
    resize(780, 520);
    setMinimumSize(740, 460);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(12);

    searchField_ = new QLineEdit(this);
    searchField_->setObjectName(QStringLiteral("searchField"));
    searchField_->setPlaceholderText(QStringLiteral("Search Scripts"));
    searchField_->setClearButtonEnabled(true);
    connect(searchField_, &QLineEdit::textChanged, this, [this] { reloadScripts(); });
    stack->addWidget(searchField_);

    splitView_ = new QSplitter(Qt::Horizontal, this);
    splitView_->setObjectName(QStringLiteral("splitView"));
    splitView_->setChildrenCollapsible(false);
    splitView_->setHandleWidth(1);
    tableView_ = new QListWidget(splitView_);
    tableView_->setObjectName(QStringLiteral("tableView"));
    tableView_->setAccessibleName(QStringLiteral("Scripts"));
    tableView_->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView_->setUniformItemSizes(true);
    tableView_->setItemDelegate(new ScriptRowDelegate(tableView_));
    tableView_->setMinimumWidth(200);
    connect(tableView_, &QListWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
    detailsView_ = new QTextBrowser(splitView_);
    detailsView_->setObjectName(QStringLiteral("detailsView"));
    detailsView_->setAccessibleName(QStringLiteral("Script Details"));
    detailsView_->setReadOnly(true);
    detailsView_->setOpenLinks(false);
    detailsView_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    detailsView_->setMinimumWidth(300);
    detailsView_->document()->setDocumentMargin(12);
    detailsView_->viewport()->setAutoFillBackground(false);
    splitView_->addWidget(tableView_);
    splitView_->addWidget(detailsView_);
    splitView_->setStretchFactor(1, 1);
    stack->addWidget(splitView_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    closeButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    // A focused auto-default button takes over the Return key. With this off, Return stays with
    // the Get or Add button even when Cancel has the focus.
    closeButton_->setAutoDefault(false);
    addButton_ = new QPushButton(QStringLiteral("Get"), this);
    addButton_->setObjectName(QStringLiteral("addButton"));
    addButton_->setDefault(true);
    addButton_->setMinimumWidth(90);
    closeButton_->setMinimumWidth(90);
    connect(closeButton_, &QPushButton::clicked, this, [this] { reject(); });
    connect(addButton_, &QPushButton::clicked, this, [this] { getOrAdd(); });
    buttons->addWidget(closeButton_);
    buttons->addWidget(addButton_);
    stack->addLayout(buttons);
}

// Call it once per dialog: each call adds a finish handler, and the first close deletes the
// dialog. setParent hides the widget, so show has to come after it.
void ScriptBrowserController::beginSheet(QWidget* parentWindow, std::function<void()> completion) {
    if (parentWindow) setParent(parentWindow->window(), Qt::Dialog);
    setWindowModality(Qt::WindowModal);
    // Both accept and reject end here. deleteLater leaves the deletion to the event loop, because
    // the close may come from inside getOrAdd, which is still running on this object.
    connect(this, &QDialog::finished, this, [this, completion = std::move(completion)](int) {
        if (completion) completion();
        deleteLater();
    });
    splitView_->setSizes({dividerPosition, qMax(1, width() - dividerPosition)});
    show();
    // The splitter gets its real width only when the dialog is shown, so the sizes are set again.
    // In a dialog 780 wide with margins of 20 it has 740: 290 for the list, 1 for the handle and
    // 449 for the details.
    splitView_->setSizes({dividerPosition, qMax(1, splitView_->width() - dividerPosition - splitView_->handleWidth())});
    if (QListWidgetItem* item = tableView_->currentItem()) tableView_->scrollToItem(item);
    searchField_->setFocus();
}

void ScriptBrowserController::reloadScripts() {
    ScriptBrowserListing::Input input;
    if (manager_) input.catalogFilenames = manager_->availableFilenames();
    const QStringList installed = installedNames_ ? installedNames_() : QStringList();
    // Installed rule scripts come as bare names, and the listing drops duplicates by exact
    // comparison. With the folder in front, an installed "a.js" becomes "Rules/a.js" and merges
    // with a catalog entry of that name instead of being listed twice.
    for (const QString& name : installed)
        input.installedFilenames << (kind_ == ScriptCatalogKind::rules ? QStringLiteral("Rules/") + name : name);
    input.initialFilename = initialFilename_;
    input.query = searchField_->text();
    input.selectedFilename = selectedFilename_;
    const auto manager = manager_;
    input.displayName = [manager](const QString& name) {
        return manager ? manager->displayNameForFilename(name) : name;
    };
    input.searchText = [manager](const QString& name) {
        return manager ? ScriptBrowserListing::searchText(*manager, name) : name;
    };
    const ScriptBrowserListing listing = ScriptBrowserListing::make(input);
    filenames_ = listing.filenames;
    // The listing may have chosen another name: if the search hides the selected script, the first
    // match replaces it, and without a match the selection is empty. Clearing the search does not
    // bring the earlier choice back.
    selectedFilename_ = listing.selectedFilename;

    // Clearing the list and setting the row emit selection signals. selectionChanged ignores them
    // while this flag is set, or it would act on a half-filled list.
    reloading_ = true;
    tableView_->clear();
    for (const QString& name : filenames_) {
        auto* item = new QListWidgetItem(input.displayName(name), tableView_);
        item->setData(filenameRole, name);
        item->setData(statusRole, manager_ && manager_->isInstalled(name) ? QStringLiteral("Installed")
                                                                          : QStringLiteral("Available"));
        item->setSizeHint(QSize(320, rowHeight));
    }
    if (listing.selectedRow >= 0) {
        tableView_->setCurrentRow(listing.selectedRow);
        tableView_->scrollToItem(tableView_->item(listing.selectedRow));
    }
    reloading_ = false;
    // The signal was muted during the refill, so the details are refreshed here, even for an
    // unchanged name: its installed state may be new.
    updateDetails();
}

void ScriptBrowserController::selectionChanged() {
    if (reloading_) return;
    const QList<QListWidgetItem*> items = tableView_->selectedItems();
    if (items.isEmpty()) {
        // The selection may not become empty: put it back on the selected name.
        if (selectedFilename_) {
            const int row = int(filenames_.indexOf(*selectedFilename_));
            if (row >= 0) {
                // Selecting the row again emits the same signal, and the flag keeps this method
                // from running inside itself. The name is unchanged, so the details can stay as
                // they are.
                reloading_ = true;
                tableView_->setCurrentRow(row);
                reloading_ = false;
            }
        }
        return;
    }
    selectedFilename_ = items.first()->data(filenameRole).toString();
    updateDetails();
}

void ScriptBrowserController::updateDetails() {
    std::optional<DownloadableScript> script;
    bool installed = false, canDownload = false;
    QString displayName;
    if (selectedFilename_ && manager_) {
        script = manager_->catalogScript(*selectedFilename_);
        installed = manager_->isInstalled(*selectedFilename_);
        canDownload = manager_->canDownload(*selectedFilename_);
        displayName = manager_->displayNameForFilename(*selectedFilename_);
    }
    const QString nothingListed =
        manager_ ? ScriptBrowserDetails::nothingListedText(kind_, searchField_->text(), !manager_->availableFilenames().isEmpty(),
                                                           manager_->catalogFailure())
                 : ScriptBrowserDetails::noMatchText;
    const ScriptBrowserDetails details = ScriptBrowserDetails::make(selectedFilename_, displayName, script, installed,
                                                                    canDownload, installing_, nothingListed);

    detailsView_->clear();
    QTextCursor cursor(detailsView_->document());
    const QFont base = detailsView_->font();
    const QPalette palette = detailsView_->palette();
    bool first = true;
    for (const auto& paragraph : details.paragraphs) {
        QTextCharFormat format;
        QFont font = base;
        QColor color = palette.color(QPalette::Text);
        switch (paragraph.style) {
        case ScriptBrowserDetails::Style::title:
            font.setBold(true);
            font.setPointSizeF(base.pointSizeF() + 4);
            break;
        case ScriptBrowserDetails::Style::bold: font.setBold(true); break;
        case ScriptBrowserDetails::Style::secondary: color = palette.color(QPalette::PlaceholderText); break;
        case ScriptBrowserDetails::Style::regular: break;
        }
        format.setFont(font);
        format.setForeground(color);
        // Together with the insertBlock that ends the loop body, this leaves one empty line
        // between two paragraphs. The first paragraph uses the block that an emptied document
        // already has.
        if (!first) cursor.insertBlock();
        first = false;
        // Plain text only: catalog texts never become markup.
        cursor.insertText(paragraph.text, format);
        cursor.insertBlock();
    }
    if (details.buttonTitle) addButton_->setText(*details.buttonTitle);
    addButton_->setEnabled(details.buttonEnabled);
    closeButton_->setEnabled(details.controlsEnabled);
    searchField_->setEnabled(details.controlsEnabled);
    tableView_->setEnabled(details.controlsEnabled);
}

// One button does two jobs, depending on whether the script is installed now. Getting a script
// does not add it: after the download the button reads "Add", and a second press hands the script
// to the opener.
void ScriptBrowserController::getOrAdd() {
    if (installing_ || !selectedFilename_ || !isVisible() || !manager_) return;
    // A copy, because a notification during the download can reload the list and change
    // selectedFilename_ although the controls are disabled.
    const QString filename = *selectedFilename_;
    if (manager_->isInstalled(filename)) {
        // The dialog stays open when the opener refuses the script. installing_ is read again
        // because the callback runs the opener's code, during which the state may change.
        if (addScript_ && addScript_(filename) && !installing_) accept();
        return;
    }
    installing_ = true;
    updateDetails();
    if (!manager_->canDownload(filename)) {
        installing_ = false;
        reloadScripts();
        return;
    }
    QPointer<ScriptBrowserController> self = this;
    std::weak_ptr<ScriptsManager> weakManager = manager_;
    manager_->obtainScriptsFolder(this, [self, weakManager, filename](std::optional<QString> folder) {
        const auto manager = weakManager.lock();
        if (!folder || !manager) {
            if (self) self->finishInstall();
            return;
        }
        // The install goes ahead even if the dialog has been destroyed in the meantime;
        // self.data() is then null. Success and failure end alike, since the reload asks the
        // manager afresh whether the script is installed.
        manager->installScript(filename, *folder, self.data(), [self](bool) {
            if (self) self->finishInstall();
        });
    });
}

// The flag is cleared first, because the reload ends in updateDetails, which reads it to unlock
// the controls.
void ScriptBrowserController::finishInstall() {
    installing_ = false;
    reloadScripts();
}

// Qt also calls this when the window itself is closed, so that is refused too while a download
// runs.
void ScriptBrowserController::reject() {
    if (installing_) return;
    QDialog::reject();
}

}  // namespace lumivex
