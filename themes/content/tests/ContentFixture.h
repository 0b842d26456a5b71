/*
 * Gives a theme content test its surroundings: a temporary theme library to write packages into,
 * and one break, settings object, defaults store and random source. A test writes its packages
 * first, then asks for a controller, which shares those objects with the fixture; what the test
 * changes in them reaches the controller, and what the controller stores can be read back here.
 */
#pragma once

#include "core/Interval.h"
#include "model/break/Controls.h"
#include "model/break/Display.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/settings/Changes.h"
#include "model/settings/Settings.h"
#include "platform/UserDefaults.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/ScriptedRandomSource.h"
#include "themes/content/ThemeContent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumivex::testkit {

// A theme library in a temporary folder, with the breaks, settings and defaults a theme page's
// controller is made with.
class ThemeContentTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works without its folder.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        QDir().mkpath(library());
        defaults = std::make_shared<UserDefaults>(root.filePath(QStringLiteral("defaults.json")));
        breakItem = std::make_shared<Break>();
        breakItem->info()->setIdentifier(QStringLiteral("B-1"));
        breakItem->info()->setName(QStringLiteral("Stretch"));
        // The replies give these in seconds: 300 for the duration and 50 * 60 = 3000 for the
        // frequency.
        breakItem->schedule()->setDurationInterval(std::make_shared<Interval>(300, Interval::Units::second));
        breakItem->schedule()->setFrequencyInterval(std::make_shared<Interval>(50, Interval::Units::minute));
        breakItem->controls()->setBeginningSeconds(3);
        breakItem->controls()->setEndingSeconds(2);
        settings = std::make_shared<Settings>();
    }

    QString library() const { return root.filePath(QStringLiteral("Themes")); }
    QString package(const QString& name) const { return library() + QLatin1Char('/') + name + QStringLiteral(".lvtheme"); }

    // Makes the parent folders and replaces what the file held. The assertion leaves only this
    // function, so a test goes on after a failed write, though it is marked as failed.
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(bytes);
    }
    void writeInfo(const QString& name, const QJsonObject& info) {
        writeFile(package(name) + QStringLiteral("/Info.json"), QJsonDocument(info).toJson());
    }

    ThemeContentEnvironment environment(WebViewFactory makeView) {
        ThemeContentEnvironment env;
        env.libraryFolder = library();
        env.defaults = defaults;
        // The same source the test holds, so draws pushed there are the ones the controller gets.
        env.random = random;
        env.bundle = BundleInfo(QJsonObject{{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.4")},
                                            {QStringLiteral("CFBundleVersion"), QStringLiteral("2417")}});
        env.makeView = std::move(makeView);
        return env;
    }

    std::shared_ptr<WebThemeContentController> controller(const QString& theme, WebViewFactory makeView,
                                                          bool storesSequence = true) {
        auto display = std::make_shared<Break::Display>(theme);
        return std::make_shared<WebThemeContentController>(environment(std::move(makeView)), breakItem, settings,
                                                           display, storesSequence);
    }

    // Removes the folder when it is destroyed. Declared first, it goes last, after the members
    // that work inside it.
    QTemporaryDir root;
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<ScriptedRandomSource> random = std::make_shared<ScriptedRandomSource>();
    std::shared_ptr<Break> breakItem;
    std::shared_ptr<Settings> settings;
};

}  // namespace lumivex::testkit
