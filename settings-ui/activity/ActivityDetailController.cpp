/*
 * Builds a settings pane whose header controls belong to the pane but act through whichever page
 * its container currently shows. A page is chosen by identifier, from the saved default or a
 * segment click, and passes through displayPageWithIdentifier, which hands it the shared accessory
 * views, then records and saves the choice. Header clicks and slider moves are forwarded to the
 * current page and followed by maintainControls, which refreshes the page, the visibility of the
 * controls and any unsaved settings. buildView has to run before prepare, because prepare copies
 * the widget pointers into the accessory views.
 */
#include "settings-ui/activity/ActivityDetailController.h"

#include "core/widgets/SymbolIcons.h"
#include "settings-ui/base/SettingsHost.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace lumivex {

std::shared_ptr<ActivityDetailAccessoryViews> activityAccessoryViews(const AbstractPageController& page) {
    // The pointer form of any_cast gives null instead of throwing when the page holds nothing or
    // another type. The match is exact, so the pane has to store precisely this shared_ptr type.
    if (const auto* views = std::any_cast<std::shared_ptr<ActivityDetailAccessoryViews>>(&page.accessoryViews()))
        return *views;
    return nullptr;
}

ActivityDetailController::ActivityDetailController(std::shared_ptr<SettingsContext> context, QObject* parent)
    : AbstractDetailController(std::move(context), parent) {
    setObjectName(identifier());
}

void ActivityDetailController::buildView(QWidget* view) {
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QWidget(view);
    header->setObjectName(QStringLiteral("pageButtonsView"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 12, 8);
    activityButton_ = new QToolButton(header);
    activityButton_->setObjectName(QStringLiteral("activityButton"));
    activityButton_->setToolTip(QStringLiteral("Activity Options"));
    activityButton_->setIcon(zarvo_symbolImage(QStringLiteral("PopupAddTemplate")));
    // Acts on press, so its menu opens while the button is held.
    connect(activityButton_, &QToolButton::pressed, this, [this] { activityOptions(activityButton_); });
    row->addWidget(activityButton_);
    zoomContainer_ = new QWidget(header);
    zoomContainer_->setObjectName(QStringLiteral("zoomContainerView"));
    auto* zoomRow = new QHBoxLayout(zoomContainer_);
    zoomRow->setContentsMargins(0, 0, 0, 0);
    zoomSlider_ = new QSlider(Qt::Horizontal, zoomContainer_);
    zoomSlider_->setObjectName(QStringLiteral("zoomSlider"));
    zoomSlider_->setFixedWidth(110);
    zoomSlider_->setToolTip(QStringLiteral("Zoom the timelines in or out."));
    // valueChanged also fires when code sets the slider, so a page that moves it while being
    // refreshed comes back through zoom and maintainControls. That settles once the value stops
    // changing, as Qt does not signal an equal value.
    connect(zoomSlider_, &QSlider::valueChanged, this, [this] { zoom(zoomSlider_); });
    zoomRow->addWidget(zoomSlider_);
    zoomLabel_ = new QLabel(zoomContainer_);
    zoomLabel_->setObjectName(QStringLiteral("zoomLabel"));
    zoomLabel_->setMinimumWidth(90);
    // Starts hidden, and maintainControls leaves it alone; a page can reach it through the
    // accessory views.
    zoomLabel_->hide();
    zoomRow->addWidget(zoomLabel_);
    row->addWidget(zoomContainer_);
    row->addStretch();
    segments_ = new QButtonGroup(this);
    segments_->setExclusive(true);
    const QStringList titles = {QStringLiteral("Activity"), QStringLiteral("Statistics")};
    const QStringList pages = {activityPage, statisticsPage};
    // The loop index becomes the button's id, which pageSegmentChanged and updatePageButtons rely
    // on: 0 is Activity, 1 is Statistics. Reordering the lists means changing both methods.
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new QToolButton(header);
        button->setText(titles[i]);
        button->setCheckable(true);
        button->setObjectName(pages[i]);
        segments_->addButton(button, i);
        row->addWidget(button);
    }
    // idClicked comes from clicks and not from setChecked, so updatePageButtons can mark a segment
    // without starting another page switch.
    connect(segments_, &QButtonGroup::idClicked, this, &ActivityDetailController::pageSegmentChanged);
    row->addStretch();
    shareButton_ = new QToolButton(header);
    shareButton_->setObjectName(QStringLiteral("shareButton"));
    shareButton_->setToolTip(QStringLiteral("Share"));
    shareButton_->setIcon(zarvo_symbolImage(QStringLiteral("square.and.arrow.up")));
    connect(shareButton_, &QToolButton::pressed, this, [this] { share(shareButton_); });
    row->addWidget(shareButton_);
    layout->addWidget(header);

    container_ = new ZarvoContainerViewController(this);
    container_->setStoryboard(storyboard());
    addChildViewController(container_);
    layout->addWidget(container_->view(), 1);
}

AbstractPageController* ActivityDetailController::pageController() const {
    return container_ ? qobject_cast<AbstractPageController*>(container_->currentViewController()) : nullptr;
}

QToolButton* ActivityDetailController::segment(int index) const {
    return segments_ ? qobject_cast<QToolButton*>(segments_->button(index)) : nullptr;
}

bool ActivityDetailController::prepare() {
    QString page = context()->defaults->stringForKey(activityPageKey).value_or(activityPage);
    // The change log is shown only when asked for.
    if (page == logPage) page = activityPage;
    // Set at once, so pageIdentifier() already answers during the delay before the page is
    // displayed.
    pageIdentifier_ = page;
    QPointer<ActivityDetailController> self = this;
    // The pane may be destroyed within the 0.1 s, hence the guarded pointer and the page name
    // captured by value.
    context()->queue->asyncAfter(0.1, [self, page] {
        if (self) self->displayPageWithIdentifier(page);
    });
    accessoryViews_ = std::make_shared<ActivityDetailAccessoryViews>();
    accessoryViews_->activityButton = activityButton_;
    accessoryViews_->zoomSlider = zoomSlider_;
    accessoryViews_->zoomLabel = zoomLabel_;
    accessoryViews_->shareButton = shareButton_;
    return AbstractDetailController::prepare();
}

// Switches pages through two callbacks: the first gives the page its header controls, the second
// updates the pane's own state. Until the second runs, pageIdentifier_ still names the earlier
// page. The identifier is copied into it because the caller's reference may be gone by then.
void ActivityDetailController::displayPageWithIdentifier(const QString& identifier) {
    if (!container_) return;
    if (container_->storyboard() != storyboard()) container_->setStoryboard(storyboard());
    QPointer<ActivityDetailController> self = this;
    container_->selectViewControllerWithIdentifier(
        identifier, TransitionOptions::None,
        [self](ViewController* page) {
            if (auto* controller = qobject_cast<AbstractPageController*>(page); controller && self)
                controller->setAccessoryViews(self->accessoryViews_);
        },
        [self, identifier] {
            if (!self) return;
            self->pageIdentifier_ = identifier;
            // The log page is saved here too, which is why prepare has to replace it when reading
            // the value back.
            self->context()->defaults->setObject(identifier, activityPageKey);
            self->maintainControls();
            self->updatePageButtons();
        });
}

void ActivityDetailController::pageSegmentChanged(int index) {
    if (index == 0) gotoActivityPage();
    if (index == 1) gotoStatisticsPage();
}

void ActivityDetailController::updatePageButtons() {
    // Pages without a segment fall to 0: with the log page shown, the Activity segment is checked.
    if (QToolButton* button = segment(pageIdentifier_ == statisticsPage ? 1 : 0)) button->setChecked(true);
}

// The page is refreshed before it is asked which controls it wants. With no page, the activity
// button, share button and zoom container are all hidden.
bool ActivityDetailController::maintainControls() {
    AbstractPageController* page = pageController();
    if (page) page->maintainPageControls();
    // One check covers the three widgets, since buildView creates them together.
    if (activityButton_) {
        activityButton_->setVisible(page && page->wantAddButton());
        shareButton_->setVisible(page && page->wantShareButton());
        zoomContainer_->setVisible(page && page->wantSlider());
    }
    if (context()->host && context()->host->settingsHasChanges()) saveSettings();
    return AbstractDetailController::maintainControls();
}

bool ActivityDetailController::validate() {
    // A page that refuses ends validation before the base class is asked; having no page is no
    // objection.
    if (AbstractPageController* page = pageController(); page && !page->validate()) return false;
    return AbstractDetailController::validate();
}

void ActivityDetailController::activityOptions(QObject* sender) {
    if (AbstractPageController* page = pageController()) page->performAddButton(sender);
    // Runs after the page has handled the press, so changes it made to the settings are saved and
    // the header follows its new state.
    maintainControls();
}

void ActivityDetailController::share(QObject* sender) {
    if (AbstractPageController* page = pageController()) page->performShareButton(sender);
    maintainControls();
}

void ActivityDetailController::zoom(QObject* sender) {
    if (AbstractPageController* page = pageController()) page->performSlider(sender);
    maintainControls();
}

}  // namespace lumivex
