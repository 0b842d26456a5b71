/*
 * Exercises what a user can do in the theme editor and checks the feedback, the files in the
 * library and the notifications that follow. Most steps go through the controller's callbacks with
 * a draft, others through the form's own buttons found by object name. Time for the status line is
 * virtual and moved by the test, while mail helpers, the file manager and file loading use real
 * processes, a private bus or the event loop and are awaited with a limit. An editor has to be
 * closed before another theme can be opened, so several tests cancel or save between their steps.
 */
#include "model/break/BreakBridge.h"
#include "model/break/State.h"
#include "platform/DesktopEntries.h"
#include "platform/Files.h"
#include "themes/content/ThemePictures.h"
#include "themes/editor/SystemThemeEditor.h"
#include "themes/editor/ThemeArchive.h"
#include "themes/editor/ThemeEditorView.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/ModalWatchdog.h"
#include "platform/testing/PrivateBus.h"
#include "themes/editor/tests/EditorFixture.h"
#include "themes/editor/tests/FakeFileManager.h"

#include <QBuffer>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QTimer>
#include <QFileDialog>

#include <csignal>
#include <QDesktopServices>

#include <QCoreApplication>
#include <QStandardPaths>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <QMessageBox>

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivex::testkit {
namespace {

// A picture item whose data the test decides: some, none, or a failure.
class ScriptedPhoto final : public ThemePhotoItem {
public:
    // The answer comes inside loadData, with no event loop in between, so tests can check an
    // import as soon as the call returns. Neither data nor error means an item that has nothing to
    // give.
    ScriptedPhoto(QStringList types, std::optional<QByteArray> data, std::optional<QString> error = std::nullopt)
        : types_(std::move(types)), data_(std::move(data)), error_(std::move(error)) {}
    QStringList contentTypes() const override { return types_; }
    void loadData(Loaded done) override { done(data_, error_); }

private:
    QStringList types_;
    std::optional<QByteArray> data_;
    std::optional<QString> error_;
};

std::shared_ptr<ThemePhotoItem> photo(QStringList types, std::optional<QByteArray> data,
                                      std::optional<QString> error = std::nullopt) {
    return std::make_shared<ScriptedPhoto>(std::move(types), std::move(data), std::move(error));
}

// The bytes of a small picture in the format.
QByteArray pictureBytes(const char* format = "PNG", QColor color = Qt::red) {
    // Different colors give different bytes, which lets a test tell an imported file from one that
    // was there before.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Sets environment variables for one test and puts them back.
class ScopedEnvironment {
public:
    // Each call saves the value it replaces, also when the same name is set twice. The name is
    // kept as a pointer, so it must outlive this object; string literals do.
    void set(const char* name, const QByteArray& value) {
        // qgetenv gives empty bytes both for an unset variable and for an empty one, so whether it
        // was set is kept separately.
        saved_.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, value);
    }
    ~ScopedEnvironment() {
        // Undone in reverse: if PATH went from A to B to C, the saved values are A and B, and
        // going backwards ends with A.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->wasSet) qputenv(it->name, it->value);
            else qunsetenv(it->name);
        }
    }

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> saved_;
};

class ActionsTest : public EditorFixture {
protected:
    // The editor open on a theme, as the Themes page opens it.
    ThemeEditorView* open(const QString& name, const QString& fallback = "Icon") {
        // With an editor already open the controller keeps that one, so the view returned would be
        // the old one; close it first.
        editor->presentEditorForThemeNamed(name, fallback, &window);
        return editor->editorView();
    }
    QWidget window;
};

TEST_F(ActionsTest, OpeningTwiceShowsOneEditorAndAnUnreadableThemeNone) {
    // Not JSON, so the package exists but its settings cannot be read.
    writeFile(package("Broken") + "/Info.json", "nope");
    editor->presentEditorForThemeNamed("Broken", "Icon", &window);
    EXPECT_EQ(editor->sheetWindow(), nullptr);

    const QString first = *editor->createNewTheme();
    const QString second = *editor->createNewTheme();
    ASSERT_TRUE(open(first, "Sky"));
    QDialog* sheet = editor->sheetWindow();
    EXPECT_EQ(sheet->windowTitle(), "Theme Editor");
    EXPECT_EQ(sheet->minimumSize(), QSize(760, 620));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // Left by its close button as by Cancel.
    EXPECT_TRUE(sheet->windowFlags() & Qt::WindowCloseButtonHint);
    // A second request changes neither the window, the theme nor the fallback of the editor that
    // is open.
    editor->presentEditorForThemeNamed(second, "Other", &window);
    EXPECT_EQ(editor->sheetWindow(), sheet);
    EXPECT_EQ(editor->activeThemeName(), first);
    EXPECT_EQ(editor->fallbackThemeName(), "Sky");
}

// Cancel on a new theme gives the page its fallback back (the screen keeps its theme). A package
// that was never saved cannot be shown and goes, whatever was typed; one that a preview (or a
// capture, contribution or opened document) saved is a whole theme and stays in the library.
TEST_F(ActionsTest, CancelOnANewThemeLeavesTheScreenAsItWasAndRemovesWhatWasNeverSaved) {
    // The first four rows change the draft without saving it, so the package must be gone after
    // Cancel. The last one previews, which saves the theme, so it must remain under its typed
    // name.
    const struct {
        const char* what;
        std::function<void(ThemeDraft&)> change;
        bool previewed;
        bool removed;
    } cases[] = {
        {"untouched", [](ThemeDraft&) {}, false, true},
        {"type changed only", [](ThemeDraft& d) { d.kind = ThemeKind::text; }, false, true},
        {"comment typed", [](ThemeDraft& d) { d.comments = "hello"; }, false, true},
        {"name typed", [](ThemeDraft& d) { d.themeName = "Typed"; }, false, true},
        {"previewed under a typed name", [](ThemeDraft& d) { d.themeName = "Shown"; }, true, false},
    };
    for (const auto& c : cases) {
        const QString name = *editor->createNewTheme();
        ASSERT_TRUE(open(name, "Sky")) << c.what;
        ThemeDraft draft = editor->editorView()->draft();
        c.change(draft);
        // The comment is typed after the preview has saved the theme, so it is the part that
        // Cancel must drop.
        if (c.previewed) {
            ASSERT_EQ(editor->makeCallbacks().previewAction(draft).message, "Preview started.") << c.what;
            draft.comments = "not saved";
        }
        // Read after the preview, which has renamed the package to "Shown"; the name from
        // createNewTheme would point to a package that has moved.
        const QString saved = editor->activeThemeName();
        // Cleared last before Cancel, so that exactly one notification is expected from it.
        posted.clear();
        editor->makeCallbacks().cancelAction(draft);
        EXPECT_EQ(editor->sheetWindow(), nullptr) << c.what;
        EXPECT_EQ(QFileInfo::exists(package(saved)), !c.removed) << c.what;
        // A typed name by itself must not create or rename a package.
        EXPECT_FALSE(QFileInfo::exists(package("Typed"))) << c.what;
        ASSERT_EQ(posted.size(), 1) << c.what;
        EXPECT_EQ(posted[0].name, themeEditorDidFinishNotification);
        EXPECT_EQ(posted[0].userInfo.value("selectedThemeName"), QString("Sky")) << c.what;
        EXPECT_EQ(posted[0].userInfo.value("reloadThemes"), true) << c.what;
        if (!c.removed) {
            // The preview's save counts as the first version, and Cancel adds none.
            EXPECT_EQ(info(saved).version, 1) << c.what;
            EXPECT_EQ(info(saved).comments, "") << "what was not saved stays unsaved";
            ThemeFiles::remove(package(saved));
        }
        // Lets events queued by the closing sheet run before the next row opens another.
        QCoreApplication::processEvents();
    }

    // A theme that was in the library before is selected itself after Cancel, not the fallback
    // "Icon" that open() passes.
    ThemeInfo existing;
    existing.version = 3;
    writeInfo("Existing", existing);
    ASSERT_TRUE(open("Existing"));
    posted.clear();
    editor->makeCallbacks().cancelAction(editor->editorView()->draft());
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].userInfo.value("selectedThemeName"), "Existing");
    EXPECT_TRUE(QFileInfo::exists(package("Existing")));

    // With nothing open, finishing posts nothing.
    posted.clear();
    editor->finishEditing("X", true);
    EXPECT_TRUE(posted.isEmpty());
}

// A new theme nobody saved goes when the program quits with the editor open on it (a signal's quit
// too); one saved, quietly by a preview or by Save, stays, and so does every other theme.
TEST_F(ActionsTest, AQuitWithTheEditorOpenRemovesOnlyANewThemeNeverSaved) {
    const QString fresh = *editor->createNewTheme();
    // The marker file inside the package is what tells a theme nobody has saved from the others.
    ASSERT_TRUE(QFileInfo::exists(package(fresh) + "/" + ThemeFiles::neverSavedMarker));
    ASSERT_TRUE(open(fresh));
    editor->discardNeverSavedTheme();
    EXPECT_FALSE(QFileInfo::exists(package(fresh)));
    // The package is gone but the sheet is still open; it must close before open() can show the
    // next theme.
    editor->editorView()->findChild<QPushButton*>("cancel")->click();

    // Saved quietly by a preview.
    const QString previewed = *editor->createNewTheme();
    ASSERT_TRUE(open(previewed));
    editor->editorView()->findChild<QPushButton*>("preview")->click();
    // Saving removes the marker, and that alone makes the discard below leave the package in
    // place.
    EXPECT_FALSE(QFileInfo::exists(package(previewed) + "/" + ThemeFiles::neverSavedMarker));
    editor->discardNeverSavedTheme();
    EXPECT_TRUE(QFileInfo::exists(package(previewed)));
    editor->editorView()->findChild<QPushButton*>("cancel")->click();

    // Saved, and opened again; and an old theme.
    const QString saved = *editor->createNewTheme();
    ASSERT_TRUE(open(saved));
    editor->editorView()->findChild<QPushButton*>("save")->click();
    // Save closes the sheet by itself, so the theme is opened again here to have it active during
    // the discard.
    ASSERT_EQ(editor->sheetWindow(), nullptr);
    ASSERT_TRUE(open(saved));
    editor->discardNeverSavedTheme();
    EXPECT_TRUE(QFileInfo::exists(package(saved)));
    editor->editorView()->findChild<QPushButton*>("cancel")->click();
    // Once more with no editor open, when there is no active theme to discard.
    editor->discardNeverSavedTheme();
    EXPECT_TRUE(QFileInfo::exists(package(saved)));
}

// The status line tells what the last action did. "Preview started." stays while the preview is
// on its way and on the screen, then long enough to be read once the preview has gone (the break
// covered the form), and only then the opening line comes back; nothing is asked of anyone on a
// timer meanwhile. What the user did since stays on the line.
TEST_F(ActionsTest, TheStatusLineKeepsAPreviewsStartReadableAfterItHasGone) {
    const QString name = *editor->createNewTheme();
    ThemeEditorView* view = open(name);
    ASSERT_TRUE(view);
    auto* status = view->findChild<QLabel*>("status");
    auto* preview = view->findChild<QPushButton*>("preview");
    const QString opening = "Edit the theme metadata, then save or preview it.";
    const double reading = ThemeEditorController::statusReadingSeconds;
    // The steps below subtract up to a full second from this time, so it has to be clearly longer
    // than that.
    ASSERT_GE(reading, 3);

    using Phase = Break::State::Phase;
    // The preview as the Themes page hands it on: the copy of the break the scheduler runs.
    const auto startPreview = [&] {
        // The click sets the status line and followPreview then ties it to this break. The break
        // is returned so that the test can move its phases; a caller that drops it plays a
        // scheduler that lets go of the preview.
        preview->click();
        auto copy = BreakBridge::makeBreak()->document();
        editor->followPreview(copy);
        return copy;
    };
    const auto enter = [](const std::shared_ptr<Break>& copy, Phase phase) { copy->state()->setCurrentPhase(phase); };

    const auto first = startPreview();
    EXPECT_EQ(status->text(), "Preview started.");
    // A timer that polled for the preview would show up here as pending work in the queue.
    EXPECT_EQ(queue->pendingCount(), 0u) << "nothing polls for the preview";
    // Virtual seconds: the clock moves and due work runs without any real waiting.
    queue->advance(60);
    EXPECT_EQ(status->text(), "Preview started.") << "a preview on its way is no reason to forget its start";
    enter(first, Phase::preparing);
    enter(first, Phase::started);
    queue->advance(60);
    EXPECT_EQ(status->text(), "Preview started.");
    // The reading time starts at the finishing phase. Half a second before its end the line must
    // still stand, and the next half second completes it.
    enter(first, Phase::finishing);
    queue->advance(reading - 0.5);
    EXPECT_EQ(status->text(), "Preview started.") << "the start has not been readable long enough";
    queue->advance(0.5);
    EXPECT_EQ(status->text(), opening);
    // The move from finishing to pending belongs to the same preview and must not start a second
    // countdown.
    enter(first, Phase::pending);
    EXPECT_EQ(queue->pendingCount(), 0u);

    // A second preview asked for while the first one's line is being read keeps its own line.
    const auto second = startPreview();
    enter(second, Phase::started);
    enter(second, Phase::finishing);
    queue->advance(reading - 1);
    // Were the reading time 3 seconds, the second preview would end at 0 and this one start at 2;
    // the clock then goes to 5, past the second one's deadline at 3, and the line must still be
    // the third one's.
    const auto third = startPreview();
    enter(third, Phase::started);
    queue->advance(reading);
    EXPECT_EQ(status->text(), "Preview started.");
    // A late phase change of the replaced break must be ignored too, although the third preview is
    // still on the screen.
    enter(second, Phase::pending);
    queue->advance(reading);
    EXPECT_EQ(status->text(), "Preview started.") << "an earlier preview's end is not this one's";
    enter(third, Phase::finishing);
    queue->advance(reading);
    EXPECT_EQ(status->text(), opening);

    // A preview that never showed is over as well: one whose window never came (back from
    // preparing to pending), one the scheduler let go without a phase, and one never started.
    const auto unseen = startPreview();
    enter(unseen, Phase::preparing);
    enter(unseen, Phase::pending);
    queue->advance(reading);
    EXPECT_EQ(status->text(), opening);
    // The returned break is dropped at once, so no phase change will ever tell of its end; its
    // release has to do so.
    startPreview();
    // The short step leaves room for the release to be noticed through the queue before a whole
    // reading time is counted.
    queue->advance(0.1);
    queue->advance(reading);
    EXPECT_EQ(status->text(), opening);
    preview->click();
    // A null break says that no preview was started. The line still stays for the reading time
    // instead of vanishing at once.
    editor->followPreview(nullptr);
    EXPECT_EQ(status->text(), "Preview started.");
    queue->advance(reading);
    EXPECT_EQ(status->text(), opening);

    // What the user did since stays on the line.
    const auto last = startPreview();
    enter(last, Phase::started);
    auto* themeName = view->findChild<QLineEdit*>("themeName");
    themeName->setText("");
    // QLineEdit sends textEdited for typing but not for setText, so the signal that the form
    // listens to is sent by hand.
    emit themeName->textEdited("");
    view->findChild<QPushButton*>("save")->click();
    EXPECT_EQ(status->text(), "Enter a unique theme name.");
    // The countdown runs after the error has replaced the preview's line; bringing back the
    // opening line now would wipe the error unread.
    enter(last, Phase::finishing);
    queue->advance(reading);
    EXPECT_EQ(status->text(), "Enter a unique theme name.");
}

// A thumbnail not captured yet is nothing to report; one that is there but cannot be read is.
TEST_F(ActionsTest, OnlyAThumbnailThatCannotBeReadIsLogged) {
    LogCapture logs;
    const QString name = *editor->createNewTheme();
    ASSERT_TRUE(open(name));
    // A new theme has no Thumbnail.png yet, which must pass without a log line.
    EXPECT_FALSE(logs.contains("Unable to read the picture")) << logs.lines().join('\n').toStdString();
    editor->makeCallbacks().cancelAction(editor->editorView()->draft());
    QCoreApplication::processEvents();

    writeInfo("Linked", ThemeInfo());
    // The target was not created, so the link is an entry in the package that cannot be read,
    // unlike a thumbnail that is simply absent.
    ASSERT_TRUE(QFile::link(folder.filePath("gone.png"), package("Linked") + "/Thumbnail.png"));
    ASSERT_TRUE(open("Linked"));
    EXPECT_TRUE(logs.contains("Unable to read the picture: "));
}

TEST_F(ActionsTest, SaveClosesTheEditorOnlyWhenItSucceeds) {
    const QString name = *editor->createNewTheme();
    ThemeEditorView* view = open(name);
    ASSERT_TRUE(view);
    ThemeDraft draft = view->draft();
    // A blank name counts as no name, so the save is refused and the editor stays open for another
    // try.
    draft.themeName = " ";
    const auto callbacks = editor->makeCallbacks();
    EXPECT_EQ(callbacks.saveAction(draft), (ThemeFeedback{ThemeFeedbackKind::error, "Enter a unique theme name."}));
    EXPECT_NE(editor->sheetWindow(), nullptr);
    draft.themeName = "Mine";
    // The refused save is over; from here a single notification is expected.
    posted.clear();
    EXPECT_EQ(callbacks.saveAction(draft), (ThemeFeedback{ThemeFeedbackKind::success, "Saved."}));
    // The sheet, the active name and the page's selection change together: the editor is closed
    // and the page learns the new name "Mine".
    EXPECT_EQ(editor->sheetWindow(), nullptr);
    EXPECT_EQ(editor->activeThemeName(), "");
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].userInfo.value("selectedThemeName"), "Mine");
    EXPECT_EQ(posted[0].userInfo.value("reloadThemes"), true);
}

TEST_F(ActionsTest, CallbacksOfAGoneEditorAnswerForIt) {
    // Taken while the editor lives and used after the last reference has gone, so the callbacks
    // must not keep the controller alive, nor rely on it. Each gives the failure text of its own
    // action.
    const auto callbacks = editor->makeCallbacks();
    editor.reset();
    const ThemeDraft draft;
    EXPECT_EQ(callbacks.saveAction(draft).message, "Unable to save the theme.");
    EXPECT_EQ(callbacks.previewAction(draft).message, "Unable to preview the theme.");
    EXPECT_EQ(callbacks.contributeAction(draft).message, "Unable to prepare the contribution.");
    EXPECT_EQ(callbacks.revealDocumentsAction(draft).message, "Unable to reveal the Documents folder.");
    EXPECT_EQ(callbacks.openDefaultEditorAction(draft).message, "Unable to open the document.");
    EXPECT_EQ(callbacks.openEditorAction(draft, QUrl()).message, "Unable to open the document with that editor.");
    EXPECT_EQ(callbacks.addImagesAction(draft).feedback.message, "Unable to import images.");
    // Actions that answer through a function have to call it here as well, and within the call, or
    // a form would wait forever for its answer.
    std::optional<ThemeDraftMutation> photos;
    callbacks.addPhotoItemsAction(draft, {}, [&](ThemeDraftMutation m) { photos = m; });
    ASSERT_TRUE(photos);
    EXPECT_EQ(photos->feedback.message, "Unable to import photos.");
    std::optional<ThemeFeedback> capture;
    callbacks.captureThumbnailAction(draft, [&](ThemeFeedback f) { capture = f; });
    EXPECT_EQ(capture->message, "Unable to capture the thumbnail.");
    // The queries without feedback answer with nothing: no applications and no thumbnail.
    EXPECT_TRUE(callbacks.availableApps(draft).isEmpty());
    EXPECT_FALSE(callbacks.thumbnailURL(draft));
    // Has no answer to check; it must merely return without touching the controller that is gone.
    callbacks.cancelAction(draft);
}

TEST_F(ActionsTest, ImageFilesAreCopiedUnderFreeNames) {
    const QString name = *editor->createNewTheme();
    ASSERT_TRUE(open(name));
    const ThemeDraft draft = editor->editorView()->draft();
    const QString outside = folder.filePath("pictures");
    // Three different contents, so the checks below can tell the imported picture from the older
    // file of the same name.
    const QByteArray sunset = pictureBytes("PNG", Qt::red), scan = pictureBytes("BMP", Qt::blue), old = pictureBytes("PNG", Qt::green);
    writeFile(outside + "/Sunset.png", sunset);
    // A picture without an extension: the import goes by the content, and the free name gets its
    // number at the end.
    writeFile(outside + "/Scan", scan);
    writeFile(package(name) + "/Documents/Sunset.png", old);
    writeFile(package(name) + "/Documents/Scan", old);
    const auto callbacks = editor->makeCallbacks();

    // The picker was canceled, which is information and not an error.
    pickedFiles = std::nullopt;
    EXPECT_EQ(callbacks.addImagesAction(draft).feedback, (ThemeFeedback{ThemeFeedbackKind::info, "Image import canceled."}));

    pickedFiles = QStringList{outside + "/Sunset.png"};
    auto one = callbacks.addImagesAction(draft);
    EXPECT_EQ(one.feedback, (ThemeFeedback{ThemeFeedbackKind::success, "Added 1 image."}));
    // "Sunset.png" is taken, so the number goes before the extension, and the older file keeps its
    // bytes.
    EXPECT_EQ(one.draft.imageNames, QStringList{"Sunset 2.png"});
    EXPECT_EQ(fileBytes(package(name) + "/Documents/Sunset.png"), old);
    EXPECT_EQ(fileBytes(package(name) + "/Documents/Sunset 2.png"), sunset);

    // The same file twice in one selection gets two names. "Sunset 2.png" exists from the import
    // before, so they are "Sunset 3.png" and "Sunset 4.png", and "Scan" becomes "Scan 2".
    pickedFiles = QStringList{outside + "/Sunset.png", outside + "/Scan", outside + "/Sunset.png"};
    auto three = callbacks.addImagesAction(one.draft);
    EXPECT_EQ(three.feedback.message, "Added 3 images.");
    EXPECT_EQ(three.draft.imageNames, (QStringList{"Sunset 2.png", "Sunset 3.png", "Scan 2", "Sunset 4.png"}));

    // A file that is no picture, whatever its name says, is refused by name; nothing of that
    // import reaches the theme. So is a file that cannot be read, with its reason.
    writeFile(outside + "/fake.png", "just some words");
    writeFile(outside + "/notes.jpg", "");
    // The good picture stands before the bad one in two rows, so an import that copied as it went
    // would leave a file behind.
    const struct {
        QStringList files;
        QString message;
    } refusals[] = {
        {{outside + "/Scan", outside + "/fake.png", outside + "/Scan"}, "\u201cfake.png\u201d is not a picture."},
        {{outside + "/fake.png", outside + "/Scan", outside + "/notes.jpg"}, "\u201cfake.png\u201d and \u201cnotes.jpg\u201d are not pictures."},
        {{outside + "/Scan", outside + "/missing.png"}, outside + "/missing.png: No such file or directory"},
    };
    for (const auto& refusal : refusals) {
        pickedFiles = refusal.files;
        auto refused = callbacks.addImagesAction(three.draft);
        EXPECT_EQ(refused.feedback, (ThemeFeedback{ThemeFeedbackKind::error, refusal.message}));
        EXPECT_EQ(refused.draft.imageNames, three.draft.imageNames);
        // "Scan" and "Scan 2" are taken, so "Scan 3" is the name a partial import would have used;
        // its absence shows that nothing was copied.
        EXPECT_FALSE(QFileInfo::exists(package(name) + "/Documents/Scan 3"));
    }
    EXPECT_FALSE(QFileInfo::exists(package(name) + "/Documents/fake.png"));

    EXPECT_EQ(callbacks.imageURL(draft, "Sunset.png"), package(name) + "/Documents/Sunset.png");
    // A name without a file in Documents has no address.
    EXPECT_EQ(callbacks.imageURL(draft, "gone.png"), std::nullopt);
    // Info.json does exist one level up, so the refusal comes from the path leaving Documents and
    // not from a missing file.
    EXPECT_EQ(callbacks.imageURL(draft, "../Info.json"), std::nullopt);
}

// The editor takes exactly the pictures a break page shows: also WebP and AVIF, which the web
// engine draws without any image reader of Qt's; and it refuses what the page would refuse.
TEST_F(ActionsTest, TheEditorTakesThePicturesThePageShows) {
    const QString name = *editor->createNewTheme();
    ASSERT_TRUE(open(name));
    const ThemeDraft draft = editor->editorView()->draft();
    const QString outside = folder.filePath("pictures");
    // The WebP and AVIF rows hold a 16-byte start and no drawable image, so they pass by signature
    // and not by decoding. Their length is given because a zero byte would end a plain C string,
    // and the literal is split before "ftyp" because the "f" would otherwise be read as a further
    // hex digit of the escape. The last row differs from the AVIF one in its brand alone.
    const struct {
        const char* file;
        QByteArray bytes;
        bool picture;
    } cases[] = {
        {"a.png", pictureBytes("PNG", Qt::red), true},
        {"b.webp", QByteArray("RIFF\x10\x00\x00\x00WEBPVP8L", 16), true},
        {"c.avif", QByteArray("\x00\x00\x00\x1c" "ftypavif\x00\x00\x00\x00", 16), true},
        {"d.png", "just some words", false},
        {"e.avif", QByteArray("\x00\x00\x00\x1c" "ftypmp42\x00\x00\x00\x00", 16), false},
    };
    const auto callbacks = editor->makeCallbacks();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        writeFile(outside + "/" + c.file, c.bytes);
        // The check the page relies on and the editor's import are held to the same answer for
        // each file, so the two cannot drift apart.
        EXPECT_EQ(!ThemePictures::problem(outside + "/" + c.file).has_value(), c.picture);
        pickedFiles = QStringList{outside + "/" + c.file};
        // Each import starts from the same draft without earlier pictures, so the count in the
        // feedback is 1 in each accepted row.
        const auto added = callbacks.addImagesAction(draft);
        if (c.picture)
            EXPECT_EQ(added.feedback, (ThemeFeedback{ThemeFeedbackKind::success, "Added 1 image."}));
        else
            EXPECT_EQ(added.feedback,
                      (ThemeFeedback{ThemeFeedbackKind::error, QStringLiteral("\u201c%1\u201d is not a picture.").arg(c.file)}));
    }
    // The patterns offered by the file dialog must include these formats too, or the user could
    // not pick what the import accepts.
    EXPECT_TRUE(ThemePictures::fileNamePatterns().contains("*.webp"));
    EXPECT_TRUE(ThemePictures::fileNamePatterns().contains("*.avif"));
    callbacks.cancelAction(draft);
}

TEST_F(ActionsTest, PhotosAreNamedByTheirPlaceInTheSelection) {
    const QString name = *editor->createNewTheme();
    // Made straight from the package; importing photos needs no open editor window.
    const ThemeDraft draft = *editor->makeDraft(name);
    std::optional<ThemeDraftMutation> answer;
    // Runs one import and returns its answer. It works without an event loop because the scripted
    // items answer inside the call; an import that did not answer fails the expectation and gives
    // an empty mutation.
    const auto import = [&](QList<std::shared_ptr<ThemePhotoItem>> items, const ThemeDraft& from) {
        answer.reset();
        editor->importPhotoItems(from, std::move(items), [&](ThemeDraftMutation m) { answer = m; });
        EXPECT_TRUE(answer);
        return answer.value_or(ThemeDraftMutation{});
    };

    // An empty selection counts as canceled, while a selection whose items hold nothing is an
    // error further down.
    EXPECT_EQ(import({}, draft).feedback, (ThemeFeedback{ThemeFeedbackKind::info, "Photo import canceled."}));
    EXPECT_FALSE(QFileInfo::exists(package(name) + "/Documents/Photo 1.jpg"));

    // The first photo has no data but keeps its place, so the others are numbered 2 and 3. The
    // second skips the type that names no picture and takes "gif" from the next, although its
    // bytes are PNG: the declared type makes the name. The third declares no type and falls back
    // to "jpg".
    auto two = import({photo({"image/png"}, std::nullopt), photo({"application/octet-stream", "image/gif", "image/jpeg"}, pictureBytes()),
                       photo({}, pictureBytes("JPG"))},
                      draft);
    EXPECT_EQ(two.feedback, (ThemeFeedback{ThemeFeedbackKind::success, "Added 2 photos."}));
    EXPECT_EQ(two.draft.imageNames, (QStringList{"Photo 2.gif", "Photo 3.jpg"}));
    EXPECT_EQ(fileBytes(package(name) + "/Documents/Photo 3.jpg"), pictureBytes("JPG"));

    // A new selection counts from 1 again, and "Photo 1.gif" is still free because the first photo
    // of the earlier import was not written.
    auto again = import({photo({"image/gif"}, pictureBytes())}, two.draft);
    EXPECT_EQ(again.feedback.message, "Added 1 photo.");
    EXPECT_EQ(again.draft.imageNames.last(), "Photo 1.gif");
    auto taken = import({photo({"image/gif"}, pictureBytes("PNG", Qt::blue))}, again.draft);
    // Now that name is taken, so the free-name number follows the place number: "Photo 1 2.gif".
    EXPECT_EQ(taken.draft.imageNames.last(), "Photo 1 2.gif");

    // The second photo reports an error, whose text becomes the feedback as it is.
    auto failed = import({photo({"image/png"}, pictureBytes()), photo({"image/png"}, std::nullopt, "The photo is offline.")}, draft);
    EXPECT_EQ(failed.feedback, (ThemeFeedback{ThemeFeedbackKind::error, "The photo is offline."}));
    EXPECT_EQ(failed.draft.imageNames, draft.imageNames);
    // The first photo had been written before the second failed. Its file remains, while the draft
    // returned does not name it.
    EXPECT_TRUE(QFileInfo::exists(package(name) + "/Documents/Photo 1.png"));

    auto empty = import({photo({"image/png"}, std::nullopt)}, draft);
    EXPECT_EQ(empty.feedback, (ThemeFeedback{ThemeFeedbackKind::error, "No photos could be imported."}));

    // Data that is no picture stops the import and is named: by its file name, else its place.
    auto words = import({photo({"image/png"}, pictureBytes()), photo({"image/png"}, "just some words")}, draft);
    EXPECT_EQ(words.feedback, (ThemeFeedback{ThemeFeedbackKind::error, "\u201cPhoto 2\u201d is not a picture."}));
    EXPECT_EQ(words.draft.imageNames, draft.imageNames);
    writeFile(folder.filePath("fake.png"), "just some words");
    answer.reset();
    // An item made from a file answers later, through the event loop, so this import cannot use
    // the helper above. The old answer is cleared first, or the wait would end at once with it.
    editor->importPhotoItems(draft, {ThemePhotoItem::file(folder.filePath("fake.png"))}, [&](ThemeDraftMutation m) { answer = m; });
    ASSERT_TRUE(runEventLoopUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->feedback, (ThemeFeedback{ThemeFeedbackKind::error, "\u201cfake.png\u201d is not a picture."}));
}

// The picture dialogs open where the last pictures came from; before any, in the Pictures folder,
// or in the home folder when there is none (never in a folder that is not there, which would
// leave its name in the file name box).
TEST_F(ActionsTest, PictureDialogsOpenWhereTheLastPicturesCameFrom) {
    const QString home = folder.filePath("home");
    const QString pictures = home + "/Pictures";
    const QString shots = folder.filePath("shots");
    QDir().mkpath(home);
    ScopedEnvironment environment;
    // Qt finds the Pictures folder through HOME and the settings under XDG_CONFIG_HOME, so both
    // are moved away from those of the user running the tests.
    environment.set("HOME", QFile::encodeName(home));
    environment.set("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config"));
    writeFile(shots + "/one.png", pictureBytes());
    QStringList openedIn;
    QString choose;  // the file the dialog picks; none cancels it
    // The dialogs are modal and block the call that opens them, so the watchdog answers from
    // inside: it notes the folder shown, then cancels or picks the chosen file.
    ModalWatchdog watchdog([&](QWidget* open) {
        auto* dialog = qobject_cast<QFileDialog*>(open);
        if (!dialog) return;
        openedIn.append(dialog->directory().absolutePath());
        if (choose.isEmpty()) return dialog->reject();
        dialog->selectFile(choose);
        // accept() is protected in QFileDialog but public in QDialog, hence the cast.
        static_cast<QDialog*>(dialog)->accept();
    });
    // Pictures does not exist yet, so this dialog opens in the home folder; the line after it
    // creates the folder for the second dialog.
    EXPECT_TRUE(pickThemePhotos(nullptr).isEmpty());
    QDir().mkpath(pictures);
    EXPECT_FALSE(pickThemeImageFiles(nullptr));
    choose = shots + "/one.png";
    const auto picked = pickThemePhotos(nullptr);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0]->displayName(), "one.png");
    choose.clear();
    // Opened for image files, after a pick made in the dialog for photos: both share the last
    // folder.
    pickThemeImageFiles(nullptr);
    QDir(shots).removeRecursively();
    pickThemePhotos(nullptr);
    // In order: no Pictures folder yet, Pictures just made, Pictures again because the cancel left
    // nothing to remember, shots after a pick there, and Pictures once more because shots has been
    // deleted.
    EXPECT_EQ(openedIn, (QStringList{home, pictures, pictures, shots, pictures}));
    EXPECT_EQ(watchdog.leftOpen(), 0);

    const QString missing = folder.filePath("missing");
    // The rule without dialogs: the last folder if it exists, else Pictures if it exists, else
    // home. shots was removed above, so the first row falls through to Pictures.
    const struct {
        QString last, pictures, expected;
    } cases[] = {
        {shots, pictures, pictures}, {"", pictures, pictures}, {home, pictures, home}, {"", missing, home}, {missing, "", home},
    };
    for (const auto& c : cases) EXPECT_EQ(pictureDialogFolder(c.last, c.pictures, home), c.expected) << c.last.toStdString();
}

TEST_F(ActionsTest, PictureFilesLoadAsPhotosWithTheirType) {
    const QString path = folder.filePath("shot.png");
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path));
    const auto item = ThemePhotoItem::file(path);
    EXPECT_EQ(item->contentTypes(), QStringList{"image/png"});
    EXPECT_EQ(photoExtension(item->contentTypes()), "png");
    // A type that is no picture falls back to "jpg".
    EXPECT_EQ(photoExtension({"text/plain"}), "jpg");
    std::optional<QByteArray> loaded;
    // Missing data is turned into the word "none", so that an answer without data ends the loop
    // below and fails the comparison instead of looking like no answer.
    item->loadData([&](std::optional<QByteArray> data, std::optional<QString>) { loaded = data.value_or("none"); });
    // The file is loaded through the event loop. Twenty turns bound the wait, so a load that does
    // not answer fails the test rather than hanging it.
    for (int i = 0; i < 20 && !loaded; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(loaded, fileBytes(path));
    std::optional<QString> failure;
    // The error must name the file, because the feedback shows such a text as it stands.
    ThemePhotoItem::file(folder.filePath("missing.png"))->loadData([&](auto, std::optional<QString> error) { failure = error.value_or("no error"); });
    for (int i = 0; i < 20 && !failure; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(failure && failure->contains("missing.png"));
}

TEST_F(ActionsTest, ExecLinesBecomeArgumentListsWithoutAShell) {
    DesktopEntry entry;
    entry.name = "Editor";
    entry.icon = "editor";
    entry.path = "/apps/editor.desktop";
    // Spaces, quotes and a command substitution in one path: split at spaces or given to a shell,
    // it would fall apart or run. It has to arrive as a single unchanged argument.
    const QString file = "/t/Beach \"$(rm -rf ~)\".lvtheme/Documents/index.html";
    // The third row shows the other codes: %c is replaced inside its argument, %i becomes the two
    // arguments "--icon" and "editor", %k the path of the entry and %% a single percent sign. %d
    // and %m in the fourth row vanish without leaving empty arguments. An unclosed quote gives no
    // arguments at all rather than a guess.
    const struct {
        QString exec;
        std::optional<QStringList> arguments;
    } cases[] = {
        {"editor %F", QStringList{"editor", file}},
        {"editor --new-window %u", QStringList{"editor", "--new-window", file}},
        {"\"/opt/My Editor/bin/ed\" %f --name=%c %i %k %%", QStringList{"/opt/My Editor/bin/ed", file, "--name=Editor",
                                                                      "--icon", "editor", "/apps/editor.desktop", "%"}},
        {"editor \"quoted \\\"arg\\\"\" %d %m", QStringList{"editor", "quoted \"arg\""}},
        {"editor \"unclosed", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        entry.exec = c.exec;
        EXPECT_EQ(DesktopEntries::execArguments(entry, {file}), c.arguments) << c.exec.toStdString();
    }
}

TEST_F(ActionsTest, LocalPagesOpenInTheEditorsThatOpenHTML) {
    ScopedEnvironment environment;
    const QString data = folder.filePath("data");
    // Both places where applications are looked up point into the test folder, so editors
    // installed on the computer do not appear.
    environment.set("XDG_DATA_HOME", QFile::encodeName(folder.filePath("home-data")));
    environment.set("XDG_DATA_DIRS", QFile::encodeName(data));
    // The command is the id and not the name, so "Atom 2" has to be launched as "bee".
    const auto entry = [&](const QString& id, const QString& name, const QString& mime) {
        writeFile(data + "/applications/" + id + ".desktop",
                  QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2 --edit %F\nMimeType=%3\n")
                      .arg(name, id, mime).toUtf8());
    };
    entry("zed", "zed", "text/plain;text/html;");
    entry("atom", "Atom 10", "text/html");
    entry("bee", "Atom 2", "text/html;");
    // Takes pictures but no HTML, so it must not be offered for a page.
    entry("viewer", "Viewer", "image/png;");

    const QString name = *editor->createNewTheme();
    ASSERT_TRUE(open(name));
    ThemeDraft draft = editor->editorView()->draft();
    const auto callbacks = editor->makeCallbacks();
    QStringList names;
    for (const auto& app : callbacks.availableApps(draft)) names.append(ThemeEditorController::applicationName(app.url));
    // Sorted by name with numbers compared as numbers: plain text order would put "Atom 10" before
    // "Atom 2", and so would an order by file id, "atom" before "bee".
    EXPECT_EQ(names, (QStringList{"Atom 2", "Atom 10", "zed"}));
    // Nothing has been opened yet, so the first of the list is preferred.
    EXPECT_EQ(ThemeEditorController::applicationName(callbacks.preferredApp(draft)->url), "Atom 2");

    const QString document = package(name) + "/Documents/index.html";
    EXPECT_EQ(callbacks.openDefaultEditorAction(draft), (ThemeFeedback{ThemeFeedbackKind::info, "Opened the document in Atom 2."}));
    EXPECT_EQ(desktop->launched.last(), (QStringList{"bee", "--edit", document}));
    // The document handed to the editor exists and holds the starter page, so the user does not
    // begin with a file that is not there.
    EXPECT_EQ(fileBytes(document), ThemeEditorController::starterDocument());

    const QUrl zed = QUrl::fromLocalFile(data + "/applications/zed.desktop");
    // A successful launch stores the choice in the defaults, and the next question for the
    // preferred application gives it back.
    EXPECT_EQ(callbacks.openEditorAction(draft, zed).message, "Opened the document in zed.");
    EXPECT_EQ(defaults->stringForKey(ThemeEditorController::lastOpenedAppKey), zed.toString());
    EXPECT_EQ(callbacks.preferredApp(draft)->url, zed);

    // A launch that fails says so, and is not remembered.
    desktop->launchSucceeds = false;
    const QUrl atom = QUrl::fromLocalFile(data + "/applications/atom.desktop");
    EXPECT_EQ(callbacks.openEditorAction(draft, atom),
              (ThemeFeedback{ThemeFeedbackKind::error, "Unable to open the document with Atom 10."}));
    // Still zed: remembering Atom 10 would make an editor that cannot start the one offered next
    // time.
    EXPECT_EQ(defaults->stringForKey(ThemeEditorController::lastOpenedAppKey), zed.toString());

    EXPECT_EQ(callbacks.revealDocumentsAction(draft),
              (ThemeFeedback{ThemeFeedbackKind::info, "Opened the Documents folder in the file manager."}));
    EXPECT_EQ(desktop->openedFolders.last(), package(name) + "/Documents");
    // Nothing took the folder: said so, not that it opened.
    desktop->openFolderSucceeds = false;
    EXPECT_EQ(callbacks.revealDocumentsAction(draft),
              (ThemeFeedback{ThemeFeedbackKind::error,
                             "Unable to open the Documents folder: no file manager or program for folders answered."}));
    // An answer that comes later: the form says what goes on, then what came of it.
    desktop->holdFolder = true;
    EXPECT_EQ(callbacks.revealDocumentsAction(draft), (ThemeFeedback{ThemeFeedbackKind::info, "Opening the Documents folder\u2026"}));
    ASSERT_TRUE(desktop->heldFolder);
    // Takes the function out before calling it, so the recorder holds nothing when the answer has
    // been given.
    std::exchange(desktop->heldFolder, {})(true);
    desktop->holdFolder = false;
    desktop->openFolderSucceeds = true;

    // An images theme has no page of its own to edit, so no editor is offered even though the same
    // entries are installed.
    draft.kind = ThemeKind::image;
    EXPECT_TRUE(callbacks.availableApps(draft).isEmpty());

    // Without any editor the desktop's default application opens it.
    draft.kind = ThemeKind::local;
    // The entries are out of reach now, the remembered zed included, so the document goes to
    // openWithDefault and not to a launch.
    environment.set("XDG_DATA_DIRS", QFile::encodeName(folder.filePath("nothing")));
    EXPECT_EQ(callbacks.openDefaultEditorAction(draft).message, "Opened the document in the default editor.");
    EXPECT_EQ(desktop->opened, QStringList{document});
}

// The entries of a ZIP file: names, and whether any is a link.
QStringList zipEntries(const QString& path, bool* hasLink) {
    // hasLink is set but not cleared, so the caller starts it at false and may collect over
    // several archives. A file that cannot be opened gives an empty list, which no expected list
    // matches.
    QStringList names;
    archive* reader = archive_read_new();
    archive_read_support_format_zip(reader);
    if (archive_read_open_filename(reader, QFile::encodeName(path).constData(), 10240) == ARCHIVE_OK) {
        archive_entry* entry = nullptr;
        while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
            // The name is copied at once, because the reader uses the entry again for the next
            // header.
            names.append(QString::fromUtf8(archive_entry_pathname_utf8(entry)));
            if (archive_entry_filetype(entry) == AE_IFLNK) *hasLink = true;
            archive_read_data_skip(reader);
        }
    }
    archive_read_free(reader);
    return names;
}

TEST_F(ActionsTest, AContributionZipsThePackageAndHandsItToTheMailComposer) {
    ThemeInfo stored;
    stored.version = 1;
    writeInfo("Beach Day", stored);
    writeFile(package("Beach Day") + "/Documents/index.html", "page");
    writeFile(package("Beach Day") + "/Thumbnail.png", "picture");
    // The page made to show image and text themes is ours, not the user's: it stays out.
    writeFile(package("Beach Day") + "/_BuiltInTheme.html", "generated");
    writeFile(package("Beach Day") + "/Documents/_BuiltInTheme.html", "the user's own file of that name");
    // A link out of the package, to the whole home folder: neither it nor anything behind it may
    // get into the ZIP.
    QFile::link(QDir::homePath(), package("Beach Day") + "/Documents/home");
    ASSERT_TRUE(open("Beach Day"));
    const ThemeDraft draft = editor->editorView()->draft();

    // The real desktop, with a mail helper that records its arguments.
    ScopedEnvironment environment;
    const QString bin = folder.filePath("bin");
    const QString record = folder.filePath("mail-arguments");
    // It ends only once the test opens its gate (or gives up after a minute, failing): a start
    // that waited for it would hold the test up until then.
    const QString gate = folder.filePath("mail-gate");
    // The script writes its arguments one per line, then checks for the gate every tenth of a
    // second. After 600 rounds, about a minute, it gives up with status 9; otherwise it ends with
    // MAIL_STATUS, or 0 when that is not set.
    writeFile(bin + "/xdg-email", QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n"
                                                 "i=0; while [ ! -e '%2' ]; do i=$((i+1)); [ $i -gt 600 ] && exit 9; sleep 0.1; done\n"
                                                 "exit \"${MAIL_STATUS:-0}\"\n")
                                      .arg(record, gate).toUtf8());
    QFile::setPermissions(bin + "/xdg-email", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The folder of the script stands first, so it is found before an installed xdg-email; the
    // others are there for sleep.
    environment.set("PATH", QFile::encodeName(bin) + ":/usr/bin:/bin");
    const auto real = ThemeEditorDesktop::system();

    const QString archive = folder.filePath("cache/Contributions/Beach Day.zip");
    using MailStart = ThemeEditorDesktop::MailStart;
    // Started, never waited for: the answer comes on the event loop, which keeps turning.
    const auto startMail = [&](const QStringList& arguments) {
        // Left from an earlier run, the gate would let the script end at once, and the check that
        // nothing waits for it would prove nothing.
        QFile::remove(gate);
        std::optional<MailStart> answer;
        real->startMail(arguments, [&answer](MailStart start) { answer = start; });
        // A missing helper is known at once and answered inside the call; there is no process to
        // wait for.
        if (answer == MailStart::unavailable) return answer;
        EXPECT_FALSE(answer.has_value()) << "the start waited for the mail program";
        // The event loop turns while the mail program runs; the answer comes once it ends.
        int turns = 0;
        // A timer with an interval of 0 fires once for each turn of the event loop, so counting
        // its calls shows whether the loop kept running.
        QTimer turn;
        QObject::connect(&turn, &QTimer::timeout, [&] { ++turns; });
        turn.start(0);
        EXPECT_TRUE(runEventLoopUntil([&] { return turns >= 10 || answer.has_value(); }, 15000));
        EXPECT_FALSE(answer.has_value()) << "answered before the mail program ended";
        // With this file the script leaves its loop and ends, which brings the answer.
        writeFile(gate, "");
        EXPECT_TRUE(runEventLoopUntil([&] { return answer.has_value(); }, 15000));
        return answer;
    };
    EXPECT_EQ(startMail({"--subject", "S", "--attach", archive, "x@y"}), MailStart::started);
    // Each argument has arrived whole and in its order, the path with its space included.
    EXPECT_EQ(QString::fromUtf8(fileBytes(record)), "--subject\nS\n--attach\n" + archive + "\nx@y\n");

    // Through the editor (its desktop records the same arguments).
    const auto feedback = editor->makeCallbacks().contributeAction(draft);
    EXPECT_EQ(feedback, (ThemeFeedback{ThemeFeedbackKind::success, "Opened a pre-filled email with the theme attached."}));
    ASSERT_EQ(desktop->mails.size(), 1);
    EXPECT_EQ(desktop->mails[0],
              (QStringList{"--subject", "Lumivex Theme Contribution: Beach Day", "--body",
                           "Hi,\n\nI would like to share the attached Lumivex theme with the community.\n\n", "--attach",
                           archive, MakerSite().themeContributionAddress}));
    bool hasLink = false;
    QStringList entries = zipEntries(archive, &hasLink);
    // Sorted because the order of entries inside the ZIP is not part of what is promised.
    entries.sort();
    // The link "home" is absent, and so is the generated page at the top of the package. The file
    // of the same name in Documents is the user's and goes along.
    EXPECT_EQ(entries, (QStringList{"Beach Day.lvtheme/", "Beach Day.lvtheme/Documents/",
                                    "Beach Day.lvtheme/Documents/_BuiltInTheme.html", "Beach Day.lvtheme/Documents/index.html",
                                    "Beach Day.lvtheme/Info.json", "Beach Day.lvtheme/Thumbnail.png"}));
    EXPECT_FALSE(hasLink);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder.filePath("cache/Contributions")).constData(), &st), 0);
    // The folder is for its owner alone, since the archives hold the user's own pictures and
    // pages.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Again: the earlier archive is replaced. A composer that fails, or none at all, is reported
    // with where the ZIP is, which the status line offers to show in the file manager.
    const QString where = " The theme\u2019s ZIP, \u201cBeach Day.zip\u201d, is in the folder " +
                          folder.filePath("cache/Contributions") + ".";
    desktop->mailStart = MailStart::failed;
    // The third value of the feedback is the path that the form offers to reveal; a success
    // carries none.
    EXPECT_EQ(editor->makeCallbacks().contributeAction(draft),
              (ThemeFeedback{ThemeFeedbackKind::error, "Unable to open a pre-filled email." + where, archive}));
    // Goes through the form this time, because the button that reveals the ZIP belongs to the view
    // and not to the callback.
    desktop->mailStart = MailStart::unavailable;
    ThemeEditorView* view = editor->editorView();
    auto* reveal = view->findChild<QPushButton*>("revealFeedbackFile");
    ASSERT_TRUE(reveal);
    // Hidden while the status line speaks of no file.
    EXPECT_TRUE(reveal->isHidden());
    view->showContributeConfirmation();
    ASSERT_TRUE(view->contributeConfirmation());
    // The message box is open without blocking, so its button is looked up by its text and clicked
    // as a user would.
    for (QAbstractButton* button : view->contributeConfirmation()->buttons())
        if (button->text() == "Contribute") button->click();
    EXPECT_EQ(view->feedback().message, "Mail sharing is not available on this computer." + where);
    EXPECT_FALSE(reveal->isHidden());
    reveal->click();
    EXPECT_EQ(desktop->revealed, QStringList{archive});
    EXPECT_TRUE(QFileInfo::exists(archive));
    // Any action with a new status line will do; a button left visible would reveal a file that
    // the line no longer mentions.
    view->findChild<QPushButton*>("preview")->click();
    EXPECT_TRUE(reveal->isHidden()) << "the next line tells of no file";
    environment.set("MAIL_STATUS", "4");
    // The helper was found and ran, but ended with a status other than 0 after the gate opened:
    // failed. With a PATH that has no xdg-email nothing can run, which is unavailable.
    EXPECT_EQ(startMail({"x"}), MailStart::failed);
    environment.set("PATH", QFile::encodeName(folder.filePath("empty")));
    EXPECT_EQ(startMail({"x"}), MailStart::unavailable);
}

// A mail program that stays open keeps xdg-email running: the contribution counts as made once it
// has run a while without failing, and nothing waits for it meanwhile. The editor says so when the
// answer comes.
TEST_F(ActionsTest, AMailProgramThatStaysOpenIsAContributionMadeAndHoldsNothingUp) {
    ThemeInfo stored;
    stored.version = 1;
    writeInfo("Beach Day", stored);
    ASSERT_TRUE(open("Beach Day"));
    ThemeEditorView* view = editor->editorView();

    ScopedEnvironment environment;
    const QString bin = folder.filePath("bin");
    const QString pidFile = folder.filePath("mail.pid");
    // exec puts sleep in the place of the shell under the same process id, so the number written
    // before it is the one of the program that stays open. The 60 seconds limit how long it can be
    // left behind if the test stops early.
    writeFile(bin + "/xdg-email", QStringLiteral("#!/bin/sh\necho $$ > '%1'\nexec sleep 60\n").arg(pidFile).toUtf8());
    QFile::setPermissions(bin + "/xdg-email", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.set("PATH", QFile::encodeName(bin) + ":/usr/bin:/bin");
    using MailStart = ThemeEditorDesktop::MailStart;
    std::optional<MailStart> answer;
    // The event loop's turns until the answer: a start that waited out the mail program's first
    // seconds itself would leave it none.
    int turns = 0;
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] {
        // Turns after the answer do not count, or they could hide a loop that had stood still
        // before it.
        if (!answer) ++turns;
    });
    turn.start(0);
    QElapsedTimer timer;
    timer.start();
    ThemeEditorDesktop::system()->startMail({"x"}, [&answer](MailStart start) { answer = start; });
    EXPECT_FALSE(answer.has_value()) << "the start waited for the mail program";
    ASSERT_TRUE(runEventLoopUntil([&] { return answer.has_value(); }, 15000));
    EXPECT_GE(turns, 10) << "the event loop stood still while the mail program ran";
    EXPECT_EQ(answer, MailStart::started);
    // The program does not end, so the answer must come from the grace time running out. The 100
    // milliseconds allow for a timer that fires a little early.
    EXPECT_GE(timer.elapsed(), ThemeEditorDesktop::mailStartMilliseconds - 100);
    const qint64 pid = QString::fromUtf8(fileBytes(pidFile)).trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    // Signal 0 sends nothing and just tells whether the process exists: answering must not have
    // ended the mail program.
    EXPECT_EQ(::kill(static_cast<pid_t>(pid), 0), 0) << "the mail program is left running";
    // It dies after it was taken for started: that late failure is told too.
    answer.reset();
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    // The same function is called a second time, so whoever passes it has to keep what it refers
    // to alive and accept a failure after a success.
    ASSERT_TRUE(runEventLoopUntil([&] { return answer.has_value(); }, 15000));
    EXPECT_EQ(answer, MailStart::failed);

    // Through the editor: the status line says what goes on, then how it went.
    desktop->holdMail = true;
    // Held by the recorder, the answer comes when the test calls it, so the line in between can be
    // checked without any timing.
    view->showContributeConfirmation();
    ASSERT_TRUE(view->contributeConfirmation());
    for (QAbstractButton* button : view->contributeConfirmation()->buttons())
        if (button->text() == "Contribute") button->click();
    EXPECT_EQ(view->feedback(), (ThemeFeedback{ThemeFeedbackKind::info, "Opening a pre-filled email\u2026"}));
    ASSERT_TRUE(desktop->heldMail);
    desktop->heldMail(MailStart::started);
    EXPECT_EQ(view->feedback(), (ThemeFeedback{ThemeFeedbackKind::success, "Opened a pre-filled email with the theme attached."}));
}

// A contribution sends what the theme uses and nothing else: a picture the user removed from an
// images theme stays on this computer, and the confirmation says what goes. A local page may use
// anything of its Documents folder, which goes whole.
TEST_F(ActionsTest, AContributionSendsOnlyWhatTheThemeUses) {
    ThemeInfo stored;
    stored.version = 1;
    stored.kind = "image";
    // Names a picture twice, one file that does not exist and one that will be a link. Without
    // private.png, removed below, the usable ones are b.png, sub/c.png and a.png.
    stored.imageNames = {"b.png", "private.png", "sub/c.png", "a.png", "b.png", "missing.png", "link.png"};
    writeInfo("Album", stored);
    const QString documents = package("Album") + "/Documents/";
    // old.png is in the folder but not in the list, like a picture removed in an earlier session.
    for (const char* file : {"a.png", "b.png", "private.png", "sub/c.png", "old.png"}) writeFile(documents + file, pictureBytes());
    // The link is made before its target, which a symbolic link allows; the target lies outside
    // the package and must not be sent.
    ASSERT_TRUE(QFile::link(folder.filePath("elsewhere.png"), documents + "link.png"));
    writeFile(folder.filePath("elsewhere.png"), pictureBytes());
    writeFile(package("Album") + "/Thumbnail.png", pictureBytes());
    writeFile(package("Album") + "/_BuiltInTheme.html", "generated");
    ThemeEditorView* view = open("Album");
    ASSERT_TRUE(view);

    // The user removes the private picture with its trash button, then contributes.
    auto* list = view->findChild<QListWidget*>("imageList");
    ASSERT_TRUE(list);
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->data(Qt::UserRole) == "private.png")
            list->itemWidget(list->item(row))->findChild<QToolButton*>("removeImage")->click();
    // The draft has to change first; otherwise the checks on the archive would say nothing about
    // removing a picture.
    ASSERT_FALSE(view->draft().imageNames.contains("private.png"));
    view->showContributeConfirmation();
    QMessageBox* alert = view->contributeConfirmation();
    ASSERT_TRUE(alert);
    // The text counts what is really sent: seven names are stored, one is removed, the second
    // b.png counts once, and the missing file and the link drop out, which leaves 3. They are
    // named in the order of the list.
    EXPECT_EQ(alert->informativeText(),
              "The email carries \u201cAlbum.zip\u201d, which holds the theme\u2019s settings, its thumbnail and its 3 pictures "
              "(\u201cb.png\u201d, \u201csub/c.png\u201d and \u201ca.png\u201d). Other files of its Documents folder, such as "
              "pictures removed from the theme, are not sent.");
    for (QAbstractButton* button : alert->buttons())
        if (button->text() == "Contribute") button->click();
    EXPECT_EQ(view->feedback().kind, ThemeFeedbackKind::success) << view->feedback().message.toStdString();
    const QString archive = folder.filePath("cache/Contributions/Album.zip");
    bool hasLink = false;
    QStringList entries = zipEntries(archive, &hasLink);
    entries.sort();
    // Just the folders that hold something sent appear, so "sub/" is there for c.png.
    EXPECT_EQ(entries, (QStringList{"Album.lvtheme/", "Album.lvtheme/Documents/", "Album.lvtheme/Documents/a.png",
                                    "Album.lvtheme/Documents/b.png", "Album.lvtheme/Documents/sub/",
                                    "Album.lvtheme/Documents/sub/c.png", "Album.lvtheme/Info.json",
                                    "Album.lvtheme/Thumbnail.png"}));
    EXPECT_TRUE(QFileInfo::exists(documents + "private.png")) << "removing a picture from the list deletes no file";

    // The other kinds: their settings and thumbnail; a local page its whole folder.
    const QStringList settings{"Album.lvtheme/", "Album.lvtheme/Info.json", "Album.lvtheme/Thumbnail.png"};
    // The local page sends 6 files: a.png, b.png, index.html, old.png, private.png and sub/c.png.
    // The test did not write index.html, so the editor has made it. link.png stays out here too,
    // although the folder goes whole.
    const struct {
        ThemeKind kind;
        QStringList entries;
        QString summary;
    } kinds[] = {
        {ThemeKind::text, settings,
         "The email carries \u201cAlbum.zip\u201d, which holds the theme\u2019s settings and its thumbnail. Other files of its "
         "Documents folder, such as pictures removed from the theme, are not sent."},
        {ThemeKind::website, settings, ""},
        {ThemeKind::local,
         settings + QStringList{"Album.lvtheme/Documents/", "Album.lvtheme/Documents/a.png", "Album.lvtheme/Documents/b.png",
                                "Album.lvtheme/Documents/index.html", "Album.lvtheme/Documents/old.png",
                                "Album.lvtheme/Documents/private.png", "Album.lvtheme/Documents/sub/",
                                "Album.lvtheme/Documents/sub/c.png"},
         "The email carries \u201cAlbum.zip\u201d, which holds the theme\u2019s settings, its thumbnail and the 6 files of its "
         "Documents folder."},
    };
    const auto callbacks = editor->makeCallbacks();
    for (const auto& c : kinds) {
        ThemeDraft draft = view->draft();
        draft.kind = c.kind;
        // The website and the text kind need an address and a text to be valid; the other kinds
        // are given them as well and send the same files.
        draft.remoteURL = "https://example.org/";
        draft.texts = {"Breathe"};
        const ThemeFeedback feedback = callbacks.contributeAction(draft);
        EXPECT_EQ(feedback.kind, ThemeFeedbackKind::success) << feedback.message.toStdString();
        // The archive has the same path for each kind, so this also shows that the earlier one is
        // replaced and not added to.
        entries = zipEntries(archive, &hasLink);
        entries.sort();
        QStringList expected = c.entries;
        expected.sort();
        EXPECT_EQ(entries, expected) << ThemeEditorView::kindTitle(c.kind).toStdString();
        if (!c.summary.isEmpty()) {
            EXPECT_EQ(callbacks.contributionSummary(draft), c.summary);
        }
    }
    EXPECT_FALSE(hasLink);
}

// Debian's xdg-email finds out only after seconds that there is no mail program at all: the status
// line first tells of the email, then, when the helper fails, of the failure and where the ZIP is.
// Nothing waits for the helper meanwhile.
TEST_F(ActionsTest, AMailHelperThatFailsLateReplacesTheSuccessWithWhereTheZipIs) {
    ThemeInfo stored;
    stored.version = 1;
    writeInfo("Beach Day", stored);
    ScopedEnvironment environment;
    const QString bin = folder.filePath("bin");
    const QString release = folder.filePath("release");
    // A named pipe: the script's read blocks until the test opens the other end and writes a line,
    // so the moment of the failure is the test's to choose.
    ASSERT_EQ(::mkfifo(QFile::encodeName(release).constData(), 0600), 0);
    // Fails when the test says, as late as it likes.
    writeFile(bin + "/xdg-email", QStringLiteral("#!/bin/sh\nread answer < '%1'\n"
                                                 "echo \"xdg-email: no method available for opening 'mailto:x'\" >&2\nexit 3\n")
                                      .arg(release).toUtf8());
    QFile::setPermissions(bin + "/xdg-email", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.set("PATH", QFile::encodeName(bin) + ":/usr/bin:/bin");
    // Must be set before makeEditor, which reads it once. The editor that SetUp made has the
    // recording desktop and is replaced here.
    realDesktop = ThemeEditorDesktop::system();
    editor = makeEditor();
    ThemeEditorView* view = open("Beach Day");
    ASSERT_TRUE(view);
    LogCapture log;

    // The helper cannot end before the test lets it: what the form shows meanwhile comes from an
    // event loop that nothing holds up.
    view->showContributeConfirmation();
    for (QAbstractButton* button : view->contributeConfirmation()->buttons())
        if (button->text() == "Contribute") button->click();
    EXPECT_EQ(view->feedback(), (ThemeFeedback{ThemeFeedbackKind::info, "Opening a pre-filled email\u2026"}));
    // The helper is still blocked on the pipe, so this success comes from the grace time and not
    // from an exit status.
    ASSERT_TRUE(runEventLoopUntil([&] { return view->feedback().kind != ThemeFeedbackKind::info; }, 15000));
    EXPECT_EQ(view->feedback(), (ThemeFeedback{ThemeFeedbackKind::success, "Opened a pre-filled email with the theme attached."}));

    // Opening for writing succeeds because the script already waits at the reading end; a pipe
    // without a reader would block here.
    const int fd = ::open(QFile::encodeName(release).constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The line break ends the script's read; it then writes its message and exits with status 3.
    ASSERT_EQ(::write(fd, "go\n", 3), 3);
    ::close(fd);
    // The second answer for the same start has to replace a success that is already on the line.
    ASSERT_TRUE(runEventLoopUntil([&] { return view->feedback().kind == ThemeFeedbackKind::error; }, 15000));
    const QString archive = folder.filePath("cache/Contributions/Beach Day.zip");
    EXPECT_EQ(view->feedback(), (ThemeFeedback{ThemeFeedbackKind::error,
                                               "Unable to open a pre-filled email. The theme\u2019s ZIP, \u201cBeach Day.zip\u201d, "
                                               "is in the folder " + folder.filePath("cache/Contributions") + ".",
                                               archive}));
    EXPECT_TRUE(view->findChild<QLabel*>("status")->text().endsWith("is in the folder " + folder.filePath("cache/Contributions") + "."));
    auto* reveal = view->findChild<QPushButton*>("revealFeedbackFile");
    // The late failure brings the button along, so the user can find the ZIP to send it by other
    // means.
    ASSERT_TRUE(reveal);
    EXPECT_FALSE(reveal->isHidden());
    EXPECT_TRUE(QFileInfo::exists(archive));
    // The log keeps what the feedback leaves out: the exit status and what the helper wrote to its
    // error output.
    EXPECT_TRUE(log.contains("Unable to open a pre-filled email: xdg-email ended with status 3: xdg-email: no method available"));
}

// Debian's own xdg-email, with no mail program and nothing to fall back on, fails: the editor says
// so with where the ZIP is, whether the answer comes before the helper's grace time or after it.
TEST_F(ActionsTest, TheSystemMailHelperWithoutAMailProgramIsAFailure) {
    // The test is about the installed helper, so without one there is nothing to run.
    if (QStandardPaths::findExecutable("xdg-email", {"/usr/bin", "/bin"}).isEmpty()) GTEST_SKIP() << "no xdg-email";
    // xdg-email may hand the address to a text browser, which would then count as a mail program
    // that opened.
    for (const QString browser : {"www-browser", "links2", "elinks", "links", "lynx", "w3m"})
        if (!QStandardPaths::findExecutable(browser, {"/usr/bin", "/bin"}).isEmpty())
            GTEST_SKIP() << "a text browser would take the address";
    ThemeInfo stored;
    stored.version = 1;
    writeInfo("Beach Day", stored);
    // A session without a desktop, a display, a bus or any application that takes mail.
    ScopedEnvironment environment;
    environment.set("PATH", "/usr/bin:/bin");
    const QByteArray empty = QFile::encodeName(folder.filePath("empty"));
    QDir().mkpath(folder.filePath("empty"));
    // Applications and their defaults are looked up in these folders, so an empty one offers no
    // handler for mail.
    for (const char* name : {"XDG_DATA_DIRS", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) environment.set(name, empty);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "BROWSER", "DBUS_SESSION_BUS_ADDRESS"})
        environment.set(name, "");
    realDesktop = ThemeEditorDesktop::system();
    editor = makeEditor();
    ThemeEditorView* view = open("Beach Day");
    ASSERT_TRUE(view);
    view->showContributeConfirmation();
    for (QAbstractButton* button : view->contributeConfirmation()->buttons())
        if (button->text() == "Contribute") button->click();
    // Waits for the error and not for the first change, since a slow helper shows the success
    // first. The limit is long because the helper tries one way after the other.
    ASSERT_TRUE(runEventLoopUntil([&] { return view->feedback().kind == ThemeFeedbackKind::error; }, 60000))
        << view->feedback().message.toStdString();
    // Only the start of the text is compared; the path of the ZIP is checked through the
    // feedback's own value.
    EXPECT_TRUE(view->feedback().message.startsWith("Unable to open a pre-filled email.")) << view->feedback().message.toStdString();
    EXPECT_EQ(view->feedback().revealPath, folder.filePath("cache/Contributions/Beach Day.zip"));
}

// A file past the reader's cap fails the archive with the reason; no part of a ZIP is left.
TEST(ThemeArchiveTest, AFileOverTheSizeCapFailsTheArchive) {
    QTemporaryDir folder;
    const QString package = folder.filePath("Huge.lvtheme");
    ASSERT_TRUE(QDir().mkpath(package + "/Documents"));
    QFile huge(package + "/Documents/movie.mp4");
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One byte past the limit. resize sets the length without writing the content, so the test
    // stays quick.
    ASSERT_TRUE(huge.resize(Files::maximumSize + 1));
    huge.close();
    const QString zip = folder.filePath("Huge.zip");
    const auto error = ThemeArchive::write(package, zip, {"Documents/movie.mp4"});
    ASSERT_TRUE(error);
    // The message names the file, so that the user knows which one to remove.
    EXPECT_TRUE(error->startsWith("FileReadError: " + package + "/Documents/movie.mp4: ")) << error->toStdString();
    // Checked at the target path: a cut-off ZIP left there could be mailed as if it were whole.
    EXPECT_FALSE(QFileInfo::exists(zip));
}

TEST_F(ActionsTest, TheFileManagerShowsTheItemOrOpensTheFolderElseTheFolderOpens) {
    PrivateBus bus;
    if (bus.address().isEmpty()) GTEST_SKIP() << bus.failure().toStdString();
    // The program's session bus is this test's own (each test runs in a process of its own).
    ScopedEnvironment environment;
    // Set before the program first asks for the session bus, because Qt connects to it once and
    // keeps that connection.
    environment.set("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    // The file manager gets a connection of its own under another name, so the desktop's calls
    // really travel over the bus.
    auto service = QDBusConnection::connectToBus(bus.address(), "file-manager");
    FakeFileManager fileManager;
    ASSERT_TRUE(service.registerObject("/org/freedesktop/FileManager1", &fileManager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService("org.freedesktop.FileManager1"));
    OpenedURLs opened;
    // Takes the file addresses that would otherwise open in the user's applications. It must stay
    // in place while the fallback below is tried.
    QDesktopServices::setUrlHandler("file", &opened, "open");

    const auto real = ThemeEditorDesktop::system();
    const QString documents = package("Beach") + "/Documents";
    real->reveal(documents);
    // The fake lives in this same thread, so it can serve the call just while the event loop runs;
    // reveal by itself returns before that.
    ASSERT_TRUE(runEventLoopUntil([&] { return !fileManager.shown.isEmpty(); }, 10000));
    EXPECT_EQ(fileManager.shown[0], QStringList{QUrl::fromLocalFile(documents).toString()});
    // "Open Documents Folder" opens the folder itself, not its package with the folder selected.
    QList<bool> answers;
    const auto answer = [&](bool opened) { answers.append(opened); };
    real->openFolder(documents, answer);
    // Both are awaited: the folder is recorded when the call arrives, and the answer follows with
    // its reply.
    ASSERT_TRUE(runEventLoopUntil([&] { return !fileManager.folders.isEmpty() && !answers.isEmpty(); }, 10000));
    EXPECT_EQ(fileManager.folders[0], QStringList{QUrl::fromLocalFile(documents).toString()});
    EXPECT_EQ(answers, QList<bool>{true});

    // From here nobody owns the name on the bus, so the calls fail and the desktop has to fall
    // back on opening an address.
    service.unregisterService("org.freedesktop.FileManager1");
    real->reveal(documents);
    ASSERT_TRUE(runEventLoopUntil([&] { return !opened.urls.isEmpty(); }, 10000));
    // Without a file manager nothing can be selected, so reveal opens the folder that contains the
    // item, here the package.
    EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(package("Beach")));
    real->openFolder(documents, answer);
    ASSERT_TRUE(runEventLoopUntil([&] { return opened.urls.size() > 1 && answers.size() > 1; }, 10000));
    // openFolder falls back to the folder itself, in contrast to reveal just above.
    EXPECT_EQ(opened.urls[1], QUrl::fromLocalFile(documents));
    EXPECT_EQ(answers, (QList<bool>{true, true}));
    // Without the handler the address goes to Qt's own way of opening it, which looks for a
    // program; the empty PATH then leaves it none.
    QDesktopServices::unsetUrlHandler("file");
    // No file manager and no program for folders (none on the PATH): nothing opened it.
    QTemporaryDir emptyPath;
    environment.set("PATH", QFile::encodeName(emptyPath.path()));
    real->openFolder(documents, answer);
    // The third request is answered with false, so the form can report that nothing opened instead
    // of claiming a success.
    ASSERT_TRUE(runEventLoopUntil([&] { return answers.size() > 2; }, 10000));
    EXPECT_EQ(answers, (QList<bool>{true, true, false}));
    QDBusConnection::disconnectFromBus("file-manager");
}

TEST_F(ActionsTest, TheFormEditsAndSavesAThemeAndLeavesPicturesOfEachKind) {
    window.resize(900, 700);
    window.show();
    const QString name = *editor->createNewTheme();
    ThemeEditorView* view = open(name);
    ASSERT_TRUE(view);
    editor->sheetWindow()->show();
    auto* field = view->findChild<QLineEdit*>("themeName");
    ASSERT_TRUE(field);
    // Selects the name the theme was created with, so that typing replaces it instead of adding to
    // it.
    field->selectAll();
    // Real key events, so the field sends the same signals as for a user, which setText would not.
    QTest::keyClicks(field, "Quiet Sea");
    QTest::keyClicks(view->findChild<QPlainTextEdit*>("comments"), "Waves");

    // The folder comes from the build as a macro and keeps the pictures after the test, unlike the
    // temporary library.
    const QString pictures = QStringLiteral(LUMIVEX_SCREENSHOTS);
    QDir().mkpath(pictures);
    for (const ThemeKind kind : {ThemeKind::local, ThemeKind::website, ThemeKind::youtube, ThemeKind::image, ThemeKind::text}) {
        view->setKind(kind);
        // Lets the form lay itself out for the new kind before the picture is taken.
        QCoreApplication::processEvents();
        // The kind's title in lower case with dashes for spaces makes the file name, one for each
        // kind. The pictures are for looking at; the test compares nothing with them.
        editor->sheetWindow()->grab().save(pictures + "/editor-" + ThemeEditorView::kindTitle(kind).toLower().replace(' ', '-') + ".png");
    }
    // Going through the kinds must not have lost what was typed before, which the name and the
    // comments read back below confirm.
    view->setKind(ThemeKind::text);
    QTest::keyClicks(view->findChild<QPlainTextEdit*>("textItem"), "Breathe");
    posted.clear();
    view->findChild<QPushButton*>("save")->click();
    EXPECT_EQ(editor->sheetWindow(), nullptr);
    // Read back from the package under the typed name, so this checks what was written to disk and
    // not what the form holds.
    const ThemeInfo saved = info("Quiet Sea");
    EXPECT_EQ(saved.kind, "text");
    EXPECT_EQ(saved.comments, "Waves");
    EXPECT_EQ(saved.texts, QStringList{"Breathe"});
    // The preview was not used, so this save is the first and gives version 1.
    EXPECT_EQ(saved.version, 1);
    // The package moved to its new name; a copy under the first one would show up as a second
    // theme.
    EXPECT_FALSE(QFileInfo::exists(package(name)));
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].userInfo.value("selectedThemeName"), "Quiet Sea");
}

}  // namespace
}  // namespace lumivex::testkit
