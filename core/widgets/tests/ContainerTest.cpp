/*
 * Drives a container that shows one page at a time, chosen by a storyboard identifier, and then
 * the functions that swap child controllers without such a container. The fixture's storyboard can
 * make a page, return null or throw, so the same call is followed through success and failure. A
 * selection makes the page, shows it to a setup callback and to prepareForSegue, and reports the
 * end through a completion callback. Replaced pages are deleted later, not at once, so the tests
 * flush the deferred deletes before they look. Captured log lines show which failures were caught
 * and reported.
 */
#include "core/widgets/ViewControllerHelpers.h"
#include "core/widgets/ViewHelpers.h"
#include "core/widgets/ZarvoContainerViewController.h"
#include "WidgetPrinters.h"
#include "platform/testing/LogCapture.h"

#include <QLabel>
#include <QLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace lumivex;

namespace {

// A page whose view is a label with its name.
class Page : public ViewController {
public:
    explicit Page(QString name) : name_(std::move(name)) { setObjectName(name_); }
    QString configuredBy;

protected:
    // The label gets no parent here, so a parentWidget() seen later was given by the code that
    // placed the view.
    QWidget* loadView() override { return new QLabel(name_); }

private:
    QString name_;
};

class Container : public ZarvoContainerViewController {
public:
    int segues = 0;
    QString lastSegue;
    bool failSegue = false;

protected:
    // The count and identifier are recorded before the possible throw, so a test can tell a segue
    // that failed once from one that was tried again.
    void prepareForSegue(ZarvoContainerSegue& segue, QObject* sender) override {
        ++segues;
        lastSegue = segue.identifier();
        EXPECT_EQ(segue.sourceController(), this);
        EXPECT_EQ(sender, nullptr);
        if (failSegue) throw std::runtime_error("no segue here");
        // Page has no Q_OBJECT macro, so qobject_cast can't pick it out and dynamic_cast is
        // needed.
        if (auto* page = dynamic_cast<Page*>(segue.destinationController())) page->configuredBy = segue.identifier();
    }
};

struct ContainerFixture : ::testing::Test {
    std::shared_ptr<Storyboard> storyboard = Storyboard::create("Settings");
    Container container;
    // Declared after container and so destroyed before it; container's view, by then inside this
    // window, goes with the window.
    QWidget window;
    // Shared by both page identifiers, so each new page gets a name of its own: selecting general,
    // then breaks, gives "general 1" and "breaks 2".
    int made = 0;

    void SetUp() override {
        for (const char* name : {"general", "breaks"}) {
            // Capturing name copies only the pointer, which stays valid because it points to a
            // string literal.
            storyboard->registerController(name, [this, name] {
                ++made;
                return new Page(QStringLiteral("%1 %2").arg(name).arg(made));
            });
        }
        storyboard->registerController("nothing", [] { return nullptr; });
        // The return type is spelled out because a body that only throws would deduce void.
        storyboard->registerController("broken", []() -> ViewController* { throw std::runtime_error("bad nib"); });
        container.setStoryboard(storyboard);
        window.resize(300, 200);
        zarvo_addFullyConstrainedSubview(&window, container.view());
    }

    // Uses isHidden() because isVisible() is false for every child as long as the window itself is
    // not shown, as in FirstSelectionShowsThePageAtOnce. Only direct children are looked at, so
    // widgets inside a page don't count as pages.
    QList<QWidget*> shownViews() {
        QList<QWidget*> views;
        for (QWidget* child : container.view()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->isHidden()) views << child;
        return views;
    }
};

}  // namespace

TEST_F(ContainerFixture, FirstSelectionShowsThePageAtOnce) {
    int completions = 0;
    ViewController* setUp = nullptr;
    // A slide is asked for although there is no page to slide from; the completion must then run
    // before this call returns.
    container.selectViewControllerWithIdentifier("general", TransitionOptions::SlideLeft,
                                                 [&](ViewController* page) {
                                                     setUp = page;
                                                     EXPECT_FALSE(page->isViewLoaded());  // before it is shown
                                                 },
                                                 [&] { ++completions; });
    auto* page = qobject_cast<ViewController*>(container.currentViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->objectName(), "general 1");
    EXPECT_EQ(setUp, page);
    EXPECT_EQ(completions, 1);  // no animation for the first page
    EXPECT_EQ(container.childViewControllers(), QList<ViewController*>{page});
    EXPECT_EQ(page->view()->parentWidget(), container.view());
    EXPECT_EQ(shownViews(), QList<QWidget*>{page->view()});
    EXPECT_EQ(container.segues, 1);
    EXPECT_EQ(static_cast<Page*>(page)->configuredBy, "general");
    EXPECT_EQ(page->storyboard(), storyboard);
}

TEST_F(ContainerFixture, PagingReplacesTheFirstInstanceWithANewOne) {
    for (TransitionOptions options : {TransitionOptions::None, TransitionOptions::SlideLeft, TransitionOptions::SlideRight}) {
        // A new container for each option starts with no children and no segues, while the
        // storyboard and its made counter carry on through the loop.
        Container paging;
        paging.setStoryboard(storyboard);
        QWidget host;
        host.resize(300, 200);
        zarvo_addFullyConstrainedSubview(&host, paging.view());
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

        paging.selectViewControllerWithIdentifier("breaks", options, {}, {});
        QPointer<ViewController> first = paging.currentViewController();
        int completions = 0;
        paging.selectViewControllerWithIdentifier("breaks", options, {}, [&] { ++completions; });
        QPointer<ViewController> second = paging.currentViewController();
        ASSERT_NE(first, second);  // a new instance of the same page
        EXPECT_EQ(paging.segues, 2);

        // The limit of 3000 ms makes a completion that never comes fail the test instead of
        // hanging it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return completions == 1; }, 3000));
        EXPECT_EQ(paging.childViewControllers(), QList<ViewController*>{second.data()});
        EXPECT_EQ(second->view()->parentWidget(), paging.view());
        // A slide has to end at offset 0, 0 with the full size, not wherever its last step left
        // the page.
        EXPECT_EQ(second->view()->geometry(), paging.view()->rect());
        // The first page left when the transition was over, and is gone once the loop runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(first.isNull());

        paging.view()->resize(500, 260);
        paging.view()->layout()->activate();
        EXPECT_EQ(second->view()->geometry(), QRect(0, 0, 500, 260));  // it fills the container from now on
    }
}

TEST_F(ContainerFixture, SlidingKeepsTheOldPageUntilTheTransitionIsOver) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    container.selectViewControllerWithIdentifier("general", TransitionOptions::None, {}, {});
    QPointer<ViewController> first = container.currentViewController();
    bool done = false;
    container.selectViewControllerWithIdentifier("breaks", TransitionOptions::SlideLeft, {}, [&] { done = true; });
    // Read before any event is processed, so this catches the page in mid-transition: both
    // controllers are children and the old one still has its parent.
    EXPECT_FALSE(done);
    EXPECT_EQ(container.childViewControllers().size(), 2);
    EXPECT_EQ(first->parentViewController(), &container);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 3000));
    // Naming DeferredDelete makes Qt carry out pending deleteLater() calls here, without going
    // back to an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(shownViews(), QList<QWidget*>{container.currentViewController()->view()});
}

TEST_F(ContainerFixture, FailuresToMakeAPageChangeNothing) {
    container.selectViewControllerWithIdentifier("general", TransitionOptions::None, {}, {});
    ViewController* current = container.currentViewController();
    const int segues = container.segues;
    struct Case {
        const char* identifier;
        // A null string means that no log line is expected.
        QString logged;
    };
    const Case cases[] = {
        {"missing", "Exception instantiating controller for missing from " + ViewController::description(current) +
                        ": Storyboard (Settings) doesn't contain a controller with identifier 'missing'"},
        {"broken", "Exception instantiating controller for broken from " + ViewController::description(current) +
                       ": bad nib"},
        {"nothing", QString()},  // no page and no line
    };
    for (const Case& c : cases) {
        testkit::LogCapture logs;
        bool called = false;
        // Both callbacks set the same flag, since a selection that yields no page must run neither
        // the setup nor the completion.
        container.selectViewControllerWithIdentifier(c.identifier, TransitionOptions::None,
                                                     [&](ViewController*) { called = true; }, [&] { called = true; });
        EXPECT_EQ(logs.lines(), c.logged.isNull() ? QStringList() : QStringList{c.logged}) << c.identifier;
        EXPECT_FALSE(called) << c.identifier;
        EXPECT_EQ(container.currentViewController(), current) << c.identifier;
        EXPECT_EQ(container.childViewControllers(), QList<ViewController*>{current}) << c.identifier;
        // Still the count from before the loop: a page that could not be made never reaches
        // prepareForSegue.
        EXPECT_EQ(container.segues, segues) << c.identifier;
    }

    ZarvoContainerViewController bare;  // no storyboard at all
    testkit::LogCapture logs;
    bare.selectViewControllerWithIdentifier("general", TransitionOptions::None, {}, {});
    EXPECT_EQ(bare.currentViewController(), nullptr);
    ASSERT_EQ(logs.lines().size(), 1);
    EXPECT_TRUE(logs.lines().constFirst().startsWith("Exception instantiating controller for general from (null): "));
}

TEST_F(ContainerFixture, AFailingSegueIsLoggedOnceAndNotRetried) {
    // Makes prepareForSegue throw after it has counted, when the page itself already exists.
    container.failSegue = true;
    testkit::LogCapture logs;
    int completions = 0;
    container.selectViewControllerWithIdentifier("general", TransitionOptions::None, {}, [&] { ++completions; });
    EXPECT_EQ(container.segues, 1);
    // The caller is told of the end even though the segue threw, and only once.
    EXPECT_EQ(completions, 1);
    ViewController* page = container.currentViewController();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(logs.lines(), QStringList{"Exception transitioning from (null) to " + ViewController::description(page) +
                                        ": no segue here"});
    EXPECT_EQ(shownViews(), QList<QWidget*>{page->view()});  // the page is shown all the same
}

TEST_F(ContainerFixture, AFailedTransitionShowsTheNewPageAtOnce) {
    container.selectViewControllerWithIdentifier("general", TransitionOptions::None, {}, {});
    ViewController* old = container.currentViewController();
    // The current page is no longer a child: the transition from it cannot be made.
    old->removeFromParentViewController();
    // Detached from the container, the page is now owned by the test and freed at its end.
    std::unique_ptr<ViewController> owner(old);

    testkit::LogCapture logs;
    int completions = 0;
    container.selectViewControllerWithIdentifier("breaks", TransitionOptions::SlideLeft, {}, [&] { ++completions; });
    ViewController* page = container.currentViewController();
    ASSERT_NE(page, old);
    EXPECT_EQ(completions, 1);
    // One segue for general and one for breaks; the failed transition adds no third.
    EXPECT_EQ(container.segues, 2);
    ASSERT_EQ(logs.lines().size(), 1);
    EXPECT_TRUE(logs.lines().constFirst().startsWith("Exception transitioning from " + ViewController::description(old) +
                                                     " to " + ViewController::description(page) + ": "));
    EXPECT_EQ(container.childViewControllers(), QList<ViewController*>{page});
    EXPECT_EQ(page->view()->parentWidget(), container.view());
    EXPECT_FALSE(page->view()->isHidden());
    // The old page was not the container's any more: it is not deleted behind its owner's back.
    QPointer<ViewController> watched = old;
    // A deleteLater() queued for the old page would take effect here and make watched null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(watched.isNull());
}

TEST(ViewControllers, SwappingChildViewControllers) {
    ViewController parent;
    parent.view()->resize(200, 100);
    auto* first = new Page("first");
    int completions = 0;

    zarvo_transitionSubviewFromViewController(&parent, nullptr, first, TransitionOptions::SlideLeft,
                                              [&] { ++completions; });
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(zarvo_lastChildViewController(&parent), first);
    EXPECT_EQ(first->view()->parentWidget(), parent.view());

    auto* second = new Page("second");
    zarvo_transitionSubviewFromViewController(&parent, first, second, TransitionOptions::None, [&] { ++completions; });
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(parent.childViewControllers(), QList<ViewController*>{second});
    // The swapped-out controller and its view are both left without a parent, not deleted, so the
    // caller has to take ownership, as firstOwner does.
    EXPECT_EQ(first->parentViewController(), nullptr);
    EXPECT_EQ(first->view()->parentWidget(), nullptr);
    std::unique_ptr<ViewController> firstOwner(first);

    // No new controller: the old one leaves and no completion runs.
    zarvo_transitionSubviewFromViewController(&parent, second, nullptr, TransitionOptions::None, [&] { ++completions; });
    EXPECT_EQ(completions, 2);
    EXPECT_TRUE(parent.childViewControllers().isEmpty());
    EXPECT_EQ(zarvo_lastChildViewController(&parent), nullptr);
    EXPECT_EQ(second->view()->parentWidget(), nullptr);
    delete second;

    // Transitions are only between children of the receiver.
    Page stranger("stranger"), other("other");
    EXPECT_THROW(parent.transitionFromViewController(&stranger, &other, TransitionOptions::None, {}),
                 std::invalid_argument);
}

TEST(ViewControllers, WindowControllerAndOwnership) {
    // Declared outside the block so that they can be read after everything in it has been
    // destroyed.
    QPointer<QWidget> view;
    QPointer<ViewController> child;
    {
        // Locals are destroyed in reverse order, so parent goes before window when the block ends.
        QWidget window;
        ViewController parent;
        EXPECT_EQ(zarvo_windowController(&parent), nullptr);  // its view is in no window yet
        zarvo_addFullyConstrainedSubview(&window, parent.view());
        EXPECT_EQ(zarvo_windowController(&parent), &window);

        child = new Page("child");
        zarvo_transitionSubviewFromViewController(&parent, nullptr, child, TransitionOptions::None, {});
        view = child->view();
        EXPECT_EQ(zarvo_windowController(child), &window);
    }
    // The window went first and took the views with it; the controllers did not delete them twice.
    EXPECT_TRUE(view.isNull());
    EXPECT_TRUE(child.isNull());
}
