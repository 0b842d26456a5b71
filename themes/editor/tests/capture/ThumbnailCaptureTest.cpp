#include "platform/RandomSource.h"
#include "platform/testing/EventLoop.h"
#include "themes/content/ThemeContent.h"
#include "themes/content/WebViewModule.h"
#include "themes/editor/ThemeEditorView.h"
#include "themes/editor/ThumbnailCaptureWindow.h"
#include "themes/editor/tests/EditorFixture.h"

#include <QImage>
#include <QScreen>

namespace lumivex::testkit {
namespace {

// The editor with the real web engine behind its capture window, on a theme whose page is
// transparent but for a red block of 800 × 450 page pixels in its top left corner.
class CaptureTest : public EditorFixture {
protected:
    void SetUp() override {
        ThemeContentEnvironment environment;
        environment.libraryFolder = folder.filePath("Themes");
        environment.defaults = defaults;
        environment.random = RandomSource::system();
        environment.makeView = WebViewModule::factory(QStringLiteral(LUMIVEX_WEB_MODULE), WebViewModule::programEnvironment());
        renderers = themeContentControllerFactory(environment);
        EditorFixture::SetUp();
        ThemeInfo glass;
        glass.kind = "local";
        glass.rootDocument = "index.html";
        glass.version = 1;
        glass.editable = true;
        writeInfo("Glass", glass);
        writeFile(package("Glass") + "/Documents/index.html",
                  "<html><body style='margin:0;background:transparent'>"
                  "<div style='position:absolute;left:0;top:0;width:800px;height:450px;background:#ff0000'></div>"
                  "</body></html>");
        window.resize(900, 700);
        window.show();
        editor->presentEditorForThemeNamed("Glass", "Icon", &window);
        ASSERT_TRUE(editor->editorView());
        editor->sheetWindow()->show();
    }

    // Starts a capture from the form and waits for its window to be ready.
    ThumbnailCaptureWindow* startCapture() {
        editor->editorView()->captureThumbnail();
        auto* capture = qobject_cast<ThumbnailCaptureWindow*>(editor->thumbnailWindow());
        if (!capture) return nullptr;
        capture->show();
        if (!runEventLoopUntil([&] { return capture->canCapture(); }, 60000)) return nullptr;
        runEventLoopFor(500);  // the first frame
        return capture;
    }

    QImage stored() const { return QImage(package("Glass") + "/Thumbnail.png"); }

    QWidget window;
};

TEST_F(CaptureTest, StoresTheFramedAreaOverTheBreaksBackground) {
    ThumbnailCaptureWindow* capture = startCapture();
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->windowTitle(), "Capture Thumbnail");
    EXPECT_EQ(capture->size(), QSize(800, 540));
    EXPECT_EQ(capture->statusText(), "Frame the theme, then capture an 800 \u00D7 450 thumbnail.");
    const QString pictures = QStringLiteral(LUMIVEX_SCREENSHOTS);
    QDir().mkpath(pictures);
    capture->grab().save(pictures + "/capture-window.png");

    const QColor background = capture->background();
    EXPECT_EQ(background.rgb(), QColor::fromHsvF(0, 0.5f, 1).rgb()) << "a break's screen behind its theme";
    capture->capture();
    EXPECT_EQ(editor->thumbnailWindow(), nullptr);
    EXPECT_EQ(editor->editorView()->feedback(), (ThemeFeedback{ThemeFeedbackKind::success, "Thumbnail captured."}));
    EXPECT_EQ(editor->editorView()->thumbnailRevision(), 1);
    EXPECT_TRUE(editor->editorView()->draft().hasThumbnailChanges);
    EXPECT_EQ(reloads, 1);
    QImage image = stored();
    ASSERT_EQ(image.size(), QSize(800, 450));
    // At zoom 1 the page is laid out on 1600 × 900: the block fills the top left quarter.
    EXPECT_EQ(image.pixelColor(100, 100), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(799, 449).rgb(), background.rgb());

    // At zoom 2, framed at the origin, the stored image is that quarter alone.
    capture = startCapture();
    ASSERT_TRUE(capture);
    capture->setMagnification(2.0);
    capture->resetFraming();
    capture->setMagnification(2.0);
    EXPECT_EQ(capture->framedArea().topLeft(), QPointF(200, 112.5));
    capture->panBy(QPoint(1000, 1000));
    EXPECT_EQ(capture->framedArea(), QRectF(0, 0, 400, 225));
    // The page is drawn at its new zoom a moment later, sooner or later on a busy machine: then the
    // framed quarter, all red, fills the view.
    runEventLoopUntil([&] {
        const QImage shown = capture->grab().toImage();
        return shown.pixelColor(shown.rect().center()) == QColor(Qt::red);
    }, 20000);
    capture->capture();
    image = stored();
    EXPECT_EQ(image.pixelColor(700, 400), QColor(Qt::red));
    EXPECT_EQ(editor->editorView()->thumbnailRevision(), 2);

    // A cancel changes nothing.
    capture = startCapture();
    ASSERT_TRUE(capture);
    capture->cancelCapture();
    EXPECT_EQ(editor->editorView()->feedback(), (ThemeFeedback{ThemeFeedbackKind::info, "Thumbnail capture cancelled."}));
    EXPECT_EQ(editor->editorView()->thumbnailRevision(), 2);
    EXPECT_EQ(reloads, 2);
}

// Pixels of two pictures of the same size that differ by more than a little in any channel.
int captureTestDifferentPixels(const QImage& a, const QImage& b) {
    const QImage first = a.convertToFormat(QImage::Format_RGB32);
    const QImage second = b.convertToFormat(QImage::Format_RGB32);
    int different = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) {
            const QRgb p = first.pixel(x, y);
            const QRgb q = second.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 24 || std::abs(qGreen(p) - qGreen(q)) > 24 || std::abs(qBlue(p) - qBlue(q)) > 24)
                ++different;
        }
    return different;
}

// The capture window shows what the thumbnail will hold: a text theme that moves on from one
// sentence to the next shows the next alone, over the break's background, on the screen as in
// the stored picture.
TEST_F(CaptureTest, TheWindowShowsWhatTheThumbnailHolds) {
    ThemeInfo words;
    words.kind = "text";
    words.texts = {"First sentence, shown at the start.", "Second sentence, shown after it."};
    words.order = ThemeItemOrder::ordered;
    words.cycleInterval = 1;
    words.scale = {ThemeScaleMode::percent, 60};
    words.foregroundColor = "#FFFFFF";
    words.version = 1;
    words.editable = true;
    writeInfo("Words", words);
    editor->makeCallbacks().cancelAction(editor->editorView()->draft());
    QCoreApplication::processEvents();
    editor->presentEditorForThemeNamed("Words", "Icon", &window);
    ASSERT_TRUE(editor->editorView());
    editor->sheetWindow()->show();

    ThumbnailCaptureWindow* capture = startCapture();
    ASSERT_TRUE(capture);
    const QColor background = capture->background();
    // The theme moves on to the second sentence and back to the first.
    runEventLoopFor(2600);
    QScreen* screen = capture->screen();
    ASSERT_TRUE(screen);
    const QImage shown = screen->grabWindow(capture->winId(), 0, 0, 800, 450).toImage();
    capture->capture();
    const QImage image = QImage(package("Words") + "/Thumbnail.png");
    ASSERT_EQ(image.size(), QSize(800, 450));
    ASSERT_EQ(shown.size(), QSize(800, 450));
    const QString pictures = QStringLiteral(LUMIVEX_SCREENSHOTS);
    QDir().mkpath(pictures);
    shown.save(pictures + "/capture-text-shown.png");
    image.save(pictures + "/capture-text-stored.png");
    EXPECT_EQ(shown.pixelColor(2, 2).rgb(), background.rgb());
    EXPECT_EQ(image.pixelColor(2, 2).rgb(), background.rgb());
    EXPECT_LT(captureTestDifferentPixels(shown, image), 800 * 450 / 200) << "the window and the thumbnail differ";
    // White text on it, of one sentence only (two would cover more of it).
    int text = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) > 240) ++text;
    EXPECT_GT(text, 200);
}

}  // namespace
}  // namespace lumivex::testkit
