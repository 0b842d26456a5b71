// The pane and page bases: debounced saves per requester, delayed reloads, the pending saves the
// close and the quit write at once, and the identity every pane must declare.
#include "core/widgets/ZarvoContainerViewController.h"
#include "settings-ui/base/AbstractDetailController.h"
#include "settings-ui/base/AbstractPageController.h"
#include "settings-ui/base/testing/RecordingSettingsHost.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using testkit::SettingsTestContext;

// Counts reloads by overriding the virtual function, so those that come from the delay are seen as
// well as direct calls.
class CountingPage final : public AbstractPageController {
public:
    using AbstractPageController::AbstractPageController;
    void reload() override {
        ++reloads;
        // The base must still run: a direct reload is expected to cancel a pending one.
        AbstractPageController::reload();
    }
    int reloads = 0;
};

// A pane holding one page in its container, as the Break and Activity panes do.
struct PaneWithPage {
    explicit PaneWithPage(const std::shared_ptr<SettingsContext>& context)
        : pane(new AbstractDetailController(context)), container(new ZarvoContainerViewController(pane)),
          page(new CountingPage(context)) {
        // Hangs the page under the container and the container under the pane, the chain by which
        // the page finds its pane.
        pane->addChildViewController(container);
        container->addChildViewController(page);
    }
    // Only the pane is deleted by hand; the two controllers under it must not be deleted here as
    // well.
    ~PaneWithPage() { delete pane; }
    AbstractDetailController* pane;
    ZarvoContainerViewController* container;
    CountingPage* page;
};

TEST(DetailBases, aBurstOfChangesSavesOnceASecondAfterTheLast) {
    SettingsTestContext t;
    AbstractDetailController pane(t.context);
    for (int i = 0; i < 10; ++i) {
        pane.saveSettings();
        // The requests come at 0, 0.2 and so on up to 1.8 seconds, each within a second of the one
        // before, so each puts the save off again. The loop ends at 2.0 and the save is due at
        // 2.8.
        t.queue->advance(0.2);
    }
    EXPECT_EQ(t.host.count(QStringLiteral("saveSettings")), 0);
    // Now at 2.79, just short of the save; the next step reaches 2.81.
    t.queue->advance(0.79);
    EXPECT_EQ(t.host.count(QStringLiteral("saveSettings")), 0);
    t.queue->advance(0.02);
    EXPECT_EQ(t.host.count(QStringLiteral("saveSettings")), 1);
    t.queue->advance(5);
    EXPECT_EQ(t.host.count(QStringLiteral("saveSettings")), 1);
}

TEST(DetailBases, aPaneAndItsPageEachDebounceTheirOwnSave) {
    SettingsTestContext t;
    PaneWithPage held(t.context);
    held.page->saveSettings();
    t.queue->advance(0.5);
    held.pane->saveSettings();
    // The page's save is due at 1.0 and the pane's at 1.5. At 1.1 only the first has run; a shared
    // delay would have moved it to 1.5 and shown none.
    t.queue->advance(0.6);
    EXPECT_EQ(t.host.count(QStringLiteral("saveSettings")), 1);
    t.queue->advance(0.5);
    EXPECT_EQ(t.host.count(QStringLiteral("saveSettings")), 2);
}

TEST(DetailBases, aPendingSaveRunsAfterThePaneHasGoneAndFlushWritesItAtOnce) {
    SettingsTestContext t;
    {
        // The pane is destroyed with its save still waiting, so the save must be held by the
        // context and not by the pane.
        AbstractDetailController pane(t.context);
        pane.saveSettings();
    }
    t.queue->advance(1.0);
    EXPECT_EQ(t.host.count(QStringLiteral("saveSettings")), 1);

    AbstractDetailController pane(t.context);
    pane.saveSettings();
    EXPECT_EQ(t.context->saves->pendingCount(), 1u);
    // The flush writes without any time passing, which brings the count from 1 to 2.
    t.context->saves->flush();
    EXPECT_EQ(t.host.count(QStringLiteral("saveSettings")), 2);
    t.queue->advance(2.0);
    EXPECT_EQ(t.host.count(QStringLiteral("saveSettings")), 2) << "the flushed save is not written again";
}

TEST(DetailBases, aDelayedReloadRunsOnceFromItsLastRequestAndADirectReloadCancelsIt) {
    SettingsTestContext t;
    PaneWithPage held(t.context);
    held.page->reloadAfterDelay(1.0);
    t.queue->advance(0.6);
    held.page->reloadAfterDelay(1.0);
    // Now at 1.2: the first request would have run at 1.0, but the second, made at 0.6, moved the
    // reload to 1.6. The next step reaches 1.7.
    t.queue->advance(0.6);
    EXPECT_EQ(held.page->reloads, 0);
    t.queue->advance(0.5);
    EXPECT_EQ(held.page->reloads, 1);

    held.page->reloadAfterDelay(1.0);
    held.page->reload();
    EXPECT_EQ(held.page->reloads, 2);
    EXPECT_FALSE(held.page->isReloadPending());
    // Goes well past the time of the cancelled reload; the count stays at 2 if nothing was left
    // waiting.
    t.queue->advance(2.0);
    EXPECT_EQ(held.page->reloads, 2);
}

TEST(DetailBases, aPageOutsideAnyPaneAnswersNoAndItsPaneIsTheContainersParent) {
    SettingsTestContext t;
    // This page has no parent, so both questions must be answered without a pane to ask.
    CountingPage loose(t.context);
    EXPECT_EQ(loose.detailController(), nullptr);
    EXPECT_FALSE(loose.maintainControls());
    PaneWithPage held(t.context);
    EXPECT_EQ(held.page->detailController(), held.pane);
    EXPECT_TRUE(held.page->maintainControls());
}

using DetailBasesDeathTest = ::testing::Test;
// The alias gives the suite a name ending in DeathTest, which googletest runs ahead of the other
// suites.
TEST_F(DetailBasesDeathTest, theBasesOwnIdentityEndsTheProgram) {
    // The threadsafe style runs the test binary again for the dying statement instead of only
    // forking, as other threads may exist by then.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The message is matched as a regular expression, so the plus sign has to be escaped.
    EXPECT_DEATH(AbstractDetailController::identifier(), "Forgot to override \\+identifier!");
    EXPECT_DEATH(AbstractDetailController::iconSelectionTint(), "Forgot to override \\+iconSelectionTint!");
}

}  // namespace
}  // namespace lumivex
