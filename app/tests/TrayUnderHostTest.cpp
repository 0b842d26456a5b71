// The tray item under a real status-notifier host (run by tests/e2e/tray-sni.sh only).
#include "app/StatusItem.h"
#include "app/tests/FakeScheduler.h"
#include "model/break/State.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/Printers.h"

#include <QDBusConnection>
#include <QProcess>
#include <QRegularExpression>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

namespace lumivex::testkit {
namespace {

// gdbus on the session bus, while this process keeps answering the host's calls.
QString gdbus(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("gdbus"), QStringList{QStringLiteral("call"), QStringLiteral("--session")} + arguments);
    runEventLoopUntil([&] { return process.state() == QProcess::NotRunning; }, 10000);
    return QString::fromUtf8(process.readAllStandardOutput());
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
    ASSERT_TRUE(runEventLoopUntil([&] {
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
    EXPECT_TRUE(runEventLoopUntil([&] { return toolTip().contains(QStringLiteral("Micro break due in about 10 minutes")); }))
        << toolTip().toStdString();
    micro->document()->state()->dates()->nextDue = Clock::system()->now().addingTimeInterval(3 * 3600);
    item.updateForBreaks(scheduler->list);
    EXPECT_TRUE(runEventLoopUntil([&] { return toolTip().contains(QStringLiteral("Micro break due in about 3 hours")); }))
        << toolTip().toStdString();

    // The host reads the menu over D-Bus; clicking "Reset All Breaks" there runs the command.
    const QString layout = gdbus({"--dest", destination, "--object-path", "/MenuBar", "--method",
                                  "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "[]"});
    const QRegularExpression reset(QStringLiteral("\\((\\d+), \\{[^}]*'label': <'Reset All Breaks'>"));
    const auto match = reset.match(layout);
    ASSERT_TRUE(match.hasMatch()) << layout.toStdString();
    gdbus({"--dest", destination, "--object-path", "/MenuBar", "--method", "com.canonical.dbusmenu.Event", "--",
           match.captured(1), "clicked", "<0>", "0"});
    EXPECT_TRUE(runEventLoopUntil([&] { return scheduler->calls.contains(QStringLiteral("resetAllDueDates")); }))
        << scheduler->calls.join(", ").toStdString();
}

}  // namespace
}  // namespace lumivex::testkit
