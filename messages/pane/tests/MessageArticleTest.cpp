/*
 * Follows an article from its HTTPS answer to what is shown: the model fetches a post and wraps it
 * in a page, the view adapts that page and hands it to a recording double of a web view, and the
 * preview downloads a picture into a file. A local server plays the site and gives the answer
 * registered for a path, so answers are registered before the load. Results arrive through the
 * event loop, so tests run it until a state is reached, and for a fixed time when nothing more
 * should happen.
 */
#include "messages/pane/MessageArticleModel.h"
#include "messages/pane/MessageArticleView.h"
#include "messages/pane/MessageImagePreview.h"
#include "messages/pane/tests/PaneDoubles.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/HttpsTestServer.h"
#include "platform/testing/LogCapture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

class MessageArticleTest : public ::testing::Test {
protected:
    MessageArticleTest() {
        site.host = QStringLiteral("127.0.0.1");
        site.port = server.port();
    }
    std::unique_ptr<MessageArticleModel> model() { return std::make_unique<MessageArticleModel>(client, site); }
    static MessageContent post(qint64 id) {
        MessageContent content;
        content.kind = MessageContent::Kind::wordpress;
        content.postID = id;
        return content;
    }
    // Real encoded bytes, since the preview test needs an image that decodes.
    static QByteArray png() {
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::green);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "png").write(image);
        return bytes;
    }

    HttpsTestServer server;
    std::shared_ptr<HttpsClient> client = std::make_shared<HttpsClient>(HttpsClient::Options{{HttpsTestServer::certificate()}});
    MakerSite site;
};

TEST_F(MessageArticleTest, ThePageIsTheFixedHeadThePostAndTheTail) {
    EXPECT_EQ(MessageArticleModel::articleHead().toUtf8().size(), MessageArticleModel::headBytes);
    const QString page = MessageArticleModel::articlePage("abc");
    EXPECT_TRUE(page.endsWith("<body>abc</body></html>"));
    // The 3 is abc and the 14 is the two closing tags of 7 characters each; the opening body tag
    // is therefore part of the head. headBytes counts UTF-8 bytes and size() counts UTF-16 units,
    // so both checks hold together only while the head is plain ASCII.
    EXPECT_EQ(page.size(), MessageArticleModel::headBytes + 3 + 14);

    // What the view gets: the script policy in the head and our colours after the page's style.
    MessageArticleView::Appearance look{QColor("#EEEEEE"), QColor("#3399FF"), QFont("Cantarell", 11)};
    const QString shown = MessageArticleView::displayPage(page, look);
    const qsizetype policy = shown.indexOf("Content-Security-Policy");
    EXPECT_GT(policy, 0);
    // A policy written into the page counts only inside the head, so its place is checked and not
    // just its presence.
    EXPECT_LT(policy, shown.indexOf("</head>"));
    EXPECT_TRUE(shown.contains("script-src 'none'"));
    EXPECT_TRUE(shown.contains("color: #eeeeee") && shown.contains("color: #3399ff") && shown.contains("\"Cantarell\""));
    EXPECT_TRUE(shown.endsWith("<body>abc</body></html>"));
    // A post that writes its own head cannot move ours.
    const QString sneaky = MessageArticleView::displayPage(MessageArticleModel::articlePage("<head></head>x"), look);
    EXPECT_LT(sneaky.indexOf("Content-Security-Policy"), sneaky.indexOf("<body>"));
}

TEST_F(MessageArticleTest, LoadOutcomes) {
    EXPECT_EQ(model()->articleURL(123).toString(), server.url("/blog/wp-json/wp/v2/posts/123?_fields=content"));
    struct Case {
        const char* name;
        HttpsTestServer::Answer answer;
        // Exactly one of html and error is set in each case; checking both shows that a success
        // leaves no error and a failure no page.
        std::optional<QString> html;
        std::optional<QString> error;
    };
    const QList<Case> cases = {
        {"ok", {200, R"({"content":{"rendered":"<p>Hi</p>"},"id":1})", {}, false}, MessageArticleModel::articlePage("<p>Hi</p>"),
         std::nullopt},
        {"404", {404, "{}", {}, false}, std::nullopt, HttpsClient::badServerResponseDescription},
        {"500", {500, "{}", {}, false}, std::nullopt, HttpsClient::badServerResponseDescription},
        {"no content", {200, R"({"title":{}})", {}, false}, std::nullopt, MessageArticleModel::unreadableMessage},
        {"no rendered", {200, R"({"content":{"raw":"x"}})", {}, false}, std::nullopt, MessageArticleModel::unreadableMessage},
        {"not JSON", {200, "<html>", {}, false}, std::nullopt, MessageArticleModel::unreadableMessage},
        // Whole JSON, but less of it than the server declared: the post may have lost its end.
        {"cut short", {200, R"({"content":{"rendered":"<p>Hi</p>"}})", {{"Content-Length", "100"}}, true}, std::nullopt,
         QStringLiteral("The server closed the connection after 36 of 100 bytes of the body.")},
    };
    // Each case gets its own post number and so its own path, from 1 for ok to 7 for cut short.
    qint64 id = 1;
    for (const Case& c : cases) {
        server.answer(QStringLiteral("/blog/wp-json/wp/v2/posts/%1?_fields=content").arg(id), c.answer);
        auto article = model();
        article->load(post(id++));
        // load() reports the loading state before it returns, while the answer needs the event
        // loop below.
        EXPECT_TRUE(article->isLoading()) << c.name;
        ASSERT_TRUE(testkit::runEventLoopUntil([&] { return !article->isLoading(); })) << c.name;
        EXPECT_EQ(article->html(), c.html) << c.name;
        EXPECT_EQ(article->errorMessage(), c.error) << c.name;
    }
}

TEST_F(MessageArticleTest, NoPostAsksNothingAndKeepsThePage) {
    server.answer("/blog/wp-json/wp/v2/posts/7?_fields=content", {200, R"({"content":{"rendered":"x"}})", {}, false});
    auto article = model();
    article->load(post(7));
    ASSERT_TRUE(testkit::runEventLoopUntil([&] { return !article->isLoading(); }));
    const int requests = server.requests.size();
    // A post kind without a number and no content at all are both treated as nothing to ask for:
    // the error is set and the page of post 7 stays.
    MessageContent none;
    none.kind = MessageContent::Kind::wordpress;
    article->load(none);
    article->load(std::nullopt);
    EXPECT_EQ(server.requests.size(), requests);
    EXPECT_EQ(article->errorMessage(), MessageArticleModel::noArticleMessage);
    EXPECT_EQ(article->html(), MessageArticleModel::articlePage("x"));
    EXPECT_FALSE(article->isLoading());
}

TEST_F(MessageArticleTest, OnlyTheLatestLoadWritesAndACancelledOneNothing) {
    // The first answer is slow to come (a large body); the second is quick.
    server.answer("/blog/wp-json/wp/v2/posts/1?_fields=content", {200, R"({"content":{"rendered":"old"}})", {}, false});
    server.answer("/blog/wp-json/wp/v2/posts/2?_fields=content", {200, R"({"content":{"rendered":"new"}})", {}, false});
    auto article = model();
    int changes = 0;
    QObject::connect(article.get(), &MessageArticleModel::changed, [&] { ++changes; });
    article->load(post(1));
    // No event loop runs between the two calls, so the second load replaces the first while that
    // one is still pending.
    article->load(post(2));
    ASSERT_TRUE(testkit::runEventLoopUntil([&] { return !article->isLoading(); }));
    // Time for an answer to the first load to arrive late and, if it were still heard, overwrite
    // the page.
    testkit::runEventLoopFor(200);
    EXPECT_EQ(article->html(), MessageArticleModel::articlePage("new"));

    // Cancelled while it runs: nothing it finds is written.
    server.answer("/blog/wp-json/wp/v2/posts/3?_fields=content", {404, "{}", {}, false});
    article->load(post(3));
    // Taken after load(), so the signals of its start are not counted; from here on neither
    // cancel() nor the 404 answer may emit one.
    const int before = changes;
    article->cancel();
    testkit::runEventLoopFor(300);
    EXPECT_EQ(changes, before);
    EXPECT_EQ(article->html(), MessageArticleModel::articlePage("new"));
    EXPECT_FALSE(article->errorMessage());
}

TEST_F(MessageArticleTest, TheViewLoadsEachPageOnceAndOpensOnlyHttpsClicks) {
    // The double records here the pages and base addresses it is given and the view's callbacks,
    // which the test then calls as a web view would.
    auto log = std::make_shared<testkit::RecordingDocumentView::Log>();
    QList<QUrl> opened;
    MessageArticleView view(testkit::recordingDocumentViews(log), [&](const QUrl& url) { opened << url; });
    ASSERT_TRUE(view.hasWebView());
    const QString page = MessageArticleModel::articlePage("<a href='http://x.example'>x</a>");
    view.setHtml(page, QUrl("https://127.0.0.1/"));
    // The same page and base again: log->pages must not grow, or the article would load twice.
    view.setHtml(page, QUrl("https://127.0.0.1/"));
    ASSERT_EQ(log->pages.size(), 1);
    EXPECT_TRUE(log->pages[0].contains("script-src 'none'"));
    EXPECT_EQ(log->bases[0], QUrl("https://127.0.0.1/"));

    const QList<std::pair<QString, bool>> clicks = {
        {"https://www.example.com/post", true}, {"HTTPS://www.example.com/caps", true}, {"http://www.example.com", false},
        {"mailto:a@example.com", false},        {"file:///tmp/x", false},              {"javascript:void(0)", false},
    };
    for (const auto& [link, opens] : clicks) {
        opened.clear();
        log->callbacks.linkClicked(QUrl(link));
        EXPECT_EQ(opened.size(), opens ? 1 : 0) << link.toStdString();
    }
    // The view never navigates for a click: it is asked to load nothing more.
    EXPECT_EQ(log->pages.size(), 1);

    // A picture clicked in the article is previewed, https pictures only.
    QList<QUrl> previewed;
    // The preview handler is set after the page was loaded and still gets the clicks.
    view.setImagePreview([&](const QUrl& image) { previewed << image; });
    for (const char* image : {"https://www.example.com/a.png", "http://www.example.com/b.png", "data:image/png;base64,AA=="})
        log->callbacks.imageClicked(QUrl(QLatin1String(image)));
    EXPECT_EQ(previewed, QList<QUrl>{QUrl("https://www.example.com/a.png")});
}

TEST_F(MessageArticleTest, WithoutAWebViewItSaysSo) {
    // An empty factory means there is no web module: one label with the text takes the place of
    // the page.
    MessageArticleView none(WebDocumentViewFactory(), [](const QUrl&) {});
    EXPECT_FALSE(none.hasWebView());
    const auto labels = none.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), MessageArticleView::unavailableText);
    // Nothing is checked after this call; it just has to return with no web view present.
    none.setHtml("x", {});
    // A factory that exists but delivers null ends in the same state.
    MessageArticleView failing([](QObject*, std::function<void(std::unique_ptr<WebDocumentView>)> made) { made(nullptr); },
                               [](const QUrl&) {});
    EXPECT_FALSE(failing.hasWebView());
}

TEST_F(MessageArticleTest, ThePreviewKeepsOnePrivateCopyOfADecodedImage) {
    // PNG bytes under a gif address and a gif content type, so a file name ending in png can come
    // from the decoded data alone.
    server.answer("/a.gif", {200, png(), {{"Content-Type", "image/gif"}}, false});
    server.answer("/b", {200, png(), {{"Content-Type", "image/png"}}, false});
    // Status 200 with an image extension, so just the body and the content type show that it is
    // not a picture.
    server.answer("/page.png", {200, "<html><body>no</body></html>", {{"Content-Type", "text/html"}}, false});
    server.answer("/missing.png", {404, "", {{"Content-Type", "image/png"}}, false});
    testkit::LogCapture logs;
    MessageImagePreview preview(client);
    int finished = 0;
    bool lastShown = false;
    // Counts completions, so each wait below names the total it expects; a failure counts as well,
    // with shown false.
    QObject::connect(&preview, &MessageImagePreview::finished, [&](bool shown) {
        ++finished;
        lastShown = shown;
    });

    // The extension is the decoded format's, whatever the address or the server says.
    preview.previewImage(QUrl(server.url("/a.gif")));
    ASSERT_TRUE(testkit::runEventLoopUntil([&] { return finished == 1; }));
    ASSERT_TRUE(lastShown);
    const QString first = *preview.previewFile();
    const QFileInfo info(first);
    EXPECT_TRUE(info.fileName().startsWith(MessageImagePreview::filePrefix));
    EXPECT_TRUE(info.fileName().contains(QRegularExpression(" [0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.png$")))
        << info.fileName().toStdString();
    // The mask drops the owner bits and keeps user, group and other, so the folder has to be open
    // to the user alone.
    EXPECT_EQ(QFileInfo(info.path()).permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    ASSERT_TRUE(preview.window());
    EXPECT_TRUE(preview.window()->isVisible());

    // A newer image replaces the older file.
    preview.previewImage(QUrl(server.url("/b")));
    ASSERT_TRUE(testkit::runEventLoopUntil([&] { return finished == 2; }));
    EXPECT_FALSE(QFileInfo::exists(first));
    const QString second = *preview.previewFile();
    EXPECT_TRUE(QFileInfo::exists(second));

    // An HTML answer, an error status and a non-https address show nothing and log nothing.
    preview.previewImage(QUrl(server.url("/page.png")));
    ASSERT_TRUE(testkit::runEventLoopUntil([&] { return finished == 3; }));
    preview.previewImage(QUrl(server.url("/missing.png")));
    ASSERT_TRUE(testkit::runEventLoopUntil([&] { return finished == 4; }));
    EXPECT_FALSE(lastShown);
    preview.previewImage(QUrl("http://127.0.0.1/x.png"));
    preview.previewImage(QUrl("data:image/png;base64,AAAA"));
    // These two addresses start no request and add nothing to finished, which still stands at 4
    // before the next clicks.
    EXPECT_FALSE(preview.isRunning());
    EXPECT_EQ(*preview.previewFile(), second);
    EXPECT_FALSE(logs.lines().join("\n").contains("Unable to preview Message image"));

    // Two clicks in a row: only the second finishes.
    preview.previewImage(QUrl(server.url("/a.gif")));
    preview.previewImage(QUrl(server.url("/b")));
    // The count goes from 4 to 5 for two clicks; the extra time below lets a stray completion of
    // the first one show up.
    ASSERT_TRUE(testkit::runEventLoopUntil([&] { return finished == 5; }));
    testkit::runEventLoopFor(200);
    EXPECT_EQ(finished, 5);

    const QString last = *preview.previewFile();
    // Read before tearDownPreview(), after which previewFile() is empty.
    const QString folder = QFileInfo(last).path();
    preview.tearDownPreview();
    EXPECT_FALSE(QFileInfo::exists(last));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(preview.previewFile());
}

}  // namespace
}  // namespace lumivex
