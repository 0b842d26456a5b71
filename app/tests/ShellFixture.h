/*
 * Lets a test run a real AppDelegate and read back what it asked of its surroundings. A test calls
 * makeDelegate(), which collects services(), lets the test adjust them, then joins them with
 * environment(). The callbacks capture the fixture and append to its lists, so a test acts on the
 * delegate or the manual queue and then compares the lists. Since the delegate holds these
 * callbacks and a plain pointer to the window, it has to be gone before the fixture's members are.
 */
#pragma once

#include "FakeScheduler.h"
#include "app/AppDelegate.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/ManualQueue.h"
#include "platform/testing/ManualTimerFactory.h"
#include "platform/testing/RecordingHotKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumivex::testkit {

// A Trash that moves items into a folder of its own and remembers what it was given.
class FakeTrash final : public Trash {
public:
    // The body reads folder_, not the parameter, which has been moved from by then.
    explicit FakeTrash(QString folder) : folder_(std::move(folder)) { QDir().mkpath(folder_); }
    QStringList trashed;  // file names, in order
    bool trashItem(const QString& path, QString* resultingPath, QString* error) override {
        const QFileInfo info(path);
        // exists() follows links, so a link whose target is gone counts as missing; the
        // isSymLink() test lets such a link be trashed too.
        if (!info.exists() && !info.isSymLink()) {
            if (error) *error = QStringLiteral("missing");
            return false;
        }
        // The count of items trashed so far keeps equal names apart: two files called a.txt become
        // 0-a.txt and 1-a.txt. A failed call leaves the count as it was.
        const QString target = folder_ + QStringLiteral("/%1-%2").arg(trashed.size()).arg(info.fileName());
        if (!QDir().rename(path, target)) return false;
        trashed.append(info.fileName());
        if (resultingPath) *resultingPath = target;
        return true;
    }

private:
    QString folder_;
};

// The settings window as the shell sees it, recording what it is told.
class FakeSettingsWindow final : public SettingsWindowHost {
public:
    // A real widget, so a QApplication must exist before the fixture is constructed.
    QMainWindow main;
    QStringList calls;
    bool taskbarEntry = true;
    QMainWindow* window() override { return &main; }
    void showWindow() override { calls.append(QStringLiteral("show")); }
    void closeWindow() override { calls.append(QStringLiteral("close")); }
    void setTaskbarEntry(bool shown) override {
        // Holds the latest state, while calls also keeps repeats that change nothing.
        taskbarEntry = shown;
        calls.append(shown ? QStringLiteral("taskbar on") : QStringLiteral("taskbar off"));
    }
};

// One delegate over a fake scheduler, temporary folders and a manual clock and queue.
class ShellFixture : public ::testing::Test {
protected:
    // Declared first and so destroyed last: the folder is deleted after the members that use files
    // in it.
    QTemporaryDir dir;
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
    std::shared_ptr<Settings> settingsDocument = std::make_shared<Settings>();
    // Must stay below settingsDocument: members are initialised in declaration order, and above it
    // the scheduler would be given a null pointer.
    std::shared_ptr<FakeScheduler> scheduler = std::make_shared<FakeScheduler>(settingsDocument);
    // Null until services() runs, as defaults is until environment() does.
    std::shared_ptr<FakeTrash> trash;
    std::shared_ptr<RecordingHotKeys> hotKeys = std::make_shared<RecordingHotKeys>();
    std::shared_ptr<UserDefaults> defaults;
    FakeSettingsWindow window;
    QStringList opened;
    QStringList events;  // quit, activity, usage statistics, confirm ...
    bool confirmAnswer = false;
    // What the user does while a question is asked, before answering it.
    std::function<void()> whileAsked;
    // Each icon the program showed, with the uptime when it did.
    QList<std::pair<double, QIcon>> iconChanges;
    LogCapture log;
    std::unique_ptr<AppDelegate> delegate;

    QString path(const QString& relative) const { return dir.filePath(relative); }
    QString groupPath() const { return path(QStringLiteral("group")); }

    AppEnvironment environment() {
        AppEnvironment env;
        // Clock, queue, timers, notification centre and defaults all hang on the one manual queue,
        // so they share a single time that the test controls.
        env.clock = queue->clock();
        env.queue = queue;
        env.timers = std::make_shared<ManualTimerFactory>(queue);
        env.center = std::make_shared<NotificationCenter>(queue);
        defaults = std::make_shared<UserDefaults>(path(QStringLiteral("defaults.json")), queue->clock());
        env.defaults = defaults;
        env.bundleInfo = BundleInfo(QJsonObject{{"CFBundleName", "Lumivex"},
                                                {"CFBundleShortVersionString", "1.0.0"},
                                                {"CFBundleVersion", "1000"},
                                                {"CFBundleIdentifier", "com.zarvo.lumivex"},
                                                {"ZarvoProductGroupIdentifier", "com.zarvo.lumivex"}});
        env.openURL = [this](const QUrl& url) {
            opened.append(url.toString());
            return true;
        };
        env.exitEventLoop = [this] { events.append(QStringLiteral("exit")); };
        env.setApplicationIcon = [this](const QIcon& icon) { iconChanges.append({queue->clock()->uptime(), icon}); };
        env.confirm = [this](const QString&) {
            events.append(QStringLiteral("confirm"));
            // Runs after "confirm" is recorded and before confirmAnswer is read, so it can still
            // change the answer. The check is needed because calling an empty std::function
            // throws.
            if (whileAsked) whileAsked();
            return confirmAnswer;
        };
        return env;
    }

    AppDelegateServices services() {
        QDir().mkpath(groupPath());
        trash = std::make_shared<FakeTrash>(path(QStringLiteral("trash")));
        AppDelegateServices s;
        s.scheduler = scheduler;
        s.trash = trash;
        // Just a path: the folder is not created here, unlike the group and trash folders.
        s.bundleResourcesPath = path(QStringLiteral("bundle"));
        // The trailing slash marks a folder: "a" resolved against .../group/ gives .../group/a,
        // but against .../group it would give .../a.
        s.groupContainerURL = QUrl::fromLocalFile(groupPath() + QLatin1Char('/'));
        s.settingsWindow = &window;
        s.hotKeys = hotKeys;
        // These go into the same list as the environment's callbacks, so a test can check the
        // order across both.
        s.neighbours.activityQuitting = [this] { events.append(QStringLiteral("activity quitting")); };
        s.neighbours.startUsageStatistics = [this] { events.append(QStringLiteral("usage statistics")); };
        s.neighbours.bootstrapThemes = [this] { events.append(QStringLiteral("themes bootstrap")); };
        s.neighbours.dismissStatusItemWindow = [this] { events.append(QStringLiteral("dismiss status window")); };
        return s;
    }

    void makeDelegate(std::function<void(AppDelegateServices&)> adjust = {}) {
        auto s = services();
        if (adjust) adjust(s);
        // On a second call the new delegate is constructed before the old one is destroyed; reset
        // delegate first to imitate a restart.
        delegate = std::make_unique<AppDelegate>(environment(), std::move(s));
    }

    // Runs before any destructor, so members of a derived fixture are still alive while the
    // delegate shuts down. A derived TearDown() must call this one to keep that.
    void TearDown() override { delegate.reset(); }
};

}  // namespace lumivex::testkit
