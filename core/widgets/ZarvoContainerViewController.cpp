/*
 * Replaces the current page of a container by one made from the storyboard. A selection runs in a
 * fixed order: instantiate, make current, run the setup handler, transition, then perform the
 * segue. The segue comes last and takes its destination from the current page, so that has to be
 * set first. Failures in making the page, in the transition and in the segue are caught separately
 * and logged.
 */
#include "core/widgets/ZarvoContainerViewController.h"

#include "core/widgets/ViewControllerHelpers.h"
#include "platform/Log.h"

#include <exception>

namespace lumivex {

namespace {

// An exception_ptr cannot be inspected directly, so it is rethrown here and the handlers read its
// text.
QString reasonOf(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

}  // namespace

void ZarvoContainerViewController::prepareForSegue(ZarvoContainerSegue& segue, QObject* sender) {
    Q_UNUSED(segue)
    Q_UNUSED(sender)
}

void ZarvoContainerViewController::performSegueWithIdentifier(const QString& identifier, QObject* sender) {
    ZarvoContainerSegue segue(identifier, this, current_);
    prepareForSegue(segue, sender);
    segue.perform();
}

void ZarvoContainerViewController::selectViewControllerWithIdentifier(
    const QString& identifier, TransitionOptions options, const std::function<void(ViewController*)>& setupHandler,
    const std::function<void()>& completionHandler) {
    QPointer<ViewController> old = current_;
    ViewController* page = nullptr;
    try {
        if (!storyboard())
            throw std::invalid_argument(QStringLiteral("%1 has no storyboard").arg(description(this)).toStdString());
        page = storyboard()->instantiateControllerWithIdentifier(identifier);
    } catch (...) {
        log::line(QStringLiteral("Exception instantiating controller for %1 from %2: %3")
                      .arg(identifier, description(old), reasonOf(std::current_exception())));
        return;
    }
    if (!page) return;

    // Set before the handler and the transition, so both already see the new page as the current
    // one.
    current_ = page;
    if (setupHandler) setupHandler(page);

    // A page of ours that leaves is ours alone from then on; one that was not ours is left alone.
    const bool ownedOld = old && old->parentViewController() == this;
    const auto completion = [old, ownedOld, completionHandler] {
        // The old page is deleted only if it belonged here and has no parent by now. The guarded
        // pointer turns null if something else deleted it first, and deleteLater lets page code
        // still on the call stack finish.
        if (ownedOld && old && !old->parentViewController()) old->deleteLater();
        if (completionHandler) completionHandler();
    };
    const auto logTransitionFailure = [&](std::exception_ptr failure) {
        log::line(QStringLiteral("Exception transitioning from %1 to %2: %3")
                      .arg(description(old), description(page), reasonOf(failure)));
    };
    try {
        zarvo_transitionSubviewFromViewController(this, old, page, options, completion);
    } catch (...) {
        logTransitionFailure(std::current_exception());
        try {
            // The second attempt passes no old page, so the new one goes in without anything to
            // slide out.
            zarvo_transitionSubviewFromViewController(this, nullptr, page, options, completion);
        } catch (...) {
            logTransitionFailure(std::current_exception());
        }
    }
    // Performed once: a segue that fails is logged and not tried again.
    try {
        performSegueWithIdentifier(identifier, nullptr);
    } catch (...) {
        logTransitionFailure(std::current_exception());
    }
}

}  // namespace lumivex
