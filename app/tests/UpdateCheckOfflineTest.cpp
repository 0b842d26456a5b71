// "Check Now" on a computer that cannot look up the update site: the answer says why in the
// user's words, and the log keeps the transport's own text.
#include "app/UpdaterDelegate.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/LogCapture.h"

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumivex::testkit {
namespace {

QMessageBox* shownMessageBox() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) return box;
    return nullptr;
}

TEST(UpdateCheckOffline, saysTheComputerIsOfflineNotTheHostLookup) {
    QTemporaryDir dir;
    auto defaults = std::make_shared<UserDefaults>(dir.filePath("defaults.json"));
    // A reserved name never resolves: what every lookup meets without a network.
    ZarvoUpdaterDelegate delegate(
        defaults,
        BundleInfo(QJsonObject{{"CFBundleVersion", "1000"}, {"CFBundleShortVersionString", "1.0.0"}, {"CFBundleName", "Lumivex"}}),
        QStringLiteral("https://lumivex.invalid"));
    LogCapture log;
    delegate.updaterController().checkForUpdates(true);
    ASSERT_TRUE(runEventLoopUntil([] { return shownMessageBox() != nullptr; }, 20000));
    QMessageBox* box = shownMessageBox();
    EXPECT_EQ(box->text(), QStringLiteral("Unable to check for updates."));
    EXPECT_EQ(box->informativeText(), QStringLiteral("The computer is offline."));
    EXPECT_TRUE(log.contains(QStringLiteral("Update check failed: Host lumivex.invalid not found")))
        << log.lines().join(QLatin1Char('\n')).toStdString();
    box->close();
}

}  // namespace
}  // namespace lumivex::testkit
