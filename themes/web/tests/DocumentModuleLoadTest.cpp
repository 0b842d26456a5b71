#include "platform/testing/EventLoop.h"
#include "platform/testing/LogCapture.h"
#include "themes/content/WebViewModule.h"

#include <gtest/gtest.h>

#include <QLibrary>
#include <QThread>
#include <QTimer>

#include <atomic>

#include <sys/syscall.h>
#include <unistd.h>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

template <typename T>
T moduleValue(const char* name) {
    QLibrary module(QStringLiteral(LUMIVEX_SLOW_WEB_MODULE));
    auto* value = reinterpret_cast<std::atomic<T>*>(module.resolve(name));
    return value ? value->load() : T(-1);
}

}  // namespace

// The module maps on a worker while the event loop goes on; the engine starts and each view is made
// on the main thread, only for an owner still there.
TEST(DocumentModuleLoad, MapsOffTheMainThreadAndHandsEachViewToAnOwnerStillThere) {
    const auto makeView = WebViewModule::documentFactory(QStringLiteral(LUMIVEX_SLOW_WEB_MODULE), {});
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start(10);

    QObject owner;
    std::unique_ptr<WebDocumentView> view;
    int made = 0;
    QThread* madeOn = nullptr;
    makeView(&owner, [&](std::unique_ptr<WebDocumentView> document) {
        view = std::move(document);
        madeOn = QThread::currentThread();
        ++made;
    });
    auto* closed = new QObject;
    bool closedGotOne = false;
    makeView(closed, [&](std::unique_ptr<WebDocumentView>) { closedGotOne = true; });
    // Nothing is waited for in the call: the view comes later.
    EXPECT_EQ(made, 0);
    EXPECT_LT(turns, 1);
    // A pane closed while the module maps.
    delete closed;

    ASSERT_TRUE(runEventLoopUntil([&] { return made == 1; }, 20000));
    ASSERT_TRUE(view);
    EXPECT_EQ(madeOn, QThread::currentThread());
    const long mainThread = long(::syscall(SYS_gettid));
    EXPECT_NE(moduleValue<long>("lumivexTestMappedOn"), mainThread);
    EXPECT_EQ(moduleValue<long>("lumivexTestStartedOn"), mainThread);
    // The event loop went on while the module mapped (it sleeps 400 ms in its start).
    EXPECT_GT(turns, 5);

    // A second view needs no load and no start of the engine, and still comes from the event loop.
    std::unique_ptr<WebDocumentView> second;
    makeView(&owner, [&](std::unique_ptr<WebDocumentView> document) { second = std::move(document); });
    EXPECT_FALSE(second);
    ASSERT_TRUE(runEventLoopUntil([&] { return second != nullptr; }));
    runEventLoopFor(50);
    EXPECT_FALSE(closedGotOne);
    EXPECT_EQ(moduleValue<int>("lumivexTestEngineStarts"), 1);
    EXPECT_EQ(moduleValue<int>("lumivexTestViewsMade"), 2);
}

// Where no view can be made, the maker says so once: at once when nothing need be loaded to know it,
// from the event loop when the module fails to load.
TEST(DocumentModuleLoad, WithoutAModuleEveryAskGetsNoneAndTheLogSaysWhyOnce) {
    struct Case {
        const char* path;
        bool atOnce;
        const char* logged;
    };
    const Case cases[] = {
        {"lumivex-web.so", true, "Web documents are not shown: no web module beside the program"},
        {"/nonexistent/lumivex-web.so", false, "Web documents are not shown: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        LogCapture logs;
        const auto makeView = WebViewModule::documentFactory(QString::fromUtf8(c.path), {});
        QObject owner;
        int answers = 0;
        for (int ask = 0; ask < 2; ++ask)
            makeView(&owner, [&](std::unique_ptr<WebDocumentView> document) {
                EXPECT_FALSE(document);
                ++answers;
            });
        EXPECT_EQ(answers, c.atOnce ? 2 : 0);
        ASSERT_TRUE(runEventLoopUntil([&] { return answers == 2; }, 10000));
        // A later ask, once it is known, is answered at once.
        makeView(&owner, [&](std::unique_ptr<WebDocumentView>) { ++answers; });
        EXPECT_EQ(answers, 3);
        int said = 0;
        for (const QString& line : logs.lines()) said += line.contains(QString::fromUtf8(c.logged));
        EXPECT_EQ(said, 1) << logs.lines().join('\n').toStdString();
    }
}
