/*
 * Runs the theme editor's controller in a temporary library, with its clock, queue, ids, file
 * pickers and desktop in the test's hands. SetUp makes the folder, then the notification observer,
 * then the editor, as makeEditor reads root and center. RecordingEditorDesktop notes what it is
 * asked and gives a preset answer, or keeps the answer for the test to give. The service functions
 * read the fixture when they are called, so a test can change pickedFiles or testingMode with an
 * editor already open; the desktop and the renderers are read once, when an editor is made.
 */
#pragma once

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/testing/ManualQueue.h"
#include "platform/testing/Printers.h"
#include "platform/testing/SequentialUuidSource.h"
#include "platform/testing/VirtualClock.h"
#include "themes/ThemeFiles.h"
#include "themes/editor/ThemeEditorController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace lumivex::testkit {

// What the editor asked of the desktop.
class RecordingEditorDesktop final : public ThemeEditorDesktop {
public:
    void reveal(const QString& path) override { revealed.append(path); }
    void openFolder(const QString& path, std::function<void(bool)> done) override {
        openedFolders.append(path);
        // There is room for one held answer; a second held request would replace the first.
        if (holdFolder) heldFolder = std::move(done);
        else done(openFolderSucceeds);
    }
    bool openWithDefault(const QString& path) override {
        opened.append(path);
        return openSucceeds;
    }
    bool launch(const QString& program, const QStringList& arguments) override {
        // The program becomes the first element, so tests compare the whole command as one list.
        launched.append(QStringList{program} + arguments);
        return launchSucceeds;
    }
    void startMail(const QStringList& arguments, std::function<void(MailStart)> done) override {
        mails.append(arguments);
        // Unless held, the answer comes inside the call, so the controller has to cope with a
        // reply that arrives before startMail returns.
        if (holdMail) heldMail = std::move(done);
        else done(mailStart);
    }

    QStringList revealed;
    QStringList openedFolders;
    QStringList opened;
    QList<QStringList> launched;
    QList<QStringList> mails;
    bool openSucceeds = true;
    bool launchSucceeds = true;
    MailStart mailStart = MailStart::started;
    // Keeps the answer for the test to give.
    bool holdMail = false;
    std::function<void(MailStart)> heldMail;
    // Whether a folder opens; held, its answer comes when the test gives it.
    bool openFolderSucceeds = true;
    bool holdFolder = false;
    std::function<void(bool)> heldFolder;
};

// Returns void because ASSERT_TRUE leaves the function without a value. A failure ends this
// helper, not the test that called it.
inline void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// A file that cannot be opened gives the same empty bytes as an empty one; check that it exists
// where the difference matters.
inline QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A temporary library folder and an editor on it, with a recording desktop and notifications.
class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        root = folder.filePath("Themes");
        QDir().mkpath(root);
        center = std::make_shared<NotificationCenter>(queue);
        // Observes before the first editor exists, so that notifications from its making would be
        // collected too.
        subscription = center->addObserver(QString(), [this](const Notification& n) { posted.append(n); });
        editor = makeEditor();
    }

    // Further editors share the library, clock, queue and defaults of the first. The service
    // functions capture the fixture, so no editor may outlive it.
    std::shared_ptr<ThemeEditorController> makeEditor() {
        ThemeEditorController::Services services;
        services.root = root;
        services.clock = clock;
        services.uuids = [this] { return uuids.make(); };
        services.defaults = defaults;
        services.center = center;
        services.isTestingMode = [this] { return testingMode; };
        services.reloadLibrary = [this] { ++reloads; };
        services.beep = [this] { ++beeps; };
        services.desktop = realDesktop ? realDesktop : desktop;
        services.archiveFolder = folder.filePath("cache/Contributions");
        services.fontFamilies = [] { return QStringList{"Alpha", "Beta"}; };
        services.pickImageFiles = [this](QWidget*) { return pickedFiles; };
        services.pickPhotos = [this](QWidget*) { return pickedPhotos; };
        services.renderers = renderers;
        services.renameThemeInBreaks = [this](const QString& from, const QString& to) {
            renames.append(from + " -> " + to);
            if (renameInBreaks) renameInBreaks(from, to);
        };
        services.queue = queue;
        return std::make_shared<ThemeEditorController>(services);
    }

    QString package(const QString& name) const { return root + "/" + name + ".lvtheme"; }
    // A missing or unreadable Info.json gives a default ThemeInfo, so a test should expect some
    // value that differs from the default.
    ThemeInfo info(const QString& name) const {
        return ThemeFiles::infoIfReadable(package(name)).value_or(ThemeInfo());
    }
    void writeInfo(const QString& name, const ThemeInfo& value) {
        writeFile(package(name) + "/Info.json", QJsonDocument(value.encode()).toJson());
    }
    QString today() const { return ThemeInfo::timestampString(clock->now()); }

    // Declared before defaults, whose file path comes from this folder during construction; clock
    // stands before queue for the same reason.
    QTemporaryDir folder;
    QString root;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>(clock);
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder.filePath("defaults.json"));
    std::shared_ptr<NotificationCenter> center;
    Subscription subscription;
    QList<Notification> posted;
    SequentialUuidSource uuids;
    std::shared_ptr<RecordingEditorDesktop> desktop = std::make_shared<RecordingEditorDesktop>();
    // The desktop's own in place of the recording one, for editors made after it is set.
    std::shared_ptr<ThemeEditorDesktop> realDesktop;
    ThemeContentControllerFactory renderers;
    // Left unset, it makes the file picker answer as if canceled.
    std::optional<QStringList> pickedFiles;
    QList<std::shared_ptr<ThemePhotoItem>> pickedPhotos;
    bool testingMode = false;
    // The renames the editor handed on, and where they go on to.
    QStringList renames;
    std::function<void(const QString& from, const QString& to)> renameInBreaks;
    int reloads = 0;
    int beeps = 0;
    std::shared_ptr<ThemeEditorController> editor;
};

}  // namespace lumivex::testkit

namespace lumivex {
// Stands in the namespace of ThemeFeedback, where GoogleTest finds it by argument-dependent
// lookup. The path to reveal is not printed, so feedbacks that differ in it alone look the same in
// a failure.
inline void PrintTo(const ThemeFeedback& feedback, std::ostream* out) {
    *out << static_cast<int>(feedback.kind) << " \"" << feedback.message.toStdString() << "\"";
}
}  // namespace lumivex
