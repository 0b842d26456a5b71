#include "platform/gui/QtScreens.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

using lumivex::QtScreens;
using lumivex::ScreenDescription;
using lumivex::Screens;

namespace {

const char* const childVariable = "LUMIVEX_SCREENS_CHILD";

QJsonObject described(const ScreenDescription& screen) {
    return QJsonObject{{"name", screen.name},
                       {"occurrence", screen.occurrence},
                       {"x", screen.geometry.x()},
                       {"y", screen.geometry.y()},
                       {"width", screen.geometry.width()},
                       {"height", screen.geometry.height()},
                       {"number", QString::number(Screens::displayNumber(screen))},
                       {"uuid", Screens::displayUUID(screen).value_or(QString())}};
}

}  // namespace

TEST(QtScreens, DescribesEveryScreenOfTheRunningApplication) {
    const QtScreens screens;
    const QList<ScreenDescription> list = screens.screens();
    const QList<QScreen*> qtScreens = QGuiApplication::screens();
    ASSERT_EQ(list.size(), qtScreens.size());
    ASSERT_FALSE(list.isEmpty());
    for (int i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list.at(i).name, qtScreens.at(i)->name());
        EXPECT_EQ(list.at(i).geometry, qtScreens.at(i)->geometry());
        EXPECT_GE(Screens::displayNumber(list.at(i)), 1);
    }
    ASSERT_TRUE(screens.mainScreen().has_value());
    EXPECT_EQ(screens.mainScreen()->name, QGuiApplication::primaryScreen()->name());
}

// Run by the test below in a process of its own, whose display server has the screens of a file.
TEST(QtScreens, ChildPrintsItsScreens) {
    if (!qEnvironmentVariableIsSet(childVariable)) GTEST_SKIP() << "only run as a child process";
    const QtScreens screens;
    QJsonArray array;
    for (const ScreenDescription& screen : screens.screens()) array.append(described(screen));
    QJsonObject result{{"screens", array}};
    if (const auto main = screens.mainScreen()) result.insert("main", described(*main));
    const QByteArray line = "SCREENS " + QJsonDocument(result).toJson(QJsonDocument::Compact) + "\n";
    fputs(line.constData(), stdout);
    fflush(stdout);
}

TEST(QtScreens, ScreensOfTheDisplayServerKeepOrderGeometryAndIdentities) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QJsonArray screens{
        QJsonObject{{"name", "DP-1"}, {"x", 0}, {"y", 0}, {"width", 1280}, {"height", 800}},
        QJsonObject{{"name", "HDMI-1"}, {"x", 1280}, {"y", 0}, {"width", 1024}, {"height", 768}},
    };
    const QString config = folder.filePath("screens.json");
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{"screens", screens}}).toJson());
    file.close();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
    environment.insert(childVariable, "1");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=QtScreens.ChildPrintsItsScreens"});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QByteArray output = child.readAllStandardOutput();
    const qsizetype at = output.indexOf("SCREENS ");
    ASSERT_GE(at, 0) << output.toStdString() << child.readAllStandardError().toStdString();
    const QByteArray json = output.mid(at + 8, output.indexOf('\n', at) - at - 8);
    const QJsonObject result = QJsonDocument::fromJson(json).object();
    const QJsonArray seen = result.value("screens").toArray();
    ASSERT_EQ(seen.size(), 2) << json.toStdString();

    const struct {
        QString name;
        int occurrence;
        int x, width;
    } expected[] = {{"DP-1", 1, 0, 1280}, {"HDMI-1", 1, 1280, 1024}};
    QStringList numbers, uuids;
    for (int i = 0; i < 2; ++i) {
        const QJsonObject screen = seen.at(i).toObject();
        EXPECT_EQ(screen.value("name").toString(), expected[i].name);
        EXPECT_EQ(screen.value("occurrence").toInt(), expected[i].occurrence);
        EXPECT_EQ(screen.value("x").toInt(), expected[i].x);
        EXPECT_EQ(screen.value("width").toInt(), expected[i].width);
        // The same numbers as this process derives from the same descriptions.
        ScreenDescription description;
        description.name = expected[i].name;
        description.occurrence = expected[i].occurrence;
        EXPECT_EQ(screen.value("number").toString(), QString::number(Screens::displayNumber(description)));
        numbers.append(screen.value("number").toString());
        uuids.append(screen.value("uuid").toString());
    }
    numbers.removeDuplicates();
    uuids.removeDuplicates();
    EXPECT_EQ(numbers.size(), 2);
    EXPECT_EQ(uuids.size(), 2);
    EXPECT_EQ(result.value("main").toObject().value("name").toString(), "DP-1");
    EXPECT_EQ(result.value("main").toObject().value("occurrence").toInt(), 1);
}
