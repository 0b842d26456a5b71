// The settings window's web page over a document view that comes later, as the web module's do
// once the module is in.
#include "app/DocumentWebPage.h"
#include "platform/testing/EventLoop.h"

#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace lumivex::testkit {
namespace {

struct PageLoadsAsked {
    QStringList loads;
    int made = 0;
};

class PageRecordingView final : public WebDocumentView {
public:
    explicit PageRecordingView(PageLoadsAsked* asked) : asked_(asked) {}
    QWidget* widget() override { return &widget_; }
    void setCallbacks(Callbacks) override {}
    void loadHtml(const QString& html, const QUrl&) override { asked_->loads << "html " + html; }
    void loadRemote(const QUrl& address) override { asked_->loads << address.toString(); }
    void stop() override {}

private:
    PageLoadsAsked* asked_;
    QWidget widget_;
};

// Views handed over when the test says so (none: the module failed to load), to owners still there.
struct LatePageViews {
    PageLoadsAsked asked;
    QList<std::pair<QPointer<QObject>, std::function<void(std::unique_ptr<WebDocumentView>)>>> waiting;

    WebDocumentViewFactory factory() {
        return [this](QObject* owner, std::function<void(std::unique_ptr<WebDocumentView>)> made) {
            waiting.append({owner, std::move(made)});
        };
    }
    void deliver(bool some = true) {
        for (const auto& [owner, made] : std::exchange(waiting, {})) {
            if (!owner) continue;
            if (some) ++asked.made;
            made(some ? std::make_unique<PageRecordingView>(&asked) : nullptr);
        }
    }
};

TEST(DocumentWebPage, ALoadAskedForBeforeTheViewWaitsForItAndThePageSaysItIsBusy) {
    LatePageViews views;
    QWidget pane;
    auto* page = static_cast<DocumentWebPage*>(DocumentWebPage::maker(views.factory())(&pane));
    ASSERT_NE(page, nullptr);
    QSignalSpy started(page, &WebPage::navigationStarted);
    page->load(QUrl("https://www.example.com/notes"));
    page->load(QUrl("https://www.example.com/notes?dark=1"));
    // Busy at once; only the last address asked for loads, in a turn after the view came.
    EXPECT_EQ(started.size(), 2);
    EXPECT_FALSE(page->hasView());
    views.deliver();
    EXPECT_TRUE(page->hasView());
    EXPECT_TRUE(views.asked.loads.isEmpty());
    ASSERT_TRUE(runEventLoopUntil([&] { return !views.asked.loads.isEmpty(); }));
    EXPECT_EQ(views.asked.loads, QStringList{"https://www.example.com/notes?dark=1"});
    page->setHtml("<p>x</p>");
    EXPECT_EQ(views.asked.loads.last(), "html <p>x</p>");
}

TEST(DocumentWebPage, APageGoneBeforeItsViewGetsNoneAndAViewThatNeverComesIsAFailure) {
    LatePageViews views;
    auto pane = std::make_unique<QWidget>();
    auto* page = DocumentWebPage::maker(views.factory())(pane.get());
    page->load(QUrl("https://www.example.com/notes"));
    pane.reset();
    views.deliver();
    runEventLoopFor(20);
    EXPECT_EQ(views.asked.made, 0);

    QWidget other;
    auto* failing = DocumentWebPage::maker(views.factory())(&other);
    QSignalSpy failed(failing, &WebPage::navigationFailed);
    failing->load(QUrl("https://www.example.com/notes"));
    views.deliver(false);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].toString(), DocumentWebPage::unavailableText);
    failing->load(QUrl("https://www.example.com/notes"));
    EXPECT_EQ(failed.size(), 2);

    // Known at once that no view can be made: no page, and the pane shows its link instead.
    const WebDocumentViewFactory none = [](QObject*, std::function<void(std::unique_ptr<WebDocumentView>)> made) {
        made(nullptr);
    };
    EXPECT_EQ(DocumentWebPage::maker(none)(&other), nullptr);
    EXPECT_EQ(DocumentWebPage::maker({})(&other), nullptr);
}

}  // namespace
}  // namespace lumivex::testkit
