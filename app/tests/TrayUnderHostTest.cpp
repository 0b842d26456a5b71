// The tray item under a real status-notifier host (run by tests/e2e/tray-sni.sh only).
#include "app/StatusItem.h"
#include "app/tests/FakeScheduler.h"
#include "model/break/State.h"
#include "platform/testing/Printers.h"

#include <QDBusConnection>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTimer>

#include <gtest/gtest.h>

namespace lumivex::testkit {
namespace {

// gdbus on the session bus, while this process keeps answering the host's calls.
QString gdbus(const QStringList& arguments) {
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    process.start(QStringLiteral("gdbus"), QStringList{QStringLiteral("call"), QStringLiteral("--session")} + arguments);
    loop.exec();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Keeps serving the event loop until the condition holds or five seconds have passed.
bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 100; ++i) {
        if (condition()) return true;
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return condition();
}

TEST(TrayUnderHost, RegistersFollowsTheNextBreakAndRunsMenuCommands) {
    if (qEnvironmentVariable("LUMIVEX_TRAY_E2E") != QStringLiteral("1")) GTEST_SKIP() << "end-to-end only";
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    auto scheduler = std::make_shared<FakeScheduler>();
    auto micro = scheduler->add(QStringLiteral("Micro"));
    micro->document()->state()->dates()->nextDue = Clock::system()->now().addingTimeInterval(600);
    StatusItemServices services;
    services.trayAvailable = [] { return true; };
    StatusItem item(scheduler, services);
    item.showHide(true);
    item.updateForBreaks(scheduler->list);

    // The watcher lists the item by its bus name and path.
    QString registered;
    ASSERT_TRUE(eventually([&] {
        registered = gdbus({"--dest", "org.kde.StatusNotifierWatcher", "--object-path", "/StatusNotifierWatcher",
                            "--method", "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierWatcher",
                            "RegisteredStatusNotifierItems"});
        return registered.contains(QLatin1Char('\''));
    })) << registered.toStdString();
    // Qt registers the item from a connection of its own: its bus name is the one the watcher lists.
    const auto name = QRegularExpression(QStringLiteral("'([^'/]+)(/[^']*)?'")).match(registered);
    ASSERT_TRUE(name.hasMatch()) << registered.toStdString();
    const QString destination = name.captured(1);

    auto toolTip = [&] {
        return gdbus({"--dest", destination, "--object-path", "/StatusNotifierItem", "--method",
                      "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "ToolTip"});
    };
    EXPECT_TRUE(eventually([&] { return toolTip().contains(QStringLiteral("Micro break due in about 10 minutes")); }))
        << toolTip().toStdString();
    micro->document()->state()->dates()->nextDue = Clock::system()->now().addingTimeInterval(3 * 3600);
    item.updateForBreaks(scheduler->list);
    EXPECT_TRUE(eventually([&] { return toolTip().contains(QStringLiteral("Micro break due in about 3 hours")); }))
        << toolTip().toStdString();

    // The host reads the menu over D-Bus; clicking "Reset All Breaks" there runs the command.
    const QString layout = gdbus({"--dest", destination, "--object-path", "/MenuBar", "--method",
                                  "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "[]"});
    const QRegularExpression reset(QStringLiteral("\\((\\d+), \\{[^}]*'label': <'Reset All Breaks'>"));
    const auto match = reset.match(layout);
    ASSERT_TRUE(match.hasMatch()) << layout.toStdString();
    gdbus({"--dest", destination, "--object-path", "/MenuBar", "--method", "com.canonical.dbusmenu.Event", "--",
           match.captured(1), "clicked", "<0>", "0"});
    EXPECT_TRUE(eventually([&] { return scheduler->calls.contains(QStringLiteral("resetAllDueDates")); }))
        << scheduler->calls.join(", ").toStdString();
}

}  // namespace
}  // namespace lumivex::testkit
