/*
 * Builds the pane's header and list and keeps the header in step with the manager, which holds the
 * query and the selected message. Typing and menu choices go down to the manager; its change
 * notification comes back through messagesDidChange, which reads the state afresh and hands it to
 * setShowingMessage to update the button, search field, label and timer. The event filter is
 * installed in viewWillAppear and removed in viewDidDisappear, which also stops the timer.
 * Callbacks handed to the view, the notification center, the timer and the filter hold a QPointer,
 * so they do nothing once the controller is gone.
 */
#include "messages/pane/MessagesDetailController.h"

#include "core/CalendarContext.h"
#include "core/widgets/SymbolIcons.h"
#include "messages/MessagesManager.h"
#include "messages/pane/MessagesPageRules.h"
#include "messages/pane/MessagesView.h"
#include "settings-ui/base/SettingsDestinationManager.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace lumivex {

namespace {

// Sees the application's events for the pane: key presses (the pane keeps only those of its own
// window) and wheel events (the swipe back).
class MessagesPaneEventFilter final : public QObject {
public:
    explicit MessagesPaneEventFilter(std::function<bool(QObject*, QEvent*)> handler) : handler_(std::move(handler)) {}
    // The filter sits on the application, so a true from the handler stops the event before its
    // receiver gets it; false lets it go on as usual.
    bool eventFilter(QObject* watched, QEvent* event) override { return handler_(watched, event); }

private:
    std::function<bool(QObject*, QEvent*)> handler_;
};

// Events reach a window first and then its widget; the widget's copy is the one looked at.
QWidget* widgetOf(QObject* object) { return qobject_cast<QWidget*>(object); }

}  // namespace

MessagesDetailController::MessagesDetailController(std::shared_ptr<SettingsContext> context, MessagesPaneServices services,
                                                   QObject* parent)
    : AbstractDetailController(std::move(context), parent), services_(std::move(services)) {
    // Services given by the caller win; only the empty ones get a default. This lambda captures
    // the context and not the controller, so copies of services_ passed to the view do not depend
    // on this object.
    if (!services_.openDestination) {
        services_.openDestination = [settings = this->context()](const QString& path) {
            SettingsDestinationManager::openDestination(path, *settings);
        };
    }
    if (!services_.openLink) services_.openLink = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    if (!services_.reducedMotion) services_.reducedMotion = this->context()->reducedMotion;
}

MessagesDetailController::~MessagesDetailController() {
    testingDateTimer_.reset();
    // viewDidDisappear normally removes the filter; this covers a controller destroyed while its
    // view is still showing.
    if (keyFilter_) qApp->removeEventFilter(keyFilter_.get());
}

QIcon MessagesDetailController::optionsImage() const {
    const qreal ratio = qApp->devicePixelRatio();
    // The pixmap is sized in device pixels but painted in logical ones: at a ratio of 2 it holds
    // 50 by 30 pixels, and the coordinates below still run over 25 by 15.
    QPixmap pixmap(QSize(25, 15) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QIcon symbol = zarvo_symbolImage(QStringLiteral("message"));
    if (!symbol.isNull()) symbol.paint(&painter, QRect(0, 0, 15, 15));
    // The small pop-up arrow beside it.
    QPainterPath arrow;
    arrow.moveTo(17, 4.75);
    arrow.lineTo(25, 4.75);
    arrow.lineTo(21, 10.25);
    arrow.closeSubpath();
    painter.fillPath(arrow, QApplication::palette().color(QPalette::ButtonText));
    return QIcon(pixmap);
}

void MessagesDetailController::buildView(QWidget* view) {
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 11, 0, 0);
    layout->setSpacing(10);
    auto* header = new QGridLayout;
    header->setContentsMargins(17, 0, 17, 0);
    header->setHorizontalSpacing(12);

    optionsButton_ = new QToolButton(view);
    optionsButton_->setFixedHeight(28);
    optionsButton_->setAutoRaise(false);
    // The menu opens as the mouse goes down; the back button acts as it comes up.
    connect(optionsButton_, &QToolButton::pressed, this, [this] {
        if (!isShowingMessage_) showOptionsMenu();
    });
    connect(optionsButton_, &QToolButton::clicked, this, [this] {
        if (isShowingMessage_) showMessagesIndex();
    });
    header->addWidget(optionsButton_, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);

    testingLabel_ = new QLabel(QStringLiteral("TESTING"), view);
    testingLabel_->setTextFormat(Qt::PlainText);
    QFont bold = testingLabel_->font();
    bold.setBold(true);
    testingLabel_->setFont(bold);
    QPalette red = testingLabel_->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    testingLabel_->setPalette(red);
    testingLabel_->setAlignment(Qt::AlignCenter);
    testingLabel_->setAccessibleName(tr("Messages testing mode"));
    header->addWidget(testingLabel_, 0, 1, Qt::AlignCenter);
    // The middle column takes all the spare width, which keeps the button at the left edge, the
    // search at the right and the label centred between them.
    header->setColumnStretch(1, 1);

    searchField_ = new QLineEdit(view);
    searchField_->setPlaceholderText(tr("Search Messages"));
    searchField_->setClearButtonEnabled(true);
    searchField_->setFixedWidth(260);
    // Filled in before textChanged is connected, so restoring the engine's query does not send it
    // straight back as a new search.
    if (services_.manager) searchField_->setText(services_.manager->searchQuery());
    // Every change searches at once.
    connect(searchField_, &QLineEdit::textChanged, this, &MessagesDetailController::searchChanged);
    header->addWidget(searchField_, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    layout->addLayout(header);

    separator_ = new QFrame(view);
    separator_->setFrameShape(QFrame::HLine);
    separator_->setFrameShadow(QFrame::Sunken);
    layout->addWidget(separator_);

    // The view keeps these callbacks, so they check a QPointer instead of relying on the
    // controller still being there.
    QPointer<MessagesDetailController> self(this);
    messagesView_ = new MessagesView(
        services_,
        // What the header shows follows the engine's record, not what the list believes it opened.
        [self](bool) {
            if (self && self->services_.manager) self->setShowingMessage(isMessageShown(*self->services_.manager));
        },
        [self] {
            if (self) self->showMessagesIndex();
        },
        view);
    layout->addWidget(messagesView_, 1);
}

bool MessagesDetailController::prepare() {
    if (services_.manager) {
        // The manager is prepared before its state is read, and the observer is added last, so the
        // header starts from the prepared state and later changes arrive through
        // messagesDidChange.
        services_.manager->prepare();
        setShowingMessage(isMessageShown(*services_.manager));
        if (const auto& center = services_.manager->services().center) {
            QPointer<MessagesDetailController> self(this);
            changeObserver_ = center->addObserver(SidebarMessages::didChangeNotification, [self](const Notification&) {
                if (self) self->messagesDidChange();
            });
        }
    }
    return AbstractDetailController::prepare();
}

// Brings everything that depends on the page in line with the flag. It is called on each engine
// change as well as on navigation, so it must stay harmless when nothing has changed.
void MessagesDetailController::setShowingMessage(bool showing) {
    isShowingMessage_ = showing;
    // Without a built view there are no widgets to update, and only the flag is kept.
    if (!optionsButton_) return;
    if (showing) {
        optionsButton_->setText(tr("Messages"));
        QIcon chevron = zarvo_symbolImage(QStringLiteral("chevron.left"));
        optionsButton_->setIcon(chevron);
        optionsButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        optionsButton_->setToolTip(tr("Back to Messages"));
        optionsButton_->setAccessibleName(tr("Back to Messages"));
        optionsButton_->setFixedWidth(backWidth);
    } else {
        optionsButton_->setText(QString());
        optionsButton_->setIcon(optionsImage());
        // Matches the logical size drawn by optionsImage, so the symbol and its arrow are not
        // scaled.
        optionsButton_->setIconSize(QSize(25, 15));
        optionsButton_->setToolButtonStyle(Qt::ToolButtonIconOnly);
        optionsButton_->setToolTip(tr("Messages Options"));
        optionsButton_->setAccessibleName(tr("Messages Options"));
        optionsButton_->setFixedWidth(optionsWidth);
    }
    searchField_->setVisible(!showing);
    updateTestingLabel();
    // Engine changes pass through here too, so a simulated date that is set or cleared while the
    // pane is open also starts or stops the timer.
    updateTestingTimer();
    if (isViewLoaded()) view()->updateGeometry();
}

void MessagesDetailController::showMessagesIndex() {
    if (!isShowingMessage_) return;
    // The selection is cleared before the header changes. If it stayed, the next change
    // notification would find the message still selected and turn the header back. The call below
    // also resets the header when there is no manager.
    if (services_.manager) services_.manager->setSelectedMessageID(std::nullopt);
    setShowingMessage(false);
}

void MessagesDetailController::searchChanged() {
    if (services_.manager) services_.manager->setSearchQuery(searchField_->text());
}

void MessagesDetailController::messagesDidChange() {
    if (!services_.manager || !searchField_) return;
    setShowingMessage(isMessageShown(*services_.manager));
    // Setting the text only when it differs matters while the user types: the notification may
    // stem from that very edit, and setText would move the cursor to the end of the field. When
    // the engine's query really is different, setText also runs searchChanged, which hands the
    // same query back.
    if (searchField_->text() != services_.manager->searchQuery()) searchField_->setText(services_.manager->searchQuery());
}

// Runs on every header update and on every timer tick. It reads the simulated date afresh each
// time, so the label follows a date that moves on.
void MessagesDetailController::updateTestingLabel() {
    if (!testingLabel_ || !services_.manager) return;
    const auto& manager = *services_.manager;
    if (const auto date = manager.simulatedMessageDate()) {
        const CalendarContext calendar = CalendarContext::current();
        // The day is taken after converting to the calendar's time zone, because one instant can
        // fall on different days: 23:30 UTC is already 00:30 of the next day at UTC+1.
        const QDate day = date->toQDateTime().toTimeZone(calendar.timeZone()).date();
        // The locale's month abbreviation, day and year.
        const QString text = calendar.locale().toString(day, QStringLiteral("MMM d, yyyy"));
        testingLabel_->setText(text);
        testingLabel_->setAccessibleName(tr("Simulated Messages date: ") + text);
    } else {
        testingLabel_->setText(QStringLiteral("TESTING"));
        testingLabel_->setAccessibleName(tr("Messages testing mode"));
    }
    const auto& defaults = manager.services().defaults;
    // Visibility depends on the testing-mode setting alone. A simulated date changes the text but
    // does not show the label by itself, and without defaults the label stays hidden.
    testingLabel_->setVisible(defaults && defaults->boolForKey(MessagesManager::testingModeKey));
}

// Compares whether a timer is wanted with whether one exists and acts only on a difference, so it
// can be called at any time without stacking timers. A timer is wanted while the view is visible
// and the manager has a simulated date; otherwise the label has nothing that changes by itself.
void MessagesDetailController::updateTestingTimer() {
    const bool inWindow = isViewLoaded() && view()->isVisible();
    const bool wanted = inWindow && services_.manager && services_.manager->simulatedMessageDate().has_value();
    if (wanted && !testingDateTimer_ && services_.timers) {
        QPointer<MessagesDetailController> self(this);
        testingDateTimer_ = services_.timers->scheduledTimer(testingInterval, true, [self](Timer&) {
            if (self) self->updateTestingLabel();
        });
    } else if (!wanted && testingDateTimer_) {
        testingDateTimer_->invalidate();
        testingDateTimer_.reset();
    }
}

// Needs a manager, which showOptionsMenu checks before calling. The check marks and enabled states
// are those of the moment, so a menu is built for each opening and not reused.
QMenu* MessagesDetailController::makeOptionsMenu() {
    auto* menu = new QMenu(optionsButton_);
    // The menu deletes itself when closed; lastMenu_ is a QPointer and turns null with it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Matched by position with the entries of messagesOptionsMenu: the empty function at index 1
    // stands for the separator, and index 2 is the receive switch. Adding, removing or moving an
    // entry there needs the same change here, or a title would run another entry's action.
    const QList<std::function<void()>> actions = {
        [this] { markAllRead(); },
        {},
        [this] { toggleReceiveMessages(); },
        [this] { toggleShowDuringBreaks(); },
        [this] { toggleShowPromotions(); },
    };
    const auto items = messagesOptionsMenu(*services_.manager);
    for (qsizetype i = 0; i < items.size(); ++i) {
        const MessagesMenuItem& item = items[i];
        if (item.title.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(item.title);
        action->setCheckable(item.checkable);
        action->setChecked(item.checked);
        action->setEnabled(item.enabled);
        connect(action, &QAction::triggered, this, actions[i]);
    }
    return menu;
}

void MessagesDetailController::showOptionsMenu() {
    if (!services_.manager || !optionsButton_) return;
    lastMenu_ = makeOptionsMenu();
    // Just below the button.
    lastMenu_->popup(optionsButton_->mapToGlobal(QPoint(0, optionsButton_->height() + 3)));
}

void MessagesDetailController::markAllRead() {
    if (services_.manager) services_.manager->markAllRead();
}

// Stores the opposite of the value the caller has just read from the manager, so a current value
// of true writes false. Both the manager and its defaults must exist. The notification is posted
// after the write, so observers, this controller among them, read the new setting.
void MessagesDetailController::toggle(bool current, const QString& key) {
    const auto& engine = services_.manager->services();
    engine.defaults->setBool(!current, key);
    if (engine.center) engine.center->post(SidebarMessages::didChangeNotification);
    if (isViewLoaded()) view()->updateGeometry();
}

void MessagesDetailController::toggleReceiveMessages() {
    toggle(services_.manager->receivesMessages(), MessagesManager::receiveKey);
}

void MessagesDetailController::toggleShowDuringBreaks() {
    toggle(services_.manager->showsBreakMessages(), MessagesManager::showDuringBreaksKey);
}

void MessagesDetailController::toggleShowPromotions() {
    toggle(services_.manager->showsPromotionalMessages(), MessagesManager::showPromotionsKey);
}

void MessagesDetailController::viewWillAppear() {
    AbstractDetailController::viewWillAppear();
    updateTestingTimer();
    // The view can appear more than once; a filter that is already installed is kept, so one event
    // is not handled twice.
    if (!keyFilter_) {
        QPointer<MessagesDetailController> self(this);
        keyFilter_ = std::make_unique<MessagesPaneEventFilter>([self](QObject* watched, QEvent* event) {
            if (!self) return false;
            if (event->type() == QEvent::KeyPress) return self->handleKey(watched, static_cast<QKeyEvent*>(event));
            if (event->type() == QEvent::Wheel && self->messagesView_) {
                QWidget* widget = widgetOf(watched);
                // isAncestorOf is false for the widget itself, so the list is compared separately.
                // Wheel events elsewhere in the application, and those addressed to objects that
                // are not widgets, pass through untouched.
                if (!widget || !(widget == self->messagesView_ || self->messagesView_->isAncestorOf(widget))) return false;
                auto* wheel = static_cast<QWheelEvent*>(event);
                // The view's answer decides whether the event is swallowed: true keeps it from
                // also scrolling the list.
                return self->messagesView_->handleWheel(wheel->phase(), wheel->pixelDelta(), wheel->inverted());
            }
            return false;
        });
        qApp->installEventFilter(keyFilter_.get());
    }
}

void MessagesDetailController::viewDidDisappear() {
    // Stops the timer directly and not through updateTestingTimer, whose answer depends on whether
    // the view still reports itself as visible.
    if (testingDateTimer_) testingDateTimer_->invalidate();
    testingDateTimer_.reset();
    if (keyFilter_) {
        qApp->removeEventFilter(keyFilter_.get());
        keyFilter_.reset();
    }
    AbstractDetailController::viewDidDisappear();
}

bool MessagesDetailController::handleKey(QObject* receiver, QKeyEvent* event) {
    if (!isViewLoaded()) return false;
    // Only key presses meant for the pane's own window; another window's Ctrl+F is its own.
    QWidget* target = widgetOf(receiver);
    if (!target || target->window() != view()->window()) return false;
    // The keypad flag only tells where a key sits, so it is dropped before the comparison. The
    // remaining modifiers must match exactly: Ctrl+F is taken, Ctrl+Shift+F is not.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_F && modifiers == Qt::ControlModifier) {
        // The search field is hidden while a message is shown, so the index has to come back
        // first; a hidden field could not take the focus.
        showMessagesIndex();
        if (view()->window() && view()->isVisible()) {
            view()->window()->activateWindow();
            searchField_->setFocus(Qt::ShortcutFocusReason);
        }
        return true;
    }
    // Escape is taken only while the focused search field holds text. The first press clears the
    // search; a second finds the field empty and goes on to whatever else handles Escape.
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier && QApplication::focusWidget() == searchField_ &&
        !searchField_->text().isEmpty()) {
        searchField_->clear();
        if (services_.manager) services_.manager->setSearchQuery(searchField_->text());
        return true;
    }
    return false;
}

}  // namespace lumivex
