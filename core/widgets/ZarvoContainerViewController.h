#pragma once
// Shows one page (a child controller made from the storyboard by identifier) at a time inside its
// own view, switching pages at once or with a slide. Pages are owned by the container; a page that
// has left it is deleted once its transition is over.

#include "core/widgets/Storyboard.h"
#include "core/widgets/ViewController.h"
#include "core/widgets/ZarvoContainerSegue.h"

#include <functional>

namespace lumivex {

class ZarvoContainerViewController : public ViewController {
    Q_OBJECT
public:
    using ViewController::ViewController;

    ViewController* currentViewController() const { return current_; }
    void setCurrentViewController(ViewController* controller) { current_ = controller; }

    // Makes the page with the identifier, hands it to the setup handler, shows it in place of the
    // current page and performs the segue of that identifier once. Failures are logged, never
    // reported: an unknown identifier leaves everything as it was; a failed transition shows the
    // new page at once instead; a failed segue is not tried again.
    void selectViewControllerWithIdentifier(const QString& identifier, TransitionOptions options,
                                            const std::function<void(ViewController*)>& setupHandler,
                                            const std::function<void()>& completionHandler);

    // Makes a segue from this container to the current page, lets prepareForSegue see it and
    // performs it.
    void performSegueWithIdentifier(const QString& identifier, QObject* sender);

protected:
    // Subclasses configure the page being shown here; the container itself does nothing.
    virtual void prepareForSegue(ZarvoContainerSegue& segue, QObject* sender);

private:
    QPointer<ViewController> current_;
};

}  // namespace lumivex
