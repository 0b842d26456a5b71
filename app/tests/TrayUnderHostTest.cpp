// The tray item under a real status-notifier host (run by tests/e2e/tray-sni.sh only).
#include "app/StatusItem.h"
#include "app/StatusItemDisplay.h"
#include "app/tests/FakeScheduler.h"
#include "model/break/State.h"
#include "model/settings/Options.h"
#include "model/settings/SettingsOptions.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/Printers.h"

#include <QDBusConnection>
#include <QPainter>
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

// The bus name of the first item the watcher lists, once it lists one; empty when none came. Qt
// registers the item from a connection of its own: its bus name is the one the watcher lists.
QString registeredItem() {
    QString registered;
    const bool listed = runEventLoopUntil([&] {
        registered = gdbus({"--dest", "org.kde.StatusNotifierWatcher", "--object-path", "/StatusNotifierWatcher",
                            "--method", "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierWatcher",
                            "RegisteredStatusNotifierItems"});
        return registered.contains(QLatin1Char('\''));
    });
    const auto name = QRegularExpression(QStringLiteral("'([^'/]+)(/[^']*)?'")).match(registered);
    if (!listed || !name.hasMatch()) ADD_FAILURE() << "no item registered: " << registered.toStdString();
    return listed && name.hasMatch() ? name.captured(1) : QString();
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

    const QString destination = registeredItem();
    ASSERT_FALSE(destination.isEmpty());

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

// The icon as the host gets it (the largest of the item's IconPixmap over D-Bus), as ARGB.
QImage iconPixmap(const QString& destination) {
    const QString reply = gdbus({"--dest", destination, "--object-path", "/StatusNotifierItem", "--method",
                                 "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "IconPixmap"});
    static const QRegularExpression entry(QStringLiteral("\\((\\d+), (\\d+), \\[byte ([^\\]]*)\\]\\)"));
    QImage best;
    for (auto it = entry.globalMatch(reply); it.hasNext();) {
        const auto match = it.next();
        const int width = match.captured(1).toInt(), height = match.captured(2).toInt();
        const QStringList bytes = match.captured(3).split(QStringLiteral(", "));
        if (width <= best.width() || bytes.size() != width * height * 4) continue;
        QImage image(width, height, QImage::Format_ARGB32);
        for (int i = 0; i < width * height; ++i) {
            // Network byte order: alpha, red, green, blue.
            const auto at = [&](int k) { return bytes[i * 4 + k].toUInt(nullptr, 16); };
            image.setPixel(i % width, i / width, qRgba(at(1), at(2), at(3), at(0)));
        }
        best = image;
    }
    return best;
}

// How many pixels of the icon, drawn over a bar of this colour, stand out from the bar.
int pixelsSeenOver(const QImage& icon, const QColor& bar) {
    QImage shown(icon.size(), QImage::Format_RGB32);
    shown.fill(bar);
    QPainter(&shown).drawImage(0, 0, icon);
    int seen = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            const int difference = std::max({std::abs(c.red() - bar.red()), std::abs(c.green() - bar.green()),
                                             std::abs(c.blue() - bar.blue())});
            if (difference > 96) ++seen;
        }
    return seen;
}

// Whether the host's image is the icon, drawn at the host's size: nearly every pixel the same.
bool showsIcon(const QImage& host, const QIcon& icon) {
    if (host.isNull() || icon.isNull()) return false;
    const QImage drawn = icon.pixmap(host.size()).toImage().convertToFormat(QImage::Format_ARGB32).scaled(host.size());
    int differ = 0;
    for (int y = 0; y < host.height(); ++y)
        for (int x = 0; x < host.width(); ++x) {
            const QColor a = host.pixelColor(x, y), b = drawn.pixelColor(x, y);
            const int difference = std::max({std::abs(a.alpha() - b.alpha()),
                                             a.alpha() == 0 ? 0 : std::abs(a.red() - b.red()),
                                             a.alpha() == 0 ? 0 : std::abs(a.green() - b.green()),
                                             a.alpha() == 0 ? 0 : std::abs(a.blue() - b.blue())});
            if (difference > 24) ++differ;
        }
    return differ * 50 <= host.width() * host.height();
}

// Paused, and with every picture the tray can show, the icon the host gets is the item's own for
// that state, and is seen on a dark tray bar and on a light one.
TEST(TrayUnderHost, TheIconIsSeenOnDarkAndLightBarsInEveryState) {
    if (qEnvironmentVariable("LUMIVEX_TRAY_E2E") != QStringLiteral("1")) GTEST_SKIP() << "end-to-end only";
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    auto scheduler = std::make_shared<FakeScheduler>();
    auto micro = scheduler->add(QStringLiteral("Micro"));
    micro->document()->state()->dates()->pausedUntil = Clock::system()->now().addingTimeInterval(3600);
    micro->document()->state()->dates()->nextDue = Clock::system()->now().addingTimeInterval(7200);
    StatusItemServices services;
    services.trayAvailable = [] { return true; };
    StatusItem item(scheduler, services);
    item.showHide(true);
    item.updateForBreaks(scheduler->list);

    const QString destination = registeredItem();
    ASSERT_FALSE(destination.isEmpty());

    const QColor dark(0x1e, 0x1e, 0x1e), light(0xf2, 0xf2, 0xf2);
    // Waits until the host's copy is the state's own icon: the item's, and not the one of the state
    // before it.
    const auto check = [&](const QString& state, const QIcon& before) {
        QImage icon;
        ASSERT_TRUE(runEventLoopUntil([&] {
            icon = iconPixmap(destination);
            return showsIcon(icon, item.currentIcon()) && (before.isNull() || !showsIcon(icon, before));
        }, 10000)) << state.toStdString() << ": the host shows another icon";
        EXPECT_GE(pixelsSeenOver(icon, dark), 8) << state.toStdString() << ": on a dark bar";
        EXPECT_GE(pixelsSeenOver(icon, light), 8) << state.toStdString() << ": on a light bar";
    };
    check(QStringLiteral("paused"), QIcon());
    const QIcon paused = item.currentIcon();
    for (const qint64 code : Settings::Options::statusIconCodes) {
        if (StatusItemDisplay::appIcon(code).kind != StatusItemDisplay::Image::Kind::named) continue;
        scheduler->settings()->options()->setStatusIcon(code);
        item.updateForBreaks(scheduler->list);
        check(StatusItemDisplay::appIcon(code).name, paused);
    }
}

}  // namespace
}  // namespace lumivex::testkit
