/*
 * Runs a paged setup dialog made of a window, a view controller that switches pages inside a
 * container, and a shared controller that owns both. Continue goes through next() to gotoOffset(),
 * which lets the shown page validate before it switches. Skip, Done, Escape and the title bar's
 * close end in SetupViewController::close(), which posts the closing notification and then has the
 * window controller save the frame, settle the idle detector setting and schedule its own
 * deletion.
 */
#include "app/SetupWindowController.h"

#include "app/AppDelegate.h"
#include "model/settings/Advanced.h"
#include "platform/UserDefaults.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumivex {

namespace {
QPointer<SetupWindowController> sharedController;
const QString frameKey = QStringLiteral("NSWindow Frame setupWindow");
}  // namespace

// ---- SetupWindow ----

SetupWindow::SetupWindow(SetupWindowController* controller) : QWidget(nullptr, Qt::Window), controller_(controller) {
    setWindowTitle(tr("Welcome to Lumivex"));
    // The window controller deletes the window in its destructor, so Qt must not delete it on
    // close as well.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void SetupWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // The controller answers with hide(), not close(), so no second close event follows from here.
    if (controller_ && controller_->viewController()) controller_->viewController()->close();
}

void SetupWindow::keyPressEvent(QKeyEvent* event) {
    // Escape leaves the assistant as its title bar's close does; a control that takes Escape
    // itself (an open menu) keeps it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- SetupViewController ----

SetupViewController::SetupViewController(SetupWindowController* windowController, std::shared_ptr<SetupContext> context)
    : windowController_(windowController), context_(std::move(context)) {}

QWidget* SetupViewController::loadView() {
    auto* view = new QWidget();
    auto* layout = new QVBoxLayout(view);
    container_ = new ZarvoContainerViewController(this);
    addChildViewController(container_);
    auto storyboard = Storyboard::create(QStringLiteral("Setup"));
    // The factories hold their own share of the context, so both pages work on the same object.
    const auto context = context_;
    storyboard->registerController(QStringLiteral("setupBreaks"), [context] { return new BreaksSetupController(context); });
    storyboard->registerController(QStringLiteral("setupIdle"), [context] { return new IdleSetupController(context); });
    container_->setStoryboard(storyboard);
    container_->view()->setMinimumSize(520, 260);
    layout->addWidget(container_->view(), 1);
    auto* buttons = new QHBoxLayout();
    previous_ = new QPushButton(tr("Skip"), view);
    continue_ = new QPushButton(tr("Continue"), view);
    continue_->setDefault(true);
    buttons->addWidget(previous_);
    buttons->addStretch();
    buttons->addWidget(continue_);
    layout->addLayout(buttons);
    connect(previous_, &QPushButton::clicked, this, [this] { previous(); });
    connect(continue_, &QPushButton::clicked, this, [this] { next(); });
    return view;
}

AbstractSetupController* SetupViewController::currentPage() const {
    return container_ ? qobject_cast<AbstractSetupController*>(container_->currentViewController()) : nullptr;
}

void SetupViewController::gotoOffset(qint64 offset) {
    // Makes sure the view is loaded: container_ and both buttons are null until loadView() has
    // run.
    view();
    // Going back validates too, so a page that fails keeps the user on it in both directions.
    if (AbstractSetupController* page = currentPage(); page && !page->validate()) return;
    // With no page shown, the offset is ignored and the first page is chosen. A step back from
    // index 0 gives -1, which is huge once unsigned, so the bound check below rejects it just as
    // it rejects index 2 of two pages.
    const quint64 index = offset == 0 || currentIndex_ == noPageShown ? 0 : quint64(qint64(currentIndex_) + offset);
    if (index >= quint64(identifiers_.size())) return;
    currentIndex_ = index;
    container_->selectViewControllerWithIdentifier(
        identifiers_.at(int(index)), offset > 0 ? TransitionOptions::SlideLeft : TransitionOptions::SlideRight,
        nullptr, nullptr);
    maintainControls();
    // Space or Return goes on with the assistant.
    continue_->setFocus();
}

bool SetupViewController::maintainControls() {
    previous_->setText(currentIndex_ == 0 ? tr("Skip") : tr("Go Back"));
    // With two pages, index 1 gives 1 + 1 >= 2 and the button reads Done; index 0 gives 1 and it
    // reads Continue.
    continue_->setText(currentIndex_ + 1 >= quint64(identifiers_.size()) ? tr("Done") : tr("Continue"));
    return true;
}

void SetupViewController::previous() {
    if (currentIndex_ == 0 || currentIndex_ == noPageShown) {
        close();
        return;
    }
    gotoOffset(-1);
}

void SetupViewController::next() {
    // noPageShown is the largest signed value, so adding 1 does not wrap to 0 in the unsigned
    // type; with no page shown this falls through to close().
    if (currentIndex_ + 1 < quint64(identifiers_.size())) {
        gotoOffset(1);
        return;
    }
    // The last page is checked here because gotoOffset(), which checks the others, is not called
    // for it.
    if (AbstractSetupController* page = currentPage(); page && !page->validate()) return;
    close();
}

void SetupViewController::close() {
    if (closing_) return;
    closing_ = true;
    // Posted before the window goes, so the launch continues while idle detection still waits.
    if (windowController_) windowController_->center()->post(AppDelegate::setupAssistantDidCloseNotification());
    if (windowController_) windowController_->close();
}

// ---- SetupWindowController ----

SetupWindowController* SetupWindowController::setupWindowController(std::shared_ptr<SchedulerControl> scheduler,
                                                                    std::shared_ptr<NotificationCenter> center) {
    if (!sharedController) sharedController = new SetupWindowController(std::move(scheduler), std::move(center));
    return sharedController;
}

SetupWindowController* SetupWindowController::current() { return sharedController; }

SetupWindowController::SetupWindowController(std::shared_ptr<SchedulerControl> scheduler,
                                             std::shared_ptr<NotificationCenter> center)
    : scheduler_(std::move(scheduler)), center_(std::move(center)) {
    auto context = std::make_shared<SetupContext>();
    context->scheduler = scheduler_;
    window_ = new SetupWindow(this);
    viewController_ = new SetupViewController(this, context);
    viewController_->setParent(this);
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(viewController_->view());
    // The container is embedded: show the first page.
    viewController_->gotoOffset(0);
    if (const auto frame = UserDefaults::standard()->dataForKey(frameKey)) window_->restoreGeometry(*frame);
}

// The window has no parent that would delete it.
SetupWindowController::~SetupWindowController() { delete window_; }

void SetupWindowController::showWindow() {
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void SetupWindowController::close() {
    if (closed_) return;
    closed_ = true;
    UserDefaults::standard()->setObject(window_->saveGeometry(), frameKey);
    window_->hide();
    if (const auto settings = scheduler_->settings()) {
        auto& advanced = *settings->document()->advanced();
        // A detector still at pendingSetup, as when the assistant is skipped, falls back to
        // eventMonitor; a value already chosen is kept.
        if (advanced.idleDetector() == Settings::Advanced::IdleDetector::pendingSetup)
            advanced.setIdleDetector(Settings::Advanced::IdleDetector::eventMonitor);
    }
    // Cleared at once because deleteLater() waits for the event loop: a request made before then
    // builds a new controller instead of getting this closed one.
    if (sharedController == this) sharedController = nullptr;
    deleteLater();
}

}  // namespace lumivex
