#include "platform/testing/EventLoop.h"
#include "themes/content/WebViewModule.h"
#include "themes/web/tests/RealDocumentView.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

// One document view of the real module in a window, with what it reported.
class DocumentViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view = realDocumentView(&window);
        ASSERT_TRUE(view);
        WebDocumentView::Callbacks callbacks;
        callbacks.loadFinished = [this](bool ok, const QString& error) { finished << (ok ? QString("ok") : error); };
        callbacks.linkClicked = [this](const QUrl& link) { clicked << link; };
        callbacks.imageClicked = [this](const QUrl& image) { images << image; };
        view->setCallbacks(std::move(callbacks));
        window.resize(640, 400);
        window.setLayout(new QVBoxLayout);
        window.layout()->setContentsMargins(0, 0, 0, 0);
        window.layout()->addWidget(view->widget());
        window.show();
    }
    void TearDown() override {
        if (view) view->widget()->setParent(nullptr);
        view.reset();
    }
    QString title() const { return view->widget()->property("title").toString(); }
    QUrl address() const { return view->widget()->property("url").toUrl(); }
    // A click of the user's at the middle of the page, where the page's big link lies.
    void clickTheMiddle() {
        QWidget* target = view->widget()->focusProxy() ? view->widget()->focusProxy() : view->widget();
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(320, 200));
    }
    // Right after a load the page may not take input yet (its view is still being made or laid out on a
    // busy machine), so the click is repeated until it is reported, and only the first report counts.
    bool clickTheMiddleUntil(const std::function<bool()>& reported) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            clickTheMiddle();
            if (runEventLoopUntil(reported, 3000)) return true;
        }
        return false;
    }

    QWidget window;
    std::unique_ptr<WebDocumentView> view;
    QStringList finished;
    QList<QUrl> clicked;
    QList<QUrl> images;
};

// The page's big link, and a script that says whether it ran and whether it sees a bridge.
const QString page = QStringLiteral(R"(<html><head><title>start</title>%1
  <style>a { display: block; width: 100vw; height: 100vh; }</style>
  <script>
    document.title = "ran:" + typeof qt + ":" + typeof QWebChannel;
    addEventListener("load", function () { document.getElementById("big").click(); });
  </script></head>
  <body style="margin:0"><a id="big" href="next?x=1">next</a></body></html>)");

TEST_F(DocumentViewTest, AClickedLinkGoesToTheOwnerWhileTheViewStaysAndScriptsOfThePageClickNothing) {
    const QUrl base("https://example.org/notes/");
    view->loadHtml(page.arg(QString()), base);
    ASSERT_TRUE(runEventLoopUntil([&] { return !finished.isEmpty(); }, 30000));
    EXPECT_EQ(finished, QStringList{"ok"});
    // The page's script ran in a world without the program's bridge, and its own click reached nobody.
    ASSERT_TRUE(runEventLoopUntil([&] { return title().startsWith("ran:"); }, 10000)) << title().toStdString();
    EXPECT_EQ(title(), "ran:undefined:undefined");
    runEventLoopFor(300);
    EXPECT_TRUE(clicked.isEmpty());
    const QUrl shown = address();

    ASSERT_TRUE(clickTheMiddleUntil([&] { return !clicked.isEmpty(); }));
    EXPECT_EQ(clicked.first(), QUrl("https://example.org/notes/next?x=1"));
    runEventLoopFor(500);
    EXPECT_EQ(address(), shown);
    EXPECT_EQ(finished, QStringList{"ok"});
}

TEST_F(DocumentViewTest, UnderTheDocumentsScriptPolicyItsScriptsDoNotRunWhileClicksStillReport) {
    view->loadHtml(page.arg(R"(<meta http-equiv="Content-Security-Policy" content="script-src 'none'">)"),
                   QUrl("https://example.org/notes/"));
    ASSERT_TRUE(runEventLoopUntil([&] { return !finished.isEmpty(); }, 30000));
    ASSERT_TRUE(clickTheMiddleUntil([&] { return !clicked.isEmpty(); }));
    EXPECT_EQ(clicked.first(), QUrl("https://example.org/notes/next?x=1"));
    EXPECT_EQ(title(), "start");
}

TEST_F(DocumentViewTest, AClickedPictureOutsideALinkIsReportedAsAPicture) {
    view->loadHtml(QStringLiteral(R"(<html><head>
      <meta http-equiv="Content-Security-Policy" content="script-src 'none'"></head>
      <body style="margin:0"><div style="width:100vw;height:100vh"><img src="pictures/a.png" alt="a picture"
        style="display:block;width:100%;height:100%"></div></body></html>)"),
                   QUrl("https://example.org/notes/"));
    ASSERT_TRUE(runEventLoopUntil([&] { return !finished.isEmpty(); }, 30000));
    ASSERT_TRUE(clickTheMiddleUntil([&] { return !images.isEmpty(); }));
    EXPECT_EQ(images.first(), QUrl("https://example.org/notes/pictures/a.png"));
    EXPECT_TRUE(clicked.isEmpty());
}

TEST_F(DocumentViewTest, OnlyTheViewsOwnLoadsNavigate) {
    // The page tries to move itself, to open a window and to send a form; it stays, and no load is
    // reported but its own.
    view->loadHtml(QStringLiteral(R"(<html><head><title>start</title><script>
      addEventListener("load", function () {
        var opened = window.open("https://example.org/popup");
        document.title = "opened:" + opened;
        document.forms[0].submit();
        setTimeout(function () { location.href = "https://example.org/moved"; }, 100);
        setTimeout(function () { location.replace("https://example.org/replaced"); }, 200);
      });
    </script></head><body><form action="https://example.org/form" method="post"></form></body></html>)"));
    ASSERT_TRUE(runEventLoopUntil([&] { return !finished.isEmpty(); }, 30000));
    const QUrl shown = address();
    runEventLoopFor(1500);
    EXPECT_EQ(title(), "opened:null");
    EXPECT_EQ(address(), shown);
    EXPECT_EQ(finished, QStringList{"ok"});

    // What is not a web page is not loaded at all.
    view->loadRemote(QUrl("file:///etc/passwd"));
    EXPECT_EQ(finished.size(), 2);
    EXPECT_NE(finished.value(1), "ok");
    EXPECT_EQ(address(), shown);
}

// The engine's messages while a test runs (the page's console among them, category "js").
QStringList& engineMessages() {
    static QStringList all;
    return all;
}
std::mutex engineMessagesMutex;
void keepEngineMessage(QtMsgType, const QMessageLogContext& context, const QString& message) {
    const std::scoped_lock lock(engineMessagesMutex);
    engineMessages() << QString::fromUtf8(context.category ? context.category : "") + QStringLiteral(": ") + message;
}

TEST_F(DocumentViewTest, AFailedLoadReportsItsErrorAndLeavesTheEnginesOwnErrorPageOutOfTheLog) {
    const QtMessageHandler previous = qInstallMessageHandler(&keepEngineMessage);
    // Nothing listens on port 1: the load fails at once, and the engine shows its error page.
    view->loadRemote(QUrl("https://127.0.0.1:1/notes"));
    const bool reported = runEventLoopUntil([&] { return !finished.isEmpty(); }, 30000);
    runEventLoopFor(1000);
    qInstallMessageHandler(previous);
    ASSERT_TRUE(reported);
    EXPECT_NE(finished.first(), "ok");
    const std::scoped_lock lock(engineMessagesMutex);
    EXPECT_TRUE(engineMessages().filter(QStringLiteral("js:")).isEmpty()) << engineMessages().join('\n').toStdString();
}

}  // namespace
