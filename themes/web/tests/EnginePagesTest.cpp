// The web engine as the break windows use it: several pages at once, and what its start writes.
#include "platform/testing/EventLoop.h"
#include "themes/content/WebViewModule.h"
#include "themes/content/tests/ContentFixture.h"
#include "themes/web/EngineSwitches.h"
#include "themes/web/tests/RealDocumentView.h"

#include <QDir>
#include <QImage>
#include <QVBoxLayout>
#include <QWidget>

#include <mutex>

#include <unistd.h>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

TEST(EngineSwitches, OursAreAddedOnceAndTheUsersOwnValuesWin) {
    const QByteArray all =
        "--renderer-process-limit=1 --in-process-gpu --no-unsandboxed-zygote --js-flags=--no-short-builtin-calls";
    const struct {
        QByteArray given;
        QByteArray expected;
    } cases[] = {
        {"", all},
        // The sandbox switch the loader looks for is kept as given.
        {"--no-sandbox", "--no-sandbox " + all},
        {"--renderer-process-limit=4",
         "--renderer-process-limit=4 --in-process-gpu --no-unsandboxed-zygote --js-flags=--no-short-builtin-calls"},
        {"  --in-process-gpu   --lang=de ",
         "--in-process-gpu --lang=de --renderer-process-limit=1 --no-unsandboxed-zygote --js-flags=--no-short-builtin-calls"},
        // The script engine's flags the user gave replace ours whole.
        {"--lang=de --js-flags=--jitless",
         "--lang=de --js-flags=--jitless --renderer-process-limit=1 --in-process-gpu --no-unsandboxed-zygote"},
        {all, all},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EngineSwitches::withOurs(c.given), c.expected) << c.given.constData();
        // Applied again (a program started by one that already showed a page), nothing changes.
        EXPECT_EQ(EngineSwitches::withOurs(EngineSwitches::withOurs(c.given)), c.expected) << c.given.constData();
    }
}

// The processes below this one: the engine's own by their process type ("zygote", "gpu-process",
// "utility"), and those a zygote forks (renderers, which may not have renamed themselves yet) as
// "forked".
QStringList engineProcessKinds() {
    QMultiHash<int, int> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1) children.insert(fields[1].toInt(), entry.toInt());
    }
    QStringList kinds;
    for (const int pid : children.values(int(::getpid()))) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly)) continue;
        // The engine's processes rewrite their command line as one text.
        const QByteArray arguments = cmdline.readAll().replace('\0', ' ');
        const qsizetype at = arguments.indexOf("--type=");
        kinds << (at < 0 ? QStringLiteral("other")
                         : QString::fromUtf8(arguments.mid(at + 7, arguments.indexOf(' ', at) - at - 7)));
        for (qsizetype n = children.count(pid); n > 0; --n) kinds << QStringLiteral("forked");
    }
    kinds.sort();
    return kinds;
}

bool engineLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

// Every message Qt's logging hands out while the capture lives, with its category.
class MessageCapture {
public:
    MessageCapture() {
        lines().clear();
        previous_ = qInstallMessageHandler(&MessageCapture::handle);
    }
    ~MessageCapture() { qInstallMessageHandler(previous_); }
    static QStringList taken() {
        const std::scoped_lock lock(mutex());
        return lines();
    }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
        const std::scoped_lock lock(mutex());
        lines() << QString::fromUtf8(context.category ? context.category : "") + QStringLiteral(": ") + message;
    }
    static QStringList& lines() {
        static QStringList all;
        return all;
    }
    static std::mutex& mutex() {
        static std::mutex shared;
        return shared;
    }
    QtMessageHandler previous_ = nullptr;
};

class EnginePagesTest : public ThemeContentTest {
protected:
    // One theme page in a window of its own, as on one screen of a break.
    struct Page {
        std::shared_ptr<WebThemeContentController> content;
        std::unique_ptr<QWidget> window;
        int loaded = 0;
        QString title() const { return content->view() ? content->view()->widget()->property("title").toString() : QString(); }
    };

    std::unique_ptr<Page> show(const QString& theme) {
        auto page = std::make_unique<Page>();
        page->content = controller(theme, makeView);
        Page* raw = page.get();
        page->content->setLoadFinishedHandler([raw](bool ok) { raw->loaded = ok ? 1 : -1; });
        page->window = std::make_unique<QWidget>();
        page->window->resize(320, 200);
        page->window->setLayout(new QVBoxLayout);
        page->window->layout()->addWidget(page->content->webView());
        page->window->show();
        page->content->loadTheme();
        return page;
    }

    void writeLocalTheme(const QString& name, const QByteArray& body) {
        writeInfo(name, {{"kind", "local"}, {"rootDocument", "index.html"}});
        writeFile(package(name) + "/Documents/index.html", "<html><body>" + body + "</body></html>");
    }

    // One maker of views for the whole test, as each program has one.
    WebViewFactory makeView = WebViewModule::factory(QStringLiteral(LUMIVEX_WEB_MODULE), WebViewModule::programEnvironment());
};

TEST_F(EnginePagesTest, TheEnginesStartWritesNoWarningOrReport) {
    if (engineLoaded()) GTEST_SKIP() << "the engine already started in this process";
    MessageCapture capture;
    writeLocalTheme("Quiet", "<script>document.title = 'shown';</script>");
    auto page = show("Quiet");
    ASSERT_TRUE(runEventLoopUntil([&] { return page->title() == "shown"; }, 30000)) << page->title().toStdString();
    runEventLoopFor(300);
    for (const QString& line : MessageCapture::taken()) {
        EXPECT_FALSE(line.startsWith("qt.webenginecontext")) << line.toStdString();
        for (const char* said : {"AA_ShareOpenGLContexts", "initialized from a plugin", "graphics backend"})
            EXPECT_FALSE(line.contains(QLatin1String(said))) << line.toStdString();
    }
    page->content->tearDown();
}

// Document views map the engine's libraries on a worker thread; its start there must say nothing
// either (it would warn of a missing shared context, or of being loaded as a plug-in).
TEST_F(EnginePagesTest, ADocumentViewsEngineMappedOffTheMainThreadStartsWithoutAWarning) {
    if (engineLoaded()) GTEST_SKIP() << "the engine already started in this process";
    MessageCapture capture;
    QWidget window;
    const std::unique_ptr<WebDocumentView> view = realDocumentView(&window);
    ASSERT_TRUE(view);
    bool loaded = false;
    WebDocumentView::Callbacks callbacks;
    callbacks.loadFinished = [&](bool ok, const QString&) { loaded = ok; };
    view->setCallbacks(std::move(callbacks));
    window.setLayout(new QVBoxLayout);
    window.layout()->addWidget(view->widget());
    window.show();
    view->loadHtml("<html><body>shown</body></html>");
    ASSERT_TRUE(runEventLoopUntil([&] { return loaded; }, 30000));
    runEventLoopFor(300);
    for (const QString& line : MessageCapture::taken()) {
        EXPECT_FALSE(line.startsWith("qt.webenginecontext")) << line.toStdString();
        for (const char* said : {"AA_ShareOpenGLContexts", "initialized from a plugin", "graphics backend", "thread"})
            EXPECT_FALSE(line.contains(QLatin1String(said))) << line.toStdString();
    }
    view->widget()->setParent(nullptr);
}

TEST_F(EnginePagesTest, ABreaksPagesShareOneRendererProcessAndOneOriginPerThemeAndTheEnvironmentIsKept) {
    const QByteArray reportsHost = "<script>document.title = 'host:' + location.host;</script>";
    writeLocalTheme("Icon", reportsHost);
    writeLocalTheme("Other", reportsHost);
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(package("Icon") + "/Documents/late.png", "PNG"));

    const auto environment = [] {
        return QStringList{qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS"),
                           qEnvironmentVariableIsSet("QT_OPENGL_NO_SANITY_CHECK") ? "set" : "unset"}.join(" | ").toStdString();
    };
    const std::string before = environment();
    // A renderer of an earlier test's pages ends a moment after them; it is not one of this test's.
    ASSERT_TRUE(runEventLoopUntil([] { return !engineProcessKinds().contains(QStringLiteral("forked")); }, 30000))
        << engineProcessKinds().join(',').toStdString();

    // The same theme on two screens, and another theme beside them.
    auto first = show("Icon");
    auto second = show("Icon");
    auto other = show("Other");
    ASSERT_TRUE(runEventLoopUntil([&] { return first->title().startsWith("host:") && second->title().startsWith("host:") &&
                                               other->title().startsWith("host:"); }, 30000));
    EXPECT_EQ(first->title().toStdString(), second->title().toStdString());
    EXPECT_NE(first->title().toStdString(), other->title().toStdString());
    EXPECT_EQ(engineProcessKinds().join(',').toStdString(), "forked,zygote");
    // What the engine read at its start is not left for the programs started after it.
    EXPECT_EQ(environment(), before);

    // The first screen's page goes: the second still reaches its theme's files.
    first->content->tearDown();
    first.reset();
    second->content->view()->runJavaScript(R"JS(
      var image = new Image();
      image.onload = function () { document.title = "late:loaded"; };
      image.onerror = function () { document.title = "late:refused"; };
      image.src = "late.png";
    )JS");
    ASSERT_TRUE(runEventLoopUntil([&] { return second->title().startsWith("late:"); }, 30000));
    EXPECT_EQ(second->title().toStdString(), "late:loaded");
    second->content->tearDown();
    other->content->tearDown();
}

}  // namespace
