#include "platform/gui/X11HotKeys.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/VirtualDisplay.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

// Each key in turn, from one client: the X server delivers their events in that order.
bool press(const QStringList& keys) { return QProcess::execute(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys) == 0; }
bool press(const QString& keys) { return press(QStringList{keys}); }

// Runs on a real X display: the test starts its own Xvfb and runs itself there.
TEST(X11HotKeysTest, AGrabbedCombinationReachesTheProgramUntilItIsGivenUp) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        EXPECT_EQ(X11HotKeys::create(), nullptr);
        if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "needs xdotool";
        testkit::VirtualDisplay x;
        if (x.display().isEmpty()) GTEST_SKIP() << x.failure().toStdString();
        const QString display = QString::fromLatin1(x.display());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("NO_AT_BRIDGE", "1");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=X11HotKeysTest.AGrabbedCombinationReachesTheProgramUntilItIsGivenUp"});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        return;
    }

    auto hotKeys = X11HotKeys::create();
    ASSERT_NE(hotKeys, nullptr);
    int pressed = 0;
    const QKeySequence keys(QStringLiteral("Ctrl+Shift+F12"));
    ASSERT_TRUE(hotKeys->registerHotKey(keys, [&] { ++pressed; }));
    EXPECT_TRUE(hotKeys->isRegistered(keys));
    // A key that must not arrive is followed by a marker combination of the test's own: once the
    // marker is here, so would that key be.
    int markers = 0;
    ASSERT_TRUE(hotKeys->registerHotKey(QKeySequence(QStringLiteral("Ctrl+Shift+F11")), [&] { ++markers; }));
    const auto pressThenMarker = [&](const QString& key) {
        const int before = markers;
        return press(QStringList{key, QStringLiteral("ctrl+shift+F11")}) &&
               testkit::runEventLoopUntil([&] { return markers == before + 1; }, 5000);
    };
    ASSERT_TRUE(press("ctrl+shift+F12"));
    EXPECT_TRUE(testkit::runEventLoopUntil([&] { return pressed == 1; }, 5000));
    // Caps Lock on does not hide it.
    ASSERT_TRUE(press("Caps_Lock"));
    ASSERT_TRUE(press("ctrl+shift+F12"));
    EXPECT_TRUE(testkit::runEventLoopUntil([&] { return pressed == 2; }, 5000));
    ASSERT_TRUE(press("Caps_Lock"));
    // Other modifiers are another combination.
    ASSERT_TRUE(pressThenMarker("ctrl+F12"));
    EXPECT_EQ(pressed, 2);

    hotKeys->unregisterHotKey(keys);
    EXPECT_FALSE(hotKeys->isRegistered(keys));
    ASSERT_TRUE(pressThenMarker("ctrl+shift+F12"));
    EXPECT_EQ(pressed, 2);

    // A bare key is never grabbed: Escape and Backspace stay every program's own. A function key
    // may stand alone.
    for (const QKeySequence& bare : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_Backspace),
                                     QKeySequence(Qt::SHIFT | Qt::Key_A)}) {
        EXPECT_FALSE(hotKeys->registerHotKey(bare, [&] { ++pressed; })) << bare.toString().toStdString();
        EXPECT_FALSE(hotKeys->isRegistered(bare));
    }
    ASSERT_TRUE(pressThenMarker("Escape"));
    EXPECT_EQ(pressed, 2);
    EXPECT_TRUE(hotKeys->registerHotKey(QKeySequence(Qt::Key_F9), [&] { ++pressed; }));
    ASSERT_TRUE(press("F9"));
    EXPECT_TRUE(testkit::runEventLoopUntil([&] { return pressed == 3; }, 5000));
}

}  // namespace
}  // namespace lumivex
