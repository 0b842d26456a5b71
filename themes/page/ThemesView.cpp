/*
 * Builds the page's widgets once and then keeps them current along two paths: list and filter
 * changes lead to rebuildRows, the library's state changes to refreshState. Library rows are found
 * by theme id in rows_, while order_ holds the same ids in list order. A row's actions open the
 * information sheet or the removal alert, which do not block and delete themselves on closing. A
 * confirmed removal goes through confirmRemoval to the library.
 */
#include "themes/page/ThemesView.h"

#include "model/break/Display.h"
#include "themes/page/ThemeAssignmentRow.h"
#include "themes/page/ThemeBackgroundControls.h"
#include "themes/page/ThemeDisplaysView.h"
#include "themes/page/ThemeInfoView.h"
#include "themes/page/ThemeRow.h"
#include "themes/page/ThemesPageLibrary.h"
#include "themes/page/ThemesPageModel.h"
#include "themes/page/ThemesPageSymbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace lumivex {

ThemesView::ThemesView(ThemesPageModel* model, std::function<void(const QString&)> edit, ThemeEditorService* editor,
                       std::shared_ptr<SettingsHighlighter> highlighter, QWidget* parent)
    : QWidget(parent), model_(model), edit_(std::move(edit)), editor_(editor) {
    setObjectName(QStringLiteral("themesView"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 8, 0, 8);

    testingBadge_ = new QLabel(tr("TESTING"), this);
    testingBadge_->setObjectName(QStringLiteral("testingBadge"));
    testingBadge_->setAlignment(Qt::AlignCenter);
    QFont bold = testingBadge_->font();
    bold.setBold(true);
    testingBadge_->setFont(bold);
    testingBadge_->setStyleSheet(QStringLiteral("color: red;"));
    testingBadge_->setAccessibleName(tr("Themes testing mode"));
    testingBadge_->setToolTip(tr("Themes are using the local MAMP catalog."));
    stack->addWidget(testingBadge_);

    displays_ = new ThemeDisplaysView(model_, this);
    stack->addWidget(displays_);

    stack_ = new QStackedWidget(this);
    loading_ = new QWidget(stack_);
    loading_->setObjectName(QStringLiteral("loadingIndicator"));
    auto* loadingLayout = new QVBoxLayout(loading_);
    loadingLayout->addStretch();
    auto* busy = new QProgressBar(loading_);
    // An empty range puts QProgressBar into its busy mode, without a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setMaximumWidth(200);
    loadingLayout->addWidget(busy, 0, Qt::AlignHCenter);
    loadingLayout->addWidget(new QLabel(tr("Loading themes…"), loading_), 0, Qt::AlignHCenter);
    loadingLayout->addStretch();
    // Added first, so it has index 0 and the list gets 1. refreshState switches by these numbers.
    stack_->addWidget(loading_);

    auto* scroll = new QScrollArea(stack_);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_ = new QWidget(scroll);
    list_->setObjectName(QStringLiteral("themeList"));
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(8, 4, 8, 4);
    listLayout_->setSpacing(0);
    // These two rows are not in rows_, so rebuildRows never removes them; it only counts them to
    // find where library rows begin.
    pseudoRows_ = {new ThemeAssignmentRow(tr("None"), Break::Display::noneTheme, model_, list_),
                   new ThemeAssignmentRow(tr("Blank"), Break::Display::blankTheme, model_, list_)};
    for (auto* row : pseudoRows_) listLayout_->addWidget(row);
    listLayout_->addStretch();
    scroll->setWidget(list_);
    stack_->addWidget(scroll);
    stack->addWidget(stack_, 1);

    background_ = new ThemeBackgroundHost(model_, std::move(highlighter), this);
    auto* backgroundRow = new QHBoxLayout;
    backgroundRow->setContentsMargins(12, 0, 12, 0);
    backgroundRow->addWidget(background_);
    stack->addLayout(backgroundRow);

    errorRow_ = new QWidget(this);
    errorRow_->setObjectName(QStringLiteral("errorRow"));
    auto* errorLayout = new QHBoxLayout(errorRow_);
    errorLayout->setContentsMargins(12, 4, 12, 0);
    auto* errorIcon = new QLabel(errorRow_);
    setThemesPageSymbol(errorIcon, QStringLiteral("exclamationmark.triangle"));
    errorLayout->addWidget(errorIcon);
    errorLabel_ = new QLabel(errorRow_);
    // Any markup in the message is shown as text.
    errorLabel_->setTextFormat(Qt::PlainText);
    errorLabel_->setWordWrap(true);
    errorLabel_->setForegroundRole(QPalette::PlaceholderText);
    errorLayout->addWidget(errorLabel_, 1);
    retry_ = new QPushButton(tr("Retry"), errorRow_);
    retry_->setToolTip(tr("Try loading the theme catalog again."));
    connect(retry_, &QPushButton::clicked, this, [this] {
        if (model_->library()) model_->library()->reloadWithForce(true);
    });
    errorLayout->addWidget(retry_);
    stack->addWidget(errorRow_);

    connect(model_, &ThemesPageModel::themesChanged, this, &ThemesView::rebuildRows);
    connect(model_, &ThemesPageModel::filtersChanged, this, &ThemesView::rebuildRows);
    if (model_->library()) connect(model_->library(), &ThemesPageLibrary::stateChanged, this, &ThemesView::refreshState);
    // The first fill is done by hand, since the signals connected above report only later changes.
    rebuildRows();
    refreshState();
}

ThemesView::~ThemesView() = default;

bool ThemesView::showsLoading() const { return stack_->currentWidget() == loading_; }

QList<ThemeRow*> ThemesView::rows() const {
    QList<ThemeRow*> result;
    // The hash has no order of its own, so the sequence comes from order_.
    for (const QString& id : order_) result.append(rows_.value(id));
    return result;
}

// Reuses rows by theme id instead of building the list anew. With rows A, B, C and a new list C,
// A, D, the rows C and A are kept, D is created and B is removed.
void ThemesView::rebuildRows() {
    const QList<LibraryTheme> themes = model_->filteredThemes();
    QHash<QString, ThemeRow*> kept;
    QList<QString> order;
    for (const auto& theme : themes) {
        // The first theme with an id wins. A second row under the same id would push the first out
        // of the hash and leave its widget without an entry.
        if (kept.contains(theme.id)) continue;
        // Taking the row out of rows_ means that whatever is left there after the loop has no
        // theme in the new list.
        ThemeRow* row = rows_.take(theme.id);
        if (row) {
            if (!(row->theme() == theme)) row->setTheme(theme);
        } else {
            ThemeRow::Actions actions;
            // The actions hold the id, not the theme, and look the row up when they run. They so
            // use the theme last given by setTheme, and do nothing if the row is gone.
            actions.info = [this, id = theme.id] {
                if (ThemeRow* r = rows_.value(id)) showInfo(r->theme());
            };
            actions.edit = edit_;
            actions.remove = [this, id = theme.id] {
                if (ThemeRow* r = rows_.value(id)) askToRemove(r->theme());
            };
            row = new ThemeRow(theme, model_, std::move(actions), editor_, list_);
        }
        kept.insert(theme.id, row);
        order.append(theme.id);
    }
    // A row may be running the very action that changed the list: it goes on a later turn.
    for (ThemeRow* gone : std::as_const(rows_)) {
        listLayout_->removeWidget(gone);
        // Hidden at once, because until the delayed deletion it is still a child of the list and
        // would stay visible.
        gone->hide();
        gone->deleteLater();
    }
    rows_ = std::move(kept);
    order_ = std::move(order);
    // After the two pseudo rows, in the library's order, with the stretch last.
    for (int i = 0; i < order_.size(); ++i) {
        // Going upwards, the places before the current one are already final. With two pseudo rows
        // the first theme goes to index 2, the next to 3, and the stretch is pushed along behind
        // them.
        ThemeRow* row = rows_.value(order_[i]);
        listLayout_->removeWidget(row);
        listLayout_->insertWidget(int(pseudoRows_.size()) + i, row);
    }
}

void ThemesView::refreshState() {
    // Without a library the page shows the list, with no badge and no error.
    ThemesPageLibrary* library = model_->library();
    testingBadge_->setVisible(library && library->isTestingMode());
    stack_->setCurrentIndex(library && library->isLoading() ? 0 : 1);
    const auto message = library ? library->errorMessage() : std::nullopt;
    errorRow_->setVisible(message.has_value());
    errorLabel_->setText(message.value_or(QString()));
}

void ThemesView::showInfo(const LibraryTheme& theme) {
    // Closing the old sheet runs its finished handler, which clears infoTheme_. The new theme must
    // therefore be stored after this line.
    if (infoSheet_) infoSheet_->close();
    infoTheme_ = theme;
    auto* sheet = new ThemeInfoView(theme, this);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    infoSheet_ = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // An earlier sheet that finishes late must not clear the theme of the one now open.
        if (infoSheet_ == sheet) infoTheme_.reset();
    });
    sheet->open();
}

void ThemesView::askToRemove(const LibraryTheme& theme) {
    // As in showInfo, the old alert closes before the new theme is stored, or its handler would
    // clear that theme.
    if (removalAlert_) removalAlert_->close();
    removingTheme_ = theme;
    // A theme without a catalog entry counts as custom, which selects both the verb and the
    // explanation.
    const bool custom = !theme.catalogEntry.has_value();
    const QString verb = custom ? tr("Delete") : tr("Uninstall");
    auto* alert = new QMessageBox(this);
    alert->setObjectName(QStringLiteral("removalAlert"));
    alert->setIcon(QMessageBox::Warning);
    alert->setTextFormat(Qt::PlainText);
    alert->setText(tr("%1 this theme?").arg(verb));
    alert->setInformativeText(
        custom ? tr("The custom theme will be moved to the Trash. Breaks using only this theme will use Icon.")
               : tr("You can get this theme again later. Breaks using only this theme will use Icon."));
    alert->addButton(QMessageBox::Cancel);
    QPushButton* confirm = alert->addButton(verb, QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    // Return then cancels; removing takes a deliberate choice of the other button.
    alert->setDefaultButton(QMessageBox::Cancel);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    removalAlert_ = alert;
    connect(alert, &QMessageBox::finished, this, [this, alert, confirm] {
        // Comes before the reset below, because confirmRemoval reads removingTheme_. Cancel and
        // closing the window only clear it.
        if (alert->clickedButton() == confirm) confirmRemoval();
        if (removalAlert_ == alert) removingTheme_.reset();
    });
    alert->open();
}

void ThemesView::confirmRemoval() {
    ThemesPageLibrary* library = model_->library();
    // The store is checked now, not when the alert opened, as it may have changed in between. The
    // library gets a reference to the view's own copy, so the copy is cleared only after the call,
    // and a row removed meanwhile does not matter.
    if (removingTheme_ && library && library->hasStore()) library->uninstallTheme(*removingTheme_);
    removingTheme_.reset();
}

}  // namespace lumivex
