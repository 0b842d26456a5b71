/*
 * Builds one theme's row of controls and routes clicks to the page model, the library or the
 * callbacks handed in by its owner. The constructor makes and wires the widgets once, then calls
 * setTheme, so the first value and later ones take the same path. Two refreshes keep the row
 * current: refreshAssignment follows the selected display, refreshState the library's downloads.
 * Both read the row's own copy of the theme, which must therefore be replaced before they run.
 */
#include "themes/page/ThemeRow.h"

#include "model/break/Display.h"
#include "themes/page/ThemeEditorService.h"
#include "themes/page/ThemeThumbnail.h"
#include "themes/page/ThemesPageLibrary.h"
#include "themes/page/ThemesPageModel.h"
#include "themes/page/ThemesPageSymbols.h"

#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumivex {

namespace {
// Only marked for translation here; tr(selectHelp) looks it up at run time. The context string
// must stay the full class name, or tr() in ThemeRow no longer finds the translation.
const char* const selectHelp = QT_TRANSLATE_NOOP("lumivex::ThemeRow", "Select or deselect this theme for the selected display.");
}

// The model must not be null, since it is connected to and asked without a check. The library
// behind it and the editor may be missing, and the commands that need them then do nothing.
ThemeRow::ThemeRow(LibraryTheme theme, ThemesPageModel* model, Actions actions, ThemeEditorService* editor, QWidget* parent)
    : QFrame(parent), theme_(std::move(theme)), model_(model), actions_(std::move(actions)), editor_(editor) {
    // The id goes into the object name only here, and setTheme does not renew it, so a row has to
    // stay with the same theme id.
    setObjectName(QStringLiteral("themeRow ") + theme_.id);
    setMouseTracking(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);

    markButton_ = new QToolButton(this);
    markButton_->setObjectName(QStringLiteral("markButton"));
    markButton_->setAutoRaise(true);
    markButton_->setToolTip(tr(selectHelp));
    connect(markButton_, &QToolButton::clicked, this, &ThemeRow::select);
    row->addWidget(markButton_);

    thumbnailButton_ = new QToolButton(this);
    thumbnailButton_->setObjectName(QStringLiteral("thumbnailButton"));
    thumbnailButton_->setAutoRaise(true);
    thumbnailButton_->setFixedSize(128, 72);
    thumbnailButton_->setToolTip(tr(selectHelp));
    // The picture is a child of the button with no layout between them, so its geometry repeats
    // the button's fixed 128 by 72 by hand. Change both together.
    thumbnail_ = new ThemeThumbnail(theme_, ThemeThumbnail::ContentMode::fit, thumbnailButton_);
    thumbnail_->setGeometry(0, 0, 128, 72);
    connect(thumbnailButton_, &QToolButton::clicked, this, &ThemeRow::select);
    row->addWidget(thumbnailButton_);

    auto* text = new QVBoxLayout;
    titleButton_ = new QPushButton(this);
    titleButton_->setObjectName(QStringLiteral("titleButton"));
    titleButton_->setFlat(true);
    titleButton_->setToolTip(tr(selectHelp));
    titleButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The name and description are a large target for the pointer; to the keyboard the mark
    // before them already selects: one stop for it is enough.
    titleButton_->setFocusPolicy(Qt::NoFocus);
    // The button has no text of its own: two labels laid out inside it allow a bold name above a
    // wrapped description, which plain button text cannot give.
    auto* titleLayout = new QVBoxLayout(titleButton_);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(2);
    // Names and descriptions come from catalogs and users: never read as rich text.
    nameLabel_ = new QLabel(titleButton_);
    nameLabel_->setTextFormat(Qt::PlainText);
    QFont headline = nameLabel_->font();
    headline.setBold(true);
    nameLabel_->setFont(headline);
    // The labels cover the button, so they let the pointer through: a click on the text is then a
    // click on the button.
    nameLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    descriptionLabel_ = new QLabel(titleButton_);
    descriptionLabel_->setTextFormat(Qt::PlainText);
    descriptionLabel_->setWordWrap(true);
    descriptionLabel_->setForegroundRole(QPalette::PlaceholderText);
    descriptionLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // At most three lines; the rest is cut.
    descriptionLabel_->setMaximumHeight(descriptionLabel_->fontMetrics().lineSpacing() * 3);
    descriptionLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    titleLayout->addWidget(nameLabel_);
    titleLayout->addWidget(descriptionLabel_);
    // A push button's size hint counts its own text and icon, not a layout inside it, so the
    // height for the labels is reserved here. With a line spacing of 16 the description's share is
    // 48.
    titleButton_->setMinimumHeight(nameLabel_->sizeHint().height() + descriptionLabel_->maximumHeight());
    connect(titleButton_, &QPushButton::clicked, this, &ThemeRow::select);
    text->addWidget(titleButton_);
    moreButton_ = new QPushButton(tr("More"), this);
    moreButton_->setObjectName(QStringLiteral("moreButton"));
    moreButton_->setFlat(true);
    moreButton_->setCursor(Qt::PointingHandCursor);
    moreButton_->setStyleSheet(QStringLiteral("color: palette(link); text-align: left;"));
    moreButton_->setToolTip(tr("Show the theme’s description, creator, and version information."));
    connect(moreButton_, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so each callback is tested before use.
        if (actions_.info) actions_.info();
    });
    text->addWidget(moreButton_, 0, Qt::AlignLeft);
    row->addLayout(text, 1);

    auto* actionColumn = new QWidget(this);
    actionColumn->setFixedWidth(96);
    auto* column = new QVBoxLayout(actionColumn);
    column->setContentsMargins(0, 0, 0, 0);
    primaryButton_ = new QPushButton(actionColumn);
    primaryButton_->setObjectName(QStringLiteral("primaryButton"));
    primaryButton_->setDefault(false);
    // The state is read at the click, not when connecting, so one connection serves both "Preview"
    // and "Get" after setTheme brings a new state. Preview goes by name, while an install needs
    // the whole theme value.
    connect(primaryButton_, &QPushButton::clicked, this, [this] {
        if (theme_.state.installed)
            model_->preview(theme_.name);
        else if (model_->library())
            model_->library()->installTheme(theme_);
    });
    column->addWidget(primaryButton_);
    progress_ = new QProgressBar(actionColumn);
    progress_->setObjectName(QStringLiteral("progressIndicator"));
    // An equal minimum and maximum of 0 makes the bar a busy indicator. The library only answers
    // whether a download is running, so there is no percentage to show.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(8);
    column->addWidget(progress_);
    optionsButton_ = new QToolButton(actionColumn);
    optionsButton_->setObjectName(QStringLiteral("optionsButton"));
    optionsButton_->setText(tr("Options"));
    optionsButton_->setToolTip(tr("Show options for this theme."));
    optionsButton_->setPopupMode(QToolButton::InstantPopup);
    optionsButton_->setFixedWidth(96);
    optionsMenu_ = new QMenu(optionsButton_);
    // Built when it opens, so it shows the library's state of that moment.
    connect(optionsMenu_, &QMenu::aboutToShow, this, [this] { fillMenu(optionsMenu_); });
    optionsButton_->setMenu(optionsMenu_);
    // The button takes ownership of the effect; the pointer is kept only to change the opacity in
    // setHovering.
    optionsEffect_ = new QGraphicsOpacityEffect(optionsButton_);
    optionsButton_->setGraphicsEffect(optionsEffect_);
    column->addWidget(optionsButton_);
    row->addWidget(actionColumn);

    connect(model_, &ThemesPageModel::displaysChanged, this, &ThemeRow::refreshAssignment);
    connect(model_, &ThemesPageModel::selectionChanged, this, &ThemeRow::refreshAssignment);
    if (model_->library()) connect(model_->library(), &ThemesPageLibrary::stateChanged, this, &ThemeRow::refreshState);
    // This comes after all widgets exist, because setTheme and the refreshes it calls write to
    // them. The argument is a copy, so moving it back into theme_ is harmless.
    setTheme(theme_);
    setHovering(false);
}

// Replaces the stored theme first, then everything drawn from it. The two refreshes come last
// because they read theme_ and not the argument.
void ThemeRow::setTheme(LibraryTheme theme) {
    theme_ = std::move(theme);
    thumbnail_->setTheme(theme_);
    nameLabel_->setText(theme_.name);
    // When set, unreadable holds the reason, which takes the place of the description.
    descriptionLabel_->setText(theme_.unreadable ? tr("This theme cannot be read: %1").arg(*theme_.unreadable)
                                                 : theme_.info.comments);
    const QString selectName = tr("Select %1").arg(theme_.name);
    // None of the three has button text that a screen reader could announce, so they share a name
    // that says what a press does.
    for (QWidget* control : {static_cast<QWidget*>(markButton_), static_cast<QWidget*>(thumbnailButton_),
                             static_cast<QWidget*>(titleButton_)})
        control->setAccessibleName(selectName);
    setAccessibleName(selectName);
    // A package that cannot be read has nothing to show: it is listed only to say so.
    const bool installed = theme_.state.installed && !theme_.unreadable;
    markButton_->setEnabled(installed);
    thumbnailButton_->setEnabled(installed);
    titleButton_->setEnabled(installed);
    refreshAssignment();
    refreshState();
}

// The symbol is set before the early return on purpose. A new row that is not assigned has false
// on both sides of the comparison, and would otherwise return without ever getting its mark. The
// repaint is needed only for the tinted background, hence only on a change.
void ThemeRow::refreshAssignment() {
    const bool assigned = model_->isAssignedToSelectedDisplay(theme_.name);
    setThemesPageSymbol(markButton_, assigned ? assignedSymbol : unassignedSymbol);
    if (assigned == assigned_) return;
    assigned_ = assigned;
    update();
}

// The button and the progress bar take turns in the column. Downloads are looked up by theme id,
// whereas assignment goes by name.
void ThemeRow::refreshState() {
    const bool installed = theme_.state.installed;
    const bool downloading = model_->library() && model_->library()->isDownloading(theme_.id);
    primaryButton_->setVisible(!downloading);
    progress_->setVisible(downloading);
    primaryButton_->setText(installed ? tr("Preview") : tr("Get"));
    primaryButton_->setEnabled(!theme_.unreadable);
    primaryButton_->setToolTip(installed ? tr("Preview this theme on the selected display.")
                                         : tr("Download and install this theme."));
}

double ThemeRow::optionsOpacity() const { return optionsEffect_->opacity(); }

void ThemeRow::fillMenu(QMenu* menu) {
    // The "Options" menu is the same object at each opening, so without clearing it the entries
    // would pile up.
    menu->clear();
    const bool installed = theme_.state.installed;
    // A theme without a catalog entry counts as custom, which decides between "Delete" and
    // "Uninstall" below.
    const bool custom = !theme_.catalogEntry.has_value();
    const bool testing = model_->library() && model_->library()->isTestingMode();
    const bool fallback = theme_.name == Break::Display::defaultTheme;

    menu->addAction(tr("Get Info"), this, [this] {
        if (actions_.info) actions_.info();
    });
    // Editing needs a theme that is installed or the default one, and then either testing mode or
    // a custom theme marked editable. An installed catalog theme thus gets the entry only in
    // testing mode, and the menu has four entries instead of five otherwise.
    if ((installed || fallback) && ((custom && theme_.info.editable) || testing))
        menu->addAction(tr("Edit Theme…"), this, [this] {
            if (actions_.edit) actions_.edit(theme_.name);
        });
    menu->addAction(tr("Duplicate Theme…"), this, &ThemeRow::duplicate)->setEnabled(installed && !theme_.unreadable);
    QAction* hide = menu->addAction(theme_.state.hidden ? tr("Unhide Theme") : tr("Hide Theme"), this, [this] {
        if (model_->library()) model_->library()->toggleHidden(theme_);
    });
    // The default theme can be hidden only in testing mode, and it can never be removed from this
    // menu.
    hide->setEnabled(!fallback || testing);
    QAction* remove = menu->addAction(custom ? tr("Delete Theme…") : tr("Uninstall Theme…"), this, [this] {
        if (actions_.remove) actions_.remove();
    });
    remove->setProperty("destructive", true);
    remove->setEnabled(installed && !fallback);
}

// All selecting controls and the empty row area end here, so the check for an unreadable theme
// covers them all. The last argument is true for the user's own click; the page controller passes
// false when the editor finishes.
void ThemeRow::select() {
    if (!theme_.unreadable) model_->toggle(theme_.name, theme_.state.installed, true);
}

void ThemeRow::duplicate() {
    if (!editor_) return;
    // The editor opens on the copy's name, not on this theme, and stays closed when no copy was
    // made.
    if (const auto copy = editor_->duplicateThemeNamed(theme_.name); copy && actions_.edit) actions_.edit(*copy);
}

// Also called at the end of the constructor, to give the menu button its resting opacity before
// the pointer first arrives.
void ThemeRow::setHovering(bool hovering) {
    hovering_ = hovering;
    // Faint enough to let the row's own text lead, never so faint that it looks unavailable.
    optionsEffect_->setOpacity(hovering ? 1.0 : 0.85);
}

void ThemeRow::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QFrame::enterEvent(event);
}

void ThemeRow::leaveEvent(QEvent* event) {
    setHovering(false);
    QFrame::leaveEvent(event);
}

void ThemeRow::mouseReleaseEvent(QMouseEvent* event) {
    // An empty part of the row selects like its buttons do.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && theme_.state.installed) {
        select();
        event->accept();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void ThemeRow::contextMenuEvent(QContextMenuEvent* event) {
    // exec() returns only once the menu has closed, so the menu can live on the stack.
    QMenu menu(this);
    fillMenu(&menu);
    menu.exec(event->globalPos());
}

void ThemeRow::paintEvent(QPaintEvent* event) {
    // The tint is filled before the frame is drawn, and the child widgets paint later still, so
    // the text stays on top of it.
    if (assigned_) {
        QPainter painter(this);
        QColor accent = palette().color(QPalette::Highlight);
        accent.setAlphaF(static_cast<float>(assignedOpacity));
        painter.fillRect(rect(), accent);
    }
    QFrame::paintEvent(event);
}

}  // namespace lumivex
