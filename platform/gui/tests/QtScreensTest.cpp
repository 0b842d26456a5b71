/*
 * Checks how Qt's screens become screen descriptions, and whether the numbers and identifiers
 * derived from those agree between processes and between Wayland and XWayland. One test compares
 * the descriptions with the QScreens of the running application. Another writes a layout of two
 * screens to a file, starts this same program again on Qt's offscreen platform with that layout,
 * and reads back the line of JSON that ChildPrintsItsScreens prints there. The last one renames
 * lists made by hand after a compositor's outputs.
 */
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

// The parent test sets this for the child it starts; in a run without it ChildPrintsItsScreens
// skips itself.
const char* const childVariable = "LUMIVEX_SCREENS_CHILD";

// The parent reads these keys back by name, so a change here needs the same change there. The
// display number travels as text, which lets the parent compare its digits exactly. A screen
// without an identifier gets an empty string.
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
    // The loop indexes both lists with one counter, so it may run only when they are equally long.
    // The check for an empty list keeps the loop from passing without having compared anything.
    ASSERT_EQ(list.size(), qtScreens.size());
    ASSERT_FALSE(list.isEmpty());
    for (int i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list.at(i).name, qtScreens.at(i)->name());
        EXPECT_EQ(list.at(i).geometry, qtScreens.at(i)->geometry());
        EXPECT_GE(Screens::displayNumber(list.at(i)), 1);
    }
    // An assertion, since the next line dereferences the optional.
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
    // Compact JSON has no line breaks, so the marker in front and the newline behind are enough
    // for the parent to cut the object out.
    const QByteArray line = "SCREENS " + QJsonDocument(result).toJson(QJsonDocument::Compact) + "\n";
    fputs(line.constData(), stdout);
    // Stdout into a pipe is buffered in blocks; the flush hands the line over here rather than at
    // the end of the process.
    fflush(stdout);
}

// The parent's half: it feeds a known layout to a child process and checks that names, order,
// geometry and derived identities come back as expected.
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
    // QFile buffers what is written; closing puts the whole layout in the file before the child
    // opens it.
    file.close();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform takes its screens from this file instead of its single default one,
    // so the test needs no real monitors.
    environment.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
    environment.insert(childVariable, "1");
    child.setProcessEnvironment(environment);
    // The filter limits the child to the printing test; without it the child would run this test
    // too and start a child of its own.
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=QtScreens.ChildPrintsItsScreens"});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QByteArray output = child.readAllStandardOutput();
    // The test framework writes its own progress lines to the same output, so the marker has to be
    // searched for.
    const qsizetype at = output.indexOf("SCREENS ");
    ASSERT_GE(at, 0) << output.toStdString() << child.readAllStandardError().toStdString();
    // The 8 is the length of the marker with its space. With the marker at 100 and the newline at
    // 150, the JSON starts at 108 and is 150 - 100 - 8 = 42 bytes long.
    const QByteArray json = output.mid(at + 8, output.indexOf('\n', at) - at - 8);
    const QJsonObject result = QJsonDocument::fromJson(json).object();
    const QJsonArray seen = result.value("screens").toArray();
    ASSERT_EQ(seen.size(), 2) << json.toStdString();

    // Both screens have occurrence 1 although they are two: it counts screens of the same name,
    // not places in the list.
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
        // Only name and occurrence are filled in. A number that also depended on the screen's size
        // would differ from the child's.
        description.name = expected[i].name;
        description.occurrence = expected[i].occurrence;
        EXPECT_EQ(screen.value("number").toString(), QString::number(Screens::displayNumber(description)));
        numbers.append(screen.value("number").toString());
        uuids.append(screen.value("uuid").toString());
    }
    // Two entries are left only if the values differ. Two screens without an identifier would both
    // have sent an empty string and shrink to one entry, so that fails here as well.
    numbers.removeDuplicates();
    uuids.removeDuplicates();
    EXPECT_EQ(numbers.size(), 2);
    EXPECT_EQ(uuids.size(), 2);
    EXPECT_EQ(result.value("main").toObject().value("name").toString(), "DP-1");
    EXPECT_EQ(result.value("main").toObject().value("occurrence").toInt(), 1);
}

// The same two monitors as a Wayland client sees them and as an XWayland client does: once named
// after the compositor's outputs, both give each monitor the same number and identifier.
TEST(QtScreens, BothSidesOfXWaylandNameAMonitorAfterTheCompositorsOutput) {
    const QList<lumivex::WaylandOutput> outputs{
        {QStringLiteral("Virtual-1"), QStringLiteral("MetaProducts Inc."), QStringLiteral("MetaMonitor"), QPoint(0, 0), QSize(1280, 800)},
        {QStringLiteral("Virtual-2"), QStringLiteral("MetaProducts Inc."), QStringLiteral("MetaMonitor"), QPoint(1280, 0), QSize(1024, 768)},
    };
    const auto screen = [](const char* name, QRect geometry, const char* make = "", const char* serial = "") {
        ScreenDescription s;
        s.name = QString::fromLatin1(name);
        s.manufacturer = QString::fromLatin1(make);
        s.serialNumber = QString::fromLatin1(serial);
        s.geometry = geometry;
        return s;
    };
    // XWayland's outputs, listed the other way round; Qt's Wayland screens, with a serial of Qt's.
    QList<ScreenDescription> x11{screen("XWAYLAND1", QRect(1280, 0, 1024, 768)), screen("XWAYLAND0", QRect(0, 0, 1280, 800))};
    QList<ScreenDescription> wayland{screen("Virtual-1", QRect(0, 0, 1280, 800), "MetaProducts Inc.", "0x1"),
                                     screen("Virtual-2", QRect(1280, 0, 1024, 768), "MetaProducts Inc.", "0x2")};
    // The lists are renamed in place; the checks below read the same objects.
    QtScreens::nameAfterOutputs(x11, outputs);
    QtScreens::nameAfterOutputs(wayland, outputs);
    // The first X11 entry sits at x = 1280, where the second output is, so it gets Virtual-2: the
    // place decides, not the order of the lists.
    EXPECT_EQ(x11[0].name, QStringLiteral("Virtual-2"));
    EXPECT_EQ(x11[1].name, QStringLiteral("Virtual-1"));
    // The pairs are crossed because the X11 list runs the other way round. Only the Wayland
    // screens were built with a make and a serial, so equal results show that these do not set the
    // two sides apart.
    for (const auto& [a, b] : {std::pair{x11[1], wayland[0]}, std::pair{x11[0], wayland[1]}}) {
        EXPECT_EQ(Screens::displayNumber(a), Screens::displayNumber(b));
        EXPECT_EQ(Screens::displayUUID(a), Screens::displayUUID(b));
    }

    // Halved by a scale factor, a screen keeps its place: matched by its corner. A screen no output
    // is at keeps its own name, unless it and one output are the only ones left.
    QList<ScreenDescription> scaled{screen("XWAYLAND0", QRect(0, 0, 640, 400)), screen("XWAYLAND1", QRect(1280, 0, 512, 384))};
    // The sizes 640x400 and 512x384 fit no output, but the corners (0, 0) and (1280, 0) are still
    // those of the outputs.
    QtScreens::nameAfterOutputs(scaled, outputs);
    EXPECT_EQ(scaled[0].name, QStringLiteral("Virtual-1"));
    EXPECT_EQ(scaled[1].name, QStringLiteral("Virtual-2"));
    // The first screen takes Virtual-1 by its corner. The second, at x = 1300, is at no output's
    // corner, but it and Virtual-2 are then the only ones left and are paired.
    QList<ScreenDescription> moved{screen("XWAYLAND0", QRect(0, 0, 1280, 800)), screen("XWAYLAND1", QRect(1300, 0, 1024, 768))};
    QtScreens::nameAfterOutputs(moved, outputs);
    EXPECT_EQ(moved[1].name, QStringLiteral("Virtual-2"));
    QList<ScreenDescription> extra{screen("XWAYLAND0", QRect(0, 0, 1280, 800)), screen("XWAYLAND1", QRect(1300, 0, 1024, 768)),
                                   screen("XWAYLAND2", QRect(2400, 0, 800, 600))};
    // With Virtual-1 as the only output, the first screen uses it up; two screens and no output
    // are left, so both keep their names.
    QtScreens::nameAfterOutputs(extra, outputs.mid(0, 1));
    EXPECT_EQ(extra[0].name, QStringLiteral("Virtual-1"));
    EXPECT_EQ(extra[1].name, QStringLiteral("XWAYLAND1"));
    EXPECT_EQ(extra[2].name, QStringLiteral("XWAYLAND2"));
}
