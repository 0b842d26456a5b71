#include "platform/testing/EventLoop.h"
#include "themes/content/BuiltInThemeGenerator.h"
#include "themes/content/WebViewModule.h"
#include "themes/content/tests/ContentFixture.h"

#include <QFontDatabase>
#include <QImage>
#include <QJsonDocument>
#include <QRawFont>
#include <QSet>
#include <QSignalSpy>
#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

// Limits a busy machine still meets. The controller shows a page once it has loaded, and until it is
// shown the engine runs its renderer at a lower priority: on two cores shared with other work a text
// theme's page took more than 30 s to load. A page that never loads still fails, only later.
constexpr int pageLoadLimit = 180000;
// A script's answer from a page that is shown.
constexpr int readingLimit = 60000;

// Pages served over plain HTTP on the loopback interface: path -> HTML.
class LoopbackSite {
public:
    explicit LoopbackSite(QMap<QString, QByteArray> pages) : pages_(std::move(pages)) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    const QByteArray path = request.split(' ').value(1);
                    const bool found = pages_.contains(QString::fromUtf8(path));
                    const QByteArray body = pages_.value(QString::fromUtf8(path), "not found");
                    socket->write((found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                                  QByteArray("Content-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: ") +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString origin(const QString& host = QStringLiteral("127.0.0.1")) const {
        return QStringLiteral("http://%1:%2").arg(host).arg(server_.serverPort());
    }

private:
    QMap<QString, QByteArray> pages_;
    QTcpServer server_;
};

// Every page below writes what it saw into its title, which the test reads back.
const QByteArray recorder = R"JS(
  var seen = [];
  function note(text) { seen.push(text); document.title = seen.join("|"); }
  function lumivexInfo(text) { note("info:" + JSON.parse(text).breakName); }
  function lumivexConfig(text) { note("config:" + JSON.parse(text).beginningSeconds); }
  function lumivexState(text) { note("state:" + JSON.parse(text).format); }
  window.addEventListener("message", function (event) { note(event.data); });
)JS";

class WebEngineThemeTest : public ThemeContentTest {
protected:
    std::shared_ptr<WebThemeContentController> show(const QString& theme, bool storesSequence = true) {
        auto environmentOfModule = WebViewModule::programEnvironment();
        auto content = controller(theme, WebViewModule::factory(QStringLiteral(LUMIVEX_WEB_MODULE), environmentOfModule),
                                  storesSequence);
        content->setLoadFinishedHandler([this](bool ok) { loaded = ok ? 1 : -1; });
        window = std::make_unique<QWidget>();
        window->resize(640, 400);
        window->setLayout(new QVBoxLayout);
        window->layout()->addWidget(content->webView());
        window->show();
        loaded = 0;
        content->loadTheme();
        return content;
    }
    static QString title(WebThemeContentController& content) {
        return content.view() ? content.view()->widget()->property("title").toString() : QString();
    }
    static void writePicture(const QString& path, QColor colour) {
        QDir().mkpath(QFileInfo(path).path());
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(path, "PNG"));
    }

    std::unique_ptr<QWidget> window;
    int loaded = 0;
};

TEST_F(WebEngineThemeTest, AnOrderedImageThemeStoresThePositionAfterEachPictureOnlyWhenStoring) {
    writePicture(package("Pictures") + "/Documents/red.png", Qt::red);
    writePicture(package("Pictures") + "/Documents/blue.png", Qt::blue);
    writeInfo("Pictures", {{"kind", "image"}, {"identifier", "pics"}, {"order", "ordered"}, {"cycleInterval", 0.3},
                           {"imageNames", QJsonArray{"red.png", "blue.png"}}, {"imageTransition", "show"}});
    const QString key = "ThemeSequence.image.pics";

    // The thumbnail capture's controller shows the pictures but stores nothing.
    auto capture = show("Pictures", false);
    ASSERT_TRUE(runEventLoopUntil([&] { return loaded != 0; }, pageLoadLimit));
    EXPECT_EQ(loaded, 1);
    runEventLoopFor(800);
    EXPECT_FALSE(defaults->hasPersistentValue(key));
    capture->tearDown();

    // A break window's does: after the first picture (index 0) the next is 1, after the second 0.
    QList<qint64> stored;
    const auto subscription = defaults->observe([&](const QString& changed) {
        if (changed == key) stored << defaults->integerForKey(key);
    });
    auto content = show("Pictures", true);
    ASSERT_TRUE(runEventLoopUntil([&] { return stored.size() >= 3; }, 30000)) << stored.size();
    EXPECT_EQ(stored.mid(0, 3), (QList<qint64>{1, 0, 1}));
    content->tearDown();
}

TEST_F(WebEngineThemeTest, APageGetsParseableRepliesWhileItsFramesAndForeignKeysChangeNothing) {
    settings->changes()->setLogChanges(true);
    writeInfo("Local", {{"kind", "local"}, {"rootDocument", "index.html"}});
    writeFile(package("Local") + "/Documents/index.html", "<html><head><script>" + recorder + R"JS(
      var handlers = window.webkit.messageHandlers;
      handlers.getLumivexInfo.postMessage({});
      handlers.getLumivexConfig.postMessage(null);
      handlers.getLumivexState.postMessage("any");
      handlers.setLumivexThemeSequence.postMessage({ key: "SUEnableAutomaticChecks", index: 1, count: 2 });
      setInterval(function () { handlers.getLumivexInfo.postMessage({}); }, 50);
    </script></head><body><iframe src="frame.html"></iframe></body></html>)JS");
    writeFile(package("Local") + "/Documents/frame.html", R"HTML(<script>
      parent.postMessage(typeof window.webkit === "undefined" && typeof qt === "undefined" ? "frame:none" : "frame:bridge", "*");
    </script>)HTML");

    LogCapture logs;
    auto content = show("Local");
    ASSERT_TRUE(runEventLoopUntil([&] {
        const QString t = title(*content);
        return t.contains("info:Stretch") && t.contains("config:3") && t.contains("state:2") && t.contains("frame:");
    }, 30000)) << title(*content).toStdString();
    EXPECT_TRUE(title(*content).contains("frame:none"));
    EXPECT_FALSE(defaults->hasPersistentValue("SUEnableAutomaticChecks"));
    EXPECT_TRUE(logs.contains("🌴 Received setLumivexThemeSequence message: {\"count\":2,\"index\":1,\"key\":\"SUEnableAutomaticChecks\"}"));
    EXPECT_TRUE(logs.contains("🌴 Sent: lumivexInfo(\""));

    // After tear-down the page's posts reach nothing.
    content->tearDown();
    logs.clear();
    runEventLoopFor(300);
    EXPECT_FALSE(logs.contains("Received"));
}

TEST_F(WebEngineThemeTest, ALocalThemeReachesOnlyTheFilesOfItsDocumentsFolder) {
    const QString documents = package("Local") + "/Documents";
    writeInfo("Local", {{"kind", "local"}, {"rootDocument", "index.html"}});
    writePicture(documents + "/inside.png", Qt::green);
    writePicture(package("Local") + "/beside.png", Qt::green);
    writePicture(root.filePath("secret.png"), Qt::red);
    ASSERT_TRUE(QFile::link(root.filePath("secret.png"), documents + "/link.png"));
    writeFile(documents + "/style.css", "#probe { width: 123px; }");
    const auto fileUrl = [](const QString& path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toUtf8(); };
    writeFile(documents + "/index.html", "<html><head><link rel=\"stylesheet\" href=\"style.css\"><script>" + recorder +
        R"JS(
      var pending = 0;
      function probe(name, source) {
        pending++;
        var image = new Image();
        image.onload = function () { note(name + ":loaded"); done(); };
        image.onerror = function () { note(name + ":refused"); done(); };
        image.src = source;
      }
      function done() { if (--pending === 0) note("css:" + getComputedStyle(document.getElementById("probe")).width); }
      window.onload = function () {
        probe("inside", "inside.png");
        probe("insideFile", ")JS" + fileUrl(documents + "/inside.png") + R"JS(");
        probe("dotdot", "../beside.png");
        probe("dotdotFile", ")JS" + fileUrl(documents) + R"JS(/../beside.png");
        probe("outsideFile", ")JS" + fileUrl(root.filePath("secret.png")) + R"JS(");
        probe("link", "link.png");
        probe("linkFile", ")JS" + fileUrl(documents + "/link.png") + R"JS(");
      };
    </script></head><body><div id="probe"></div></body></html>)JS");

    auto content = show("Local");
    ASSERT_TRUE(runEventLoopUntil([&] { return title(*content).contains("css:"); }, 30000)) << title(*content).toStdString();
    const QStringList seen = title(*content).split('|');
    for (const char* expected : {"inside:loaded", "insideFile:loaded", "dotdot:refused", "dotdotFile:refused",
                                    "outsideFile:refused", "link:refused", "linkFile:refused", "css:123px"})
        EXPECT_TRUE(seen.contains(QString::fromUtf8(expected))) << expected << " in " << title(*content).toStdString();
    content->tearDown();
}

// A navigation the page may not make leaves it shown, whether the user clicks a link or its script
// moves on, during its load or after; a page of its own that does not load still fails.
TEST_F(WebEngineThemeTest, ARefusedNavigationLeavesThePageShownWhileAFailedRootDocumentStillFails) {
    const QByteArray outside = QUrl::fromLocalFile(root.filePath("secret.html")).toString().toUtf8();
    writeFile(root.filePath("secret.html"), "secret");
    writeInfo("Links", {{"kind", "local"}, {"rootDocument", "index.html"}});
    writeFile(package("Links") + "/Documents/index.html", R"HTML(<html><head><title>home</title></head>
    <body style="margin:0">
      <a id="command" href="lumivex://break/skip" onclick="clicks++"
         style="position:fixed;inset:0;display:block">skip</a>
      <a id="file" href=")HTML" + outside + R"HTML(">file</a>
      <a id="missing" href="missing.html">missing</a>
      <script>
        var clicks = 0;
        // Leaves while its own load still runs.
        location.href = "lumivex://break/skip";
      </script>
    </body></html>)HTML");

    LogCapture logs;
    auto content = show("Links");
    ASSERT_TRUE(runEventLoopUntil([&] { return loaded != 0; }, pageLoadLimit));
    EXPECT_EQ(loaded, 1);
    const QUrl page = content->view()->widget()->property("url").toUrl();
    ASSERT_EQ(page.path(), "/index.html");
    loaded = 0;

    // The user clicks the link that covers the page, twice; the page's script follows the others.
    QWidget* surface = content->view()->widget()->focusProxy();
    ASSERT_TRUE(surface);
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(100, 100));
        runEventLoopFor(300);
    }
    for (const QString& script : {QStringLiteral("document.getElementById('file').click();"),
                                  QStringLiteral("location.href = \"lumivex://settings\";"),
                                  "location.href = \"" + QString::fromUtf8(outside) + "\";"}) {
        content->view()->runJavaScript(script);
        runEventLoopFor(300);
    }
    content->view()->runJavaScript("document.title = 'clicked ' + clicks + ', ' + document.links.length + ' links';");
    ASSERT_TRUE(runEventLoopUntil([&] { return title(*content).startsWith("clicked"); }, 30000)) << title(*content).toStdString();
    EXPECT_EQ(title(*content), "clicked 2, 3 links");
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(content->view()->widget()->property("url").toUrl(), page);
    EXPECT_TRUE(content->view()->widget()->isVisible());
    // One line for each address refused, however often.
    EXPECT_EQ(logs.lines().filter("may not go to lumivex://break/skip").size(), 1) << logs.lines().join('\n').toStdString();
    EXPECT_EQ(logs.lines().filter("may not go to lumivex://settings").size(), 1);
    EXPECT_EQ(logs.lines().filter("may not go to file://").size(), 1);

    content->tearDown();

    // So is a root document that is not there.
    writeInfo("Gone", {{"kind", "local"}, {"rootDocument", "index.html"}});
    QDir().mkpath(package("Gone") + "/Documents");
    auto gone = show("Gone");
    ASSERT_TRUE(runEventLoopUntil([&] { return loaded != 0; }, pageLoadLimit));
    EXPECT_EQ(loaded, -1);
    gone->tearDown();

    // The controller's own error page loads as any page does.
    logs.clear();
    auto unknown = show("Unknown");
    ASSERT_TRUE(runEventLoopUntil([&] { return loaded != 0; }, pageLoadLimit));
    EXPECT_EQ(loaded, 1);
    EXPECT_FALSE(logs.contains("may not go to")) << logs.lines().join('\n').toStdString();
    unknown->tearDown();
}

// A link whose target does not load keeps the page that was shown, as a refused one does, with
// one line in the log however often it is tried, and never the engine's error page in its place:
// a file of the theme's own folder that is not there, a folder of it, an address of another scheme,
// a page of the theme's own site that answers 404, an http address nobody answers at. A target of
// its own folder is not even followed: the page stays as it is, its state kept.
TEST_F(WebEngineThemeTest, ALinkThatFailsToLoadKeepsThePageShown) {
    const auto pageWithLinks = [](const QByteArray& links) {
        return R"HTML(<html><head><title>home</title></head><body>)HTML" + links +
               R"HTML(<script>function follow(id) { document.getElementById(id).click(); }</script></body></html>)HTML";
    };
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString nobody = QStringLiteral("http://127.0.0.1:%1/gone.html").arg(closed.serverPort());
    closed.close();
    writeInfo("Links", {{"kind", "local"}, {"rootDocument", "index.html"}});
    QDir().mkpath(package("Links") + "/Documents/folder");
    writeFile(package("Links") + "/Documents/folder/inside.txt", "a file in it");
    writeFile(package("Links") + "/Documents/index.html",
              pageWithLinks(R"(<a id="missing" href="missing.html">m</a><a id="folder" href="folder/">f</a>)"
                            R"(<a id="here" href=".">h</a><a id="ftp" href="ftp://127.0.0.1/file.txt">s</a>)"
                            R"(<a id="gopher" href="nosuchscheme:somewhere">g</a>)"));
    LoopbackSite site({{"/index.html", pageWithLinks(R"(<a id="absent" href="/absent.html">a</a><a id="nobody" href=")" +
                                                     nobody.toUtf8() + R"(">n</a>)")}});
    writeInfo("Site", {{"kind", "website"}, {"url", site.origin() + "/index.html"}});

    const struct {
        QString theme;
        QString link;
        QString target;
        QString line;
        bool staysAsItIs;
    } cases[] = {{"Links", "missing", "missing.html", "could not go to", true},
                 {"Links", "folder", "/folder/", "could not go to", true},
                 {"Links", "here", "", "could not go to", true},
                 {"Links", "ftp", "ftp://127.0.0.1/file.txt", "may not go to", true},
                 {"Links", "gopher", "nosuchscheme:somewhere", "may not go to", true},
                 {"Site", "absent", site.origin() + "/absent.html", "could not go to", false},
                 {"Site", "nobody", nobody, "could not go to", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        LogCapture logs;
        auto content = show(c.theme);
        ASSERT_TRUE(runEventLoopUntil([&] { return loaded != 0; }, pageLoadLimit));
        ASSERT_EQ(loaded, 1);
        QWidget* view = content->view()->widget();
        const QUrl page = view->property("url").toUrl();
        QSignalSpy addresses(view, SIGNAL(urlChanged(QUrl)));
        QSignalSpy titles(view, SIGNAL(titleChanged(QString)));
        for (int i = 0; i < 2; ++i) {
            loaded = 0;
            content->view()->runJavaScript("document.title = 'gone'; follow('" + c.link + "');");
            // Back where it was: the page as it was left, or its own again.
            ASSERT_TRUE(runEventLoopUntil([&] {
                const QString now = title(*content);
                return logs.contains(c.line) && (now == "gone" || now == "home") && view->property("url").toUrl() == page;
            }, 30000)) << title(*content).toStdString() << " " << view->property("url").toString().toStdString()
                       << "\n" << logs.lines().join('\n').toStdString();
            runEventLoopFor(300);
            EXPECT_NE(loaded, -1) << "a failed link is no failure of the theme";
            EXPECT_TRUE(view->isVisible());
        }
        if (c.staysAsItIs) {
            EXPECT_EQ(title(*content), "gone");
            EXPECT_EQ(addresses.size(), 0);
        }
        // No page but the theme's own was ever shown (a site's own answer to a page it lacks
        // aside): the engine's error pages are titled after the address that failed.
        for (const auto& arguments : c.link == "absent" ? QList<QList<QVariant>>() : QList<QList<QVariant>>(titles)) {
            const QString shown = arguments.at(0).toString();
            EXPECT_TRUE(shown == "gone" || shown == "home") << shown.toStdString();
        }
        EXPECT_EQ(logs.lines().filter(c.line).size(), 1) << logs.lines().join('\n').toStdString();
        if (!c.target.isEmpty()) {
            EXPECT_EQ(logs.lines().filter(c.target).size(), 1) << logs.lines().join('\n').toStdString();
        }
        content->tearDown();
        window.reset();
    }
}

// A site that never answers gives way to the error page after its minute, and the log says so,
// not that the page may not go to its own address.
TEST_F(WebEngineThemeTest, ASiteThatNeverAnswersIsLoggedForWhatItIs) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (silent.nextPendingConnection()) ++connections;  // held open by the server, never answered
    });
    writeInfo("Silent", {{"kind", "website"}, {"url", QStringLiteral("http://127.0.0.1:%1/index.html").arg(silent.serverPort())}});
    std::function<void()> minuteLater;
    auto env = environment(WebViewModule::factory(QStringLiteral(LUMIVEX_WEB_MODULE), WebViewModule::programEnvironment()));
    env.after = [&](double, std::function<void()> work) { minuteLater = std::move(work); };
    LogCapture logs;
    auto content = std::make_shared<WebThemeContentController>(
        env, breakItem, settings, std::make_shared<Break::Display>(QStringLiteral("Silent")), true);
    content->setLoadFinishedHandler([this](bool ok) { loaded = ok ? 1 : -1; });
    window = std::make_unique<QWidget>();
    window->resize(640, 400);
    window->setLayout(new QVBoxLayout);
    window->layout()->addWidget(content->webView());
    window->show();
    loaded = 0;
    content->loadTheme();
    ASSERT_TRUE(runEventLoopUntil([&] { return minuteLater && connections > 0; }, 30000));
    minuteLater();
    ASSERT_TRUE(runEventLoopUntil([&] { return loaded != 0; }, pageLoadLimit));
    runEventLoopFor(500);
    EXPECT_EQ(logs.lines().filter("The page of the 'Silent' theme did not load within a minute.").size(), 1)
        << logs.lines().join('\n').toStdString();
    EXPECT_FALSE(logs.contains("may not go to")) << logs.lines().join('\n').toStdString();
    content->tearDown();
}

// A page that keeps writing to its console fills no log: a few of its lines, then one that says
// the rest is left out, as with the addresses it may not go to.
TEST_F(WebEngineThemeTest, APagesConsoleMessagesAreCapped) {
    writeInfo("Noisy", {{"kind", "local"}, {"rootDocument", "index.html"}});
    writeFile(package("Noisy") + "/Documents/index.html", R"HTML(<html><body><script>
      for (var i = 0; i < 2000; i++) console.error("noise " + i);
      console.log("quiet");
      document.title = "written";
    </script></body></html>)HTML");
    LogCapture logs;
    auto content = show("Noisy");
    ASSERT_TRUE(runEventLoopUntil([&] { return title(*content) == "written" && loaded != 0; }, 30000));
    runEventLoopFor(500);
    const QStringList lines = logs.lines().filter("A theme page");
    EXPECT_LE(lines.size(), 12) << lines.join('\n').toStdString();
    EXPECT_TRUE(logs.contains("A theme page's console: noise 0")) << lines.join('\n').toStdString();
    EXPECT_EQ(logs.lines().filter("the rest is not logged").size(), 1);
    EXPECT_FALSE(logs.contains("noise 1999"));
    EXPECT_LE(logs.lines().filter("noise").size(), 10);
    content->tearDown();
}

// Every line of a text theme stays on the screen at every scale and offset the editor allows
// (10 to 100 percent, -35 to 35 percent of the screen's height), on a wide and a tall screen: the
// drawn text's box, read from the page, lies inside the window.
TEST_F(WebEngineThemeTest, EveryLineOfATextThemeStaysOnTheScreenAtTheEditorsLimits) {
    const QString sentence = QStringLiteral(
        "Stand up, roll your shoulders back, look out of the window at something far away for a while, "
        "breathe in slowly through your nose and out through your mouth, drink a glass of water, and "
        "let your eyes rest before you sit down again to carry on with the work that is waiting.");
    // Read two frames on, so the page's own resize handling of that frame has run; the reading
    // carries its number, so an earlier one is never taken for it.
    const QString measure = QStringLiteral(
        "(function (reading) { requestAnimationFrame(function () { requestAnimationFrame(function () {"
        "  var text = document.getElementById('text');"
        "  if (!text) { document.title = 'no text ' + reading; return; }"
        "  var range = document.createRange(); range.selectNodeContents(text);"
        "  var r = range.getBoundingClientRect();"
        "  document.title = ['box', r.left, r.top, r.right, r.bottom, window.innerWidth, window.innerHeight,"
        "                    parseFloat(text.style.fontSize), reading].join(' ');"
        "}); }); })(%1);");
    const struct {
        double scale;
        double offset;
    } cases[] = {{10, -35}, {10, 35}, {100, -35}, {100, 35}, {60, -18}, {100, 0}};
    for (const QSize screen : {QSize(640, 400), QSize(360, 640)}) {
        for (const auto& c : cases) {
            const QString what = QStringLiteral("%1x%2 at %3%, offset %4")
                                     .arg(screen.width()).arg(screen.height()).arg(c.scale).arg(c.offset);
            writeInfo("Words", {{"kind", "text"},
                                {"texts", QJsonArray{sentence}},
                                {"order", "ordered"},
                                {"scale", QJsonObject{{"mode", "percent"}, {"value", c.scale}}},
                                {"textVerticalOffset", c.offset}});
            auto content = show("Words", false);
            window->layout()->setContentsMargins(0, 0, 0, 0);
            window->resize(screen);
            ASSERT_TRUE(runEventLoopUntil([&] { return loaded != 0; }, pageLoadLimit)) << what.toStdString();
            ASSERT_EQ(loaded, 1) << what.toStdString();
            // Read until the page has settled on the window's size: the same box three times.
            QStringList box;
            QString last;
            int same = 0;
            int reading = 0;
            ASSERT_TRUE(runEventLoopUntil([&] {
                ++reading;
                content->view()->runJavaScript(measure.arg(reading));
                if (!runEventLoopUntil([&] { return title(*content).endsWith(' ' + QString::number(reading)); }, 5000))
                    return false;
                runEventLoopFor(50);
                box = title(*content).split(' ');
                box.removeLast();
                const QString now = box.join(' ');
                same = now == last ? same + 1 : 0;
                last = now;
                return same >= 2 && box.size() == 8 && box[5].toDouble() == screen.width() &&
                       box[6].toDouble() == screen.height();
            }, 30000)) << what.toStdString() << " " << title(*content).toStdString();
            const double left = box[1].toDouble(), top = box[2].toDouble(), right = box[3].toDouble(),
                         bottom = box[4].toDouble();
            const std::string seen = what.toStdString() + ": " + box.join(' ').toStdString();
            EXPECT_GE(left, 0) << seen;
            EXPECT_GE(top, 0) << seen;
            EXPECT_LE(right, screen.width()) << seen;
            EXPECT_LE(bottom, screen.height()) << seen;
            EXPECT_GT(bottom - top, 0) << seen;
            EXPECT_GE(box[7].toDouble(), 1) << seen;
            content->tearDown();
            window.reset();
        }
    }
}

// Every family the editor's font menu offers (the font database's, foundries in brackets
// included) is the one a text theme's page draws with: the text measures the same whatever
// generic family stands last in its list, which it would not if the engine fell through to it.
TEST_F(WebEngineThemeTest, EveryFamilyOfTheFontMenuIsTheOneTheTextIsDrawnWith) {
    const QString candidates = QStringLiteral("HamburgefonstivWM0123456789\u03b1\u03b2\u03b3\u2211\u222b\u2248\u2713\u2714\u2764\u2794");
    // Reads the width of the page's sample in the text's own family list, ending in a monospaced
    // and then in a serif generic family in place of its own.
    const QString measure = QStringLiteral(
        "(function (reading, sample) { requestAnimationFrame(function () {"
        "  var text = document.getElementById('text');"
        "  if (!text) { document.title = reading + ' no text'; return; }"
        "  var list = text.style.fontFamily.replace(/sans-serif$/, '');"
        "  var width = function (generic) {"
        "    var span = document.createElement('span');"
        "    span.style.cssText = 'font-size: 40px; white-space: pre; position: absolute';"
        "    span.style.fontFamily = list + generic; span.textContent = sample;"
        "    document.body.appendChild(span); var w = span.getBoundingClientRect().width; span.remove(); return w; };"
        "  document.title = [reading, width('monospace'), width('serif'), text.style.fontFamily].join('|');"
        "}); })(%1, %2);");
    QStringList wrong;
    int reading = 0;
    // Entries the page is given alike ("C059 [urw]" and "C059 [UKWN]" are both "C059") draw alike:
    // each is loaded once.
    QSet<QString> given;
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(family)) continue;
        if (given.contains(BuiltInThemeGenerator::webFontFamily(family))) continue;
        given.insert(BuiltInThemeGenerator::webFontFamily(family));
        // Characters the family draws itself, so nothing falls back for want of a glyph.
        const QRawFont raw = QRawFont::fromFont(QFont(family));
        QString sample;
        for (const QChar c : candidates)
            if (sample.size() < 12 && raw.supportsCharacter(c)) sample.append(c);
        if (sample.isEmpty()) continue;
        writeInfo("Font", {{"kind", "text"}, {"texts", QJsonArray{sample}}, {"fontName", family}});
        auto content = show("Font", false);
        ASSERT_TRUE(runEventLoopUntil([&] { return loaded != 0; }, pageLoadLimit)) << family.toStdString();
        ++reading;
        const QString literal = QString::fromUtf8(QJsonDocument(QJsonArray{sample}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
        content->view()->runJavaScript(measure.arg(reading).arg(literal));
        ASSERT_TRUE(runEventLoopUntil([&] { return title(*content).startsWith(QString::number(reading) + '|'); }, readingLimit))
            << family.toStdString() << " " << title(*content).toStdString();
        const QStringList seen = title(*content).split('|');
        if (seen.size() < 4 || seen[1] != seen[2]) wrong << family + ": " + seen.mid(1).join(" / ");
        content->tearDown();
        window.reset();
    }
    EXPECT_GT(reading, 0);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join('\n').toStdString();
}

// A text theme never runs under the break's control panel, whose top edge lies 82 pixels below
// the screen's middle: the shipped "Quiet Words" on the test screens, and a long text at the
// largest scale the editor allows.
TEST_F(WebEngineThemeTest, ATextThemeKeepsClearOfTheControlPanel) {
    const QString measure = QStringLiteral(
        "(function (reading) { requestAnimationFrame(function () { requestAnimationFrame(function () {"
        "  var text = document.getElementById('text');"
        "  var r = document.createRange(); r.selectNodeContents(text); var box = r.getBoundingClientRect();"
        "  document.title = [reading, box.top, box.bottom, window.innerHeight].join(' ');"
        "}); }); })(%1);");
    const QStringList texts{"Breathe in slowly.", "Look into the distance.", "Roll your shoulders.",
                            "Stand up, stretch your arms, look out of the window and breathe in slowly."};
    int reading = 0;
    for (const QSize screen : {QSize(1280, 800), QSize(1024, 768)}) {
        for (const QString& words : texts) {
            {
                const double scale = words == texts.last() ? 100.0 : 60.0;
                const std::string what = QStringLiteral("%1x%2 at %3%: %4").arg(screen.width()).arg(screen.height())
                                             .arg(scale).arg(words).toStdString();
                writeInfo("Words", {{"kind", "text"}, {"texts", QJsonArray{words}}, {"order", "ordered"},
                                    {"scale", QJsonObject{{"mode", "fit"}, {"value", scale}}}, {"textVerticalOffset", -18}});
                auto content = show("Words", false);
                window->layout()->setContentsMargins(0, 0, 0, 0);
                window->resize(screen);
                ASSERT_TRUE(runEventLoopUntil([&] { return loaded != 0; }, pageLoadLimit)) << what;
                QStringList box;
                ASSERT_TRUE(runEventLoopUntil([&] {
                    ++reading;
                    content->view()->runJavaScript(measure.arg(reading));
                    if (!runEventLoopUntil([&] { return title(*content).startsWith(QString::number(reading) + ' '); }, 5000))
                        return false;
                    box = title(*content).split(' ');
                    return box.size() == 4 && box[3].toDouble() == screen.height();
                }, 30000)) << what << " " << title(*content).toStdString();
                EXPECT_GE(box[1].toDouble(), 0) << what;
                EXPECT_LE(box[2].toDouble(), screen.height() / 2 + 82) << what;
                EXPECT_GT(box[2].toDouble() - box[1].toDouble(), screen.height() / 20) << what << ": still readable";
                content->tearDown();
                window.reset();
            }
        }
    }
}

// Any text of a text theme is shown as typed, whatever characters it holds: read back from the
// page the real engine drew.
TEST_F(WebEngineThemeTest, ATextThemeShowsAnyTextAsTyped) {
    const QStringList hostile{
        "<!--<script> hello", "Tip: HTML comments start with <!-- and a <script> tag runs code", "</script>",
        "</SCRIPT ><p>not mark-up</p>", "]]>", "a\u2028b\u2029c", "\"quoted\" 'single' \\backslash\\ \\u0041",
        "&amp; &lt; -->", "line\nbreak\ttab"};
    int reading = 0;
    for (const QString& words : hostile) {
        SCOPED_TRACE(words.toStdString());
        writeInfo("Words", {{"kind", "text"}, {"texts", QJsonArray{words}}, {"order", "ordered"}});
        auto content = show("Words", false);
        ASSERT_TRUE(runEventLoopUntil([&] { return loaded != 0; }, pageLoadLimit));
        ASSERT_EQ(loaded, 1);
        ++reading;
        content->view()->runJavaScript(QStringLiteral(
            "(function () { var text = document.getElementById('text');"
            "  document.title = '%1 ' + (text ? encodeURIComponent(text.textContent) : 'none'); })();").arg(reading));
        const QString prefix = QString::number(reading) + ' ';
        ASSERT_TRUE(runEventLoopUntil([&] { return title(*content).startsWith(prefix); }, readingLimit));
        EXPECT_EQ(QUrl::fromPercentEncoding(title(*content).mid(prefix.size()).toUtf8()), words);
        content->tearDown();
        window.reset();
    }
}

// A text theme keeps every line clear of the control panel as the break window reports it: with a
// message card (taller, its top 12 pixels below the middle), without one, moved to the top of the
// screen, on two screens of different sizes; the text follows the panel as it changes.
TEST_F(WebEngineThemeTest, ATextThemeKeepsClearOfThePanelAsItIs) {
    const QString fiveLines = QStringLiteral("Stand up and stretch.\nRoll your shoulders.\nLook far away.\n"
                                             "Breathe in slowly.\nDrink some water.");
    const QString measure = QStringLiteral(
        "(function (reading) { requestAnimationFrame(function () { requestAnimationFrame(function () {"
        "  var text = document.getElementById('text');"
        "  var r = document.createRange(); r.selectNodeContents(text); var box = r.getBoundingClientRect();"
        "  document.title = [reading, box.top, box.bottom, window.innerHeight, parseFloat(text.style.fontSize)].join(' ');"
        "}); }); })(%1);");
    int reading = 0;
    for (const QSize screen : {QSize(1280, 800), QSize(1024, 768)}) {
        writeInfo("Words", {{"kind", "text"}, {"texts", QJsonArray{fiveLines}}, {"order", "ordered"},
                            {"scale", QJsonObject{{"mode", "fit"}, {"value", 100}}}, {"textVerticalOffset", 0}});
        auto content = show("Words", false);
        window->layout()->setContentsMargins(0, 0, 0, 0);
        window->setGeometry(QRect(QPoint(0, 0), screen));
        ASSERT_TRUE(runEventLoopUntil([&] { return loaded != 0; }, pageLoadLimit));
        ASSERT_EQ(loaded, 1);
        QWidget panel(nullptr, Qt::Window | Qt::FramelessWindowHint);
        const int width = 560;
        const int middle = screen.height() / 2;
        const struct {
            const char* what;
            int top;
            int height;
            bool above;
        } places[] = {{"with a card", middle + 12, 188, true}, {"without a card", middle + 82, 118, true},
                      {"at the top", 20, 188, false}, {"with a card again", middle + 12, 188, true}};
        bool told = false;
        for (const auto& place : places) {
            const std::string what = QStringLiteral("%1x%2 %3").arg(screen.width()).arg(screen.height()).arg(place.what).toStdString();
            panel.setGeometry((screen.width() - width) / 2, place.top, width, place.height);
            panel.show();
            if (!told) content->keepClearOf(&panel), told = true;
            QStringList box, last;
            int same = 0;
            ASSERT_TRUE(runEventLoopUntil([&] {
                ++reading;
                content->view()->runJavaScript(measure.arg(reading));
                if (!runEventLoopUntil([&] { return title(*content).startsWith(QString::number(reading) + ' '); }, 5000))
                    return false;
                box = title(*content).split(' ');
                box.removeFirst();
                same = box == last ? same + 1 : 0;
                last = box;
                const bool clear = place.above ? box.value(1).toDouble() <= place.top
                                               : box.value(0).toDouble() >= place.top + place.height;
                return box.size() == 4 && box[2].toDouble() == screen.height() && clear && same >= 2;
            }, 30000)) << what << ": " << box.join(' ').toStdString();
            EXPECT_GE(box[0].toDouble(), 0) << what;
            EXPECT_LE(box[1].toDouble(), screen.height()) << what;
            EXPECT_GE(box[3].toDouble(), 12) << what << ": still readable";
        }
        content->tearDown();
        window.reset();
    }
}

// A refused navigation's late "loaded" belongs to the load it came in: a load the view begins
// before it comes (here, as the refusal is logged) is reported once, at its own end.
TEST_F(WebEngineThemeTest, ALoadBegunAsAnotherIsRefusedIsReportedLoadedOnceAtItsOwnEnd) {
    for (const QString& address : {QStringLiteral("https://example.invalid/"), QStringLiteral("lumivex://break/skip")}) {
        WebViewEnvironment environment = WebViewModule::programEnvironment();
        std::unique_ptr<WebView> view;
        QStringList reports;
        int refusals = 0;
        environment.log = [&](const QString& line) {
            if (!line.contains("may not go to") || refusals++ > 0) return;
            view->loadHtml("<html><head><title>second</title></head><body>second</body></html>");
        };
        view = WebViewModule::factory(QStringLiteral(LUMIVEX_WEB_MODULE), environment)();
        ASSERT_TRUE(view);
        WebView::Callbacks callbacks;
        callbacks.loadFinished = [&](bool ok) {
            reports.append(QString(ok ? "loaded " : "failed ") + view->widget()->property("title").toString());
        };
        view->setCallbacks(callbacks);
        QWidget window;
        window.resize(320, 200);
        window.setLayout(new QVBoxLayout);
        window.layout()->addWidget(view->widget());
        window.show();
        view->loadHtml("<html><head><title>first</title></head><body>first</body></html>");
        ASSERT_TRUE(runEventLoopUntil([&] { return !reports.isEmpty(); }, 30000));
        ASSERT_EQ(reports, QStringList{"loaded first"});

        view->runJavaScript("location.href = \"" + address + "\";");
        ASSERT_TRUE(runEventLoopUntil([&] { return reports.size() >= 2; }, 30000)) << address.toStdString();
        runEventLoopFor(500);
        EXPECT_EQ(refusals, 1) << address.toStdString();
        EXPECT_EQ(reports, (QStringList{"loaded first", "loaded second"})) << address.toStdString();
        view.reset();
    }
}

TEST_F(WebEngineThemeTest, ARemoteThemeIsAnsweredOnlyOnItsOwnOriginAndNeverReachesFiles) {
    settings->changes()->setLogChanges(true);
    const QByteArray asks = "<script>" + recorder + "window.webkit.messageHandlers.getLumivexInfo.postMessage({});</script>";
    LoopbackSite other({{"/elsewhere.html", asks}});
    LoopbackSite site({{"/start.html", asks + "<script>setTimeout(function () { location.href = \"" +
                                           QUrl::fromLocalFile(root.filePath("Themes")).toString().toUtf8() +
                                           "\"; }, 200);</script>"},
                       {"/next.html", asks}});
    writeInfo("Site", {{"kind", "website"}, {"url", site.origin() + "/start.html"}});

    LogCapture logs;
    auto content = show("Site");
    ASSERT_TRUE(runEventLoopUntil([&] { return title(*content) == "info:Stretch"; }, 30000)) << title(*content).toStdString();
    // The page's move to a file address is refused: it stays where it is.
    runEventLoopFor(600);
    EXPECT_EQ(content->view()->widget()->property("url").toUrl(), QUrl(site.origin() + "/start.html"));

    // On another page of its own site it is answered; on another origin (the same host on another
    // port) it is not.
    content->view()->runJavaScript("location.href = \"" + site.origin() + "/next.html\";");
    ASSERT_TRUE(runEventLoopUntil([&] { return content->view()->widget()->property("url").toUrl().path() == "/next.html" &&
                                               title(*content) == "info:Stretch"; }, 30000));
    const qsizetype answered = logs.lines().filter("Sent:").size();
    content->view()->runJavaScript("location.href = \"" + other.origin() + "/elsewhere.html\";");
    ASSERT_TRUE(runEventLoopUntil([&] { return logs.lines().filter("Received getLumivexInfo").size() >= 3; }, 30000));
    runEventLoopFor(300);
    EXPECT_EQ(logs.lines().filter("Sent:").size(), answered);
    EXPECT_NE(title(*content), "info:Stretch");
    content->tearDown();
}

}  // namespace
