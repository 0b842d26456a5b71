/*
 * Shows one page of the selected break at a time inside a container, under a row of segments and
 * two buttons. Opening the pane, a segment click and the goto methods all lead to
 * displayPageWithIdentifier, which gives the new page the break, then records the page's
 * identifier, stores it and refreshes the header. That recorded identifier decides which segment
 * is checked, what the buttons look like and what a reload acts on. Edits end in maintainControls,
 * which asks for a delayed save whenever the break has changes.
 */
#include "settings-ui/BreakDetailController.h"

#include "core/widgets/SymbolIcons.h"
#include "core/widgets/ZarvoContainerViewController.h"
#include "model/break/BreakBridge.h"
#include "settings-ui/base/SettingsHost.h"
#include "themes/page/ThemesPageController.h"

#include <QAction>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace lumivex {

namespace {
// Runs parallel to pageIdentifiers: position 2 is "Themes" here and "breakThemesPage" there. Both
// lists must keep the same order and length, because buildView indexes them together.
const QStringList segmentTitles = {QStringLiteral("Name"), QStringLiteral("Schedule"), QStringLiteral("Themes"),
                                   QStringLiteral("Appearance"), QStringLiteral("Actions")};
}

BreakDetailController::BreakDetailController(std::shared_ptr<SettingsContext> context, QObject* parent)
    : AbstractDetailController(std::move(context), parent) {
    setObjectName(identifier());
}

// With the key gone, prepare finds nothing stored and falls back to the Schedule page.
void BreakDetailController::resetPageToName(UserDefaults& defaults) { defaults.removeObjectForKey(breakPageKey); }

void BreakDetailController::buildView(QWidget* view) {
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QWidget(view);
    header->setObjectName(QStringLiteral("pageButtonsView"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 12, 8);
    // The segments stay centred, and still, whichever page shows the trailing buttons: the
    // two sides share the spare width equally and the buttons come and go inside their side.
    auto* leading = new QWidget(header);
    row->addWidget(leading, 1);
    segments_ = new QButtonGroup(this);
    segments_->setExclusive(true);
    for (int i = 0; i < segmentTitles.size(); ++i) {
        auto* button = new QToolButton(header);
        button->setText(segmentTitles[i]);
        button->setCheckable(true);
        button->setObjectName(pageIdentifiers[i]);
        // The button's id is its index in pageIdentifiers, which is how pageSegmentChanged gets
        // from a click to a page.
        segments_->addButton(button, i);
        row->addWidget(button);
    }
    connect(segments_, &QButtonGroup::idClicked, this, &BreakDetailController::pageSegmentChanged);
    auto* trailing = new QWidget(header);
    auto* trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->addStretch();
    row->addWidget(trailing, 1);
    addButton_ = new QToolButton(trailing);
    addButton_->setObjectName(QStringLiteral("addButton"));
    addButton_->setText(QStringLiteral("Add"));
    addButton_->setIcon(zarvo_symbolImage(QStringLiteral("PopupAddTemplate")));
    // Acts on press, so its menu opens while the button is held.
    connect(addButton_, &QToolButton::pressed, this, [this] { addItem(addButton_); });
    trailingRow->addWidget(addButton_);
    themesOptionsButton_ = new QToolButton(trailing);
    themesOptionsButton_->setObjectName(QStringLiteral("themesOptionsButton"));
    themesOptionsButton_->setAccessibleName(QStringLiteral("Themes Options"));
    themesOptionsButton_->setIcon(zarvo_symbolImage(QStringLiteral("paintpalette")));
    themesOptionsButton_->setToolTip(QStringLiteral("Choose which themes to show, or reload them."));
    connect(themesOptionsButton_, &QToolButton::clicked, this, [this] {
        // The cast gives null when another page is showing, and the click then does nothing.
        if (auto* page = qobject_cast<ThemesPageController*>(pageController()))
            page->showThemeOptions(themesOptionsButton_);
    });
    trailingRow->addWidget(themesOptionsButton_);
    // The buttons' side keeps room for both buttons whichever page shows: in a narrow pane the
    // segments then sit a little left of the middle, but do not move from page to page.
    trailing->setMinimumWidth(addButton_->sizeHint().width() + trailingRow->spacing() +
                              themesOptionsButton_->sizeHint().width());
    layout->addWidget(header);

    container_ = new ZarvoContainerViewController(this);
    container_->setStoryboard(storyboard());
    addChildViewController(container_);
    layout->addWidget(container_->view(), 1);
}

// Null before buildView has run, after the container is destroyed, or while the container shows
// something that is not a settings page. Callers check for this.
AbstractPageController* BreakDetailController::pageController() const {
    return container_ ? qobject_cast<AbstractPageController*>(container_->currentViewController()) : nullptr;
}

// An index outside 0 to 4 gives null, as the group has no button with that id.
QToolButton* BreakDetailController::segment(int index) const {
    return segments_ ? qobject_cast<QToolButton*>(segments_->button(index)) : nullptr;
}

// Picks the page to open and leaves the break itself alone. For example, a stored Appearance page
// with a break of duration 0 opens Actions, and once that page is shown its identifier replaces
// the stored one.
bool BreakDetailController::prepare() {
    const auto stored = context()->defaults->stringForKey(breakPageKey);
    QString page = stored.value_or(QStringLiteral("breakSchedulePage"));
    const auto item = breakItem();
    // A break without a duration has no Appearance page.
    if (stored && item && item->durationTimeInterval() == 0 && page == QStringLiteral("breakAppearancePage"))
        page = QStringLiteral("breakActionsPage");
    // The pane may be destroyed before the delayed call runs, so the call holds a guarded pointer
    // and checks it first.
    QPointer<BreakDetailController> self = this;
    context()->queue->asyncAfter(0.1, [self, page] {
        if (self) self->displayPageWithIdentifier(page);
    });
    return AbstractDetailController::prepare();
}

void BreakDetailController::displayPageWithIdentifier(const QString& identifier) {
    if (!container_) return;
    // Sets the storyboard again only when it differs from the one the container already has.
    if (container_->storyboard() != storyboard()) container_->setStoryboard(storyboard());
    QPointer<BreakDetailController> self = this;
    container_->selectViewControllerWithIdentifier(
        identifier, TransitionOptions::None,
        [self](ViewController* page) {
            // The page receives the break here, before the second callback runs maintainControls
            // on it.
            if (auto* controller = qobject_cast<AbstractPageController*>(page); controller && self)
                controller->setBreakItem(self->breakItem());
        },
        [self, identifier] {
            if (!self) return;
            // The identifier has to change before the two calls below, since both read it:
            // maintainControls to tell the Themes page from the rest, updatePageButtons to find
            // the segment.
            self->pageIdentifier_ = identifier;
            self->context()->defaults->setObject(identifier, breakPageKey);
            self->maintainControls();
            self->updatePageButtons();
        });
}

// The click has already checked the new segment, but pageIdentifier_ changes only when the
// container reports the page as shown. Until then updatePageButtons puts the check back on the old
// page's segment, and the callback moves it once the switch is complete.
void BreakDetailController::pageSegmentChanged(int index) {
    if (index < 0 || index >= pageIdentifiers.size()) return;
    displayPageWithIdentifier(pageIdentifiers[index]);
    // The segment follows the page shown (an unknown page leaves the one before).
    updatePageButtons();
}

// Schedule is left out of the table because it is the fallback: "breakThemesPage" gives 2, while
// "breakSchedulePage", an unknown identifier or an empty one gives 1.
void BreakDetailController::updatePageButtons() {
    static const QHash<QString, int> indexes = {{QStringLiteral("breakNamePage"), 0},
                                                {QStringLiteral("breakAppearancePage"), 3},
                                                {QStringLiteral("breakThemesPage"), 2},
                                                {QStringLiteral("breakActionsPage"), 4}};
    if (QToolButton* button = segment(indexes.value(pageIdentifier_, 1))) button->setChecked(true);
}

// Brings the header into line with the page and the break, and is called after a page switch and
// after an added item. The page goes first, so changes it makes to the break are seen by the
// hasChanges test further down.
bool BreakDetailController::maintainControls() {
    AbstractPageController* page = pageController();
    if (page) page->maintainPageControls();
    const auto item = breakItem();
    const bool hasDuration = item && item->durationTimeInterval() > 0;
    const bool themes = pageIdentifier_ == QStringLiteral("breakThemesPage");
    // The segments and both buttons are created together in buildView, so this one test covers
    // them all.
    if (segments_) {
        segment(3)->setEnabled(hasDuration);
        addButton_->setVisible(page && page->wantAddButton());
        const QString image = themes ? QStringLiteral("AddTemplate") : QStringLiteral("PopupAddTemplate");
        addButton_->setProperty("imageName", image);
        addButton_->setIcon(zarvo_symbolImage(image));
        addButton_->setToolTip(themes ? QStringLiteral("Create a new theme.") : QStringLiteral("Add an action."));
        themesOptionsButton_->setVisible(themes);
        segment(2)->setEnabled(hasDuration);
    }
    if (item && item->hasChanges()) saveBreak();
    return AbstractDetailController::maintainControls();
}

// The page can refuse first, and the base class is asked only if it agrees or there is no page.
bool BreakDetailController::validate() {
    if (AbstractPageController* page = pageController(); page && !page->validate()) return false;
    return AbstractDetailController::validate();
}

// Asks for a save after saveDelay instead of writing at once. The undo reach ends right away, when
// the request is made, not when the save runs.
void BreakDetailController::saveBreak() {
    const auto item = breakItem();
    if (!item) return;
    SettingsHost* host = context()->host;
    // A change of the user's that Undo does not take back.
    if (host) host->endUndoReach();
    // The pending save does not keep the break alive: if the break is gone by then, nothing is
    // written.
    std::weak_ptr<BreakBridge> weak = item;
    // Keyed by the break: a pane shown again for another break never drops this one's save.
    context()->saves->request(item.get(), 1, saveDelay, [host, weak] {
        if (const auto b = weak.lock(); b && host) host->saveBreak(b);
    });
}

// Passes the break to the host at once, without going through the save queue.
void BreakDetailController::delayedSaveBreak() {
    if (const auto item = breakItem(); item && context()->host) context()->host->saveBreak(item);
}

// Lets the page do the adding, then runs maintainControls so that a changed break gets its save
// requested.
void BreakDetailController::addItem(QObject* sender) {
    if (AbstractPageController* page = pageController()) page->performAddButton(sender);
    maintainControls();
}

// The page shown decides what is reloaded: Actions reloads itself, Themes reloads its own list,
// and from a page such as Name the request goes to the host.
void BreakDetailController::reloadThemes() {
    AbstractPageController* page = pageController();
    if (page && pageIdentifier_ == QStringLiteral("breakActionsPage")) return page->reload();
    if (auto* themes = qobject_cast<ThemesPageController*>(page);
        themes && pageIdentifier_ == ThemesPageController::identifier())
        return themes->reloadThemes();
    if (context()->host) context()->host->reloadThemes();
}

// The title follows the same split as reloadThemes, which on the Actions page reloads that page
// and not the themes.
bool BreakDetailController::validateUserInterfaceItem(QAction* item) {
    if (item)
        item->setText(pageIdentifier_ == QStringLiteral("breakActionsPage") ? QStringLiteral("Reload Actions")
                                                                            : QStringLiteral("Reload Themes"));
    return true;
}

void BreakDetailController::viewDidLayout() {}

}  // namespace lumivex
