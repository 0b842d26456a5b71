/*
 * Drives the theme editor's form and sheet through real widgets, clicks and keys, then checks the
 * draft, the row labels and the status line that result. The form tests build a RecordingForm,
 * whose view calls back into lists held in the same struct. The KeyboardTest cases open the sheet
 * through the fixture's editor and send keys to whichever widget has the focus. Both find controls
 * by object name, so renaming a control breaks them. Some edits build the form anew, so controls
 * are mostly looked up again after an edit, and events are processed before anything is measured.
 */
#include "platform/testing/EventLoop.h"
#include "themes/editor/ThemeEditorSheet.h"
#include "themes/editor/ThemeEditorView.h"
#include "themes/editor/ThemeImageThumbnail.h"
#include "themes/editor/tests/EditorFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QPlainTextEdit>
#include <QSlider>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace lumivex::testkit {
namespace {

// A form with callbacks that record what they were asked.
struct RecordingForm {
    // The callbacks capture `this`, so the form has to stay where it was built: a copied or moved
    // one would still write to the old object.
    explicit RecordingForm(ThemeDraft draft = {}) {
        ThemeEditorCallbacks callbacks;
        // The answer is read when the button is clicked, not when the form is built, so a test can
        // change saveAnswer between two clicks.
        callbacks.saveAction = [this](const ThemeDraft& d) {
            saved.append(d);
            return saveAnswer;
        };
        // Preview shares saveAnswer with save; which of the two was clicked shows only in the list
        // that grew.
        callbacks.previewAction = [this](const ThemeDraft& d) {
            previewed.append(d);
            return saveAnswer;
        };
        callbacks.contributeAction = [this](const ThemeDraft& d) {
            contributed.append(d);
            return ThemeFeedback{ThemeFeedbackKind::success, "Contributed."};
        };
        callbacks.openDefaultEditorAction = [this](const ThemeDraft& d) {
            opened.append(d);
            return ThemeFeedback{ThemeFeedbackKind::info, "Opened."};
        };
        callbacks.availableFontFamilies = [] { return QStringList{"DejaVu Sans", "DejaVu Serif"}; };
        // Keeps the completion function instead of calling it. The test thus sees the form while a
        // capture is under way and decides itself when and how it ends.
        callbacks.captureThumbnailAction = [this](const ThemeDraft&, std::function<void(ThemeFeedback)> done) {
            pendingCapture = std::move(done);
        };
        // Built last, in the constructor's body, when the lists and saveAnswer that the callbacks
        // reach are already initialised.
        view = std::make_unique<ThemeEditorView>(std::move(draft), callbacks);
    }

    // Searches the whole tree under the view and gives null when the name is missing or belongs to
    // another widget type. Where several controls share a name, as the text rows do, it gives just
    // one of them.
    template <typename T>
    T* find(const QString& name) const { return view->findChild<T*>(name); }
    // A failed assertion here leaves this function, not the test that called it.
    // QAbstractButton::click() does nothing on a disabled button, so a click without effect may
    // mean just that.
    void click(const QString& name) const {
        auto* button = find<QAbstractButton>(name);
        ASSERT_TRUE(button) << name.toStdString();
        button->click();
    }

    QList<ThemeDraft> saved, previewed, contributed, opened;
    // An error by default, so a plain click on save shows the failure path without any setup.
    ThemeFeedback saveAnswer{ThemeFeedbackKind::error, "Enter a unique theme name."};
    std::function<void(ThemeFeedback)> pendingCapture;
    // Declared last and so destroyed first, while the lists its callbacks write to still exist.
    std::unique_ptr<ThemeEditorView> view;
};

TEST(ThemeEditorForm, StartsWithTheInfoLineAndShowsErrorsInRed) {
    RecordingForm form;
    EXPECT_EQ(form.find<QLabel>("status")->text(), "Edit the theme metadata, then save or preview it.");
    EXPECT_EQ(form.view->statusSymbol(), "info.circle");
    // The opening line takes its colour from the view's own palette, so the expected value is read
    // there and holds under any colour scheme.
    EXPECT_EQ(form.view->statusColor(), form.view->palette().color(QPalette::PlaceholderText));
    EXPECT_TRUE(form.find<QPushButton>("save")->isDefault());

    // The default saveAnswer is an error; its message reaches the status line unchanged and turns
    // the symbol and colour with it.
    form.click("save");
    EXPECT_EQ(form.saved.size(), 1);
    EXPECT_EQ(form.find<QLabel>("status")->text(), "Enter a unique theme name.");
    EXPECT_EQ(form.view->statusSymbol(), "exclamationmark.triangle");
    EXPECT_EQ(form.view->statusColor(), QColor(Qt::red));
    // A second error from another button must replace the first, not stay hidden behind it.
    form.saveAnswer = {ThemeFeedbackKind::error, "Add at least one image."};
    form.click("preview");
    EXPECT_EQ(form.find<QLabel>("status")->text(), "Add at least one image.");
}

TEST(ThemeEditorForm, ShowsTheRowsOfEachKind) {
    // rowLabels() is compared whole, so the order counts, and so does the last entry: a row whose
    // label is empty.
    const QStringList common{"Theme Name:", "Comments:", "Author:", "Credits:", "Thumbnail:", "Theme Type:", ""};
    const struct {
        ThemeKind kind;
        bool randomStart;
        QStringList rows;
    } cases[] = {
        {ThemeKind::local, true, {"Root Document:"}},
        {ThemeKind::website, true, {"URL:"}},
        {ThemeKind::youtube, true, {"Video ID or URL:", "Playlist ID:", "Title:", "Volume:", "Start:"}},
        {ThemeKind::youtube, false, {"Video ID or URL:", "Playlist ID:", "Title:", "Volume:", "Start:", "Fixed Offset:"}},
        {ThemeKind::image, true, {"Order:", "Image Scale:", "Images:"}},
        {ThemeKind::text, true, {"Order:", "Style:", "Text:"}},
    };
    // A new form for each case, so that no row can be left over from the kind before.
    for (const auto& c : cases) {
        ThemeDraft draft;
        draft.kind = c.kind;
        // Tells the two youtube cases apart: with a random start there is no offset to set, and
        // false adds the "Fixed Offset:" row at the end.
        draft.youTubeRandomStart = c.randomStart;
        RecordingForm form(draft);
        EXPECT_EQ(form.view->rowLabels(), common + c.rows) << ThemeEditorView::kindTitle(c.kind).toStdString();
        EXPECT_EQ(form.find<QLabel>("kindHelp")->text(), ThemeEditorView::kindHelp(c.kind));
        EXPECT_EQ(form.find<QToolButton>("kind")->text(), ThemeEditorView::kindTitle(c.kind));
    }
}

TEST(ThemeEditorForm, KeepsHiddenValuesWhileTheShapeChanges) {
    ThemeDraft draft;
    draft.kind = ThemeKind::youtube;
    draft.youTubeRandomStart = false;
    draft.youTubeInput = "abc";
    RecordingForm form(draft);
    // Valid only until the next click: ticking the box takes the field out of the form, so later
    // lines look it up by name again.
    auto* offset = form.find<QLineEdit>("youTubeFixedOffset");
    ASSERT_TRUE(offset);
    QTest::keyClicks(offset, "1m30s");
    form.find<QCheckBox>("youTubeRandomStart")->click();
    // The field is gone but its text is not: the draft holds the value, and the field built on the
    // next click is filled from it.
    EXPECT_FALSE(form.find<QLineEdit>("youTubeFixedOffset"));
    EXPECT_EQ(form.view->draft().youTubeFixedOffset, "1m30s");
    form.find<QCheckBox>("youTubeRandomStart")->click();
    EXPECT_EQ(form.find<QLineEdit>("youTubeFixedOffset")->text(), "1m30s");

    // The type menu changes the kind alone; switching back shows the same fields.
    QMenu* menu = form.find<QToolButton>("kind")->menu();
    // Actions are picked by position here: 1 is website, 2 is youtube, and 4, used in the next
    // test, is text.
    menu->actions().at(1)->trigger();
    EXPECT_EQ(form.view->draft().kind, ThemeKind::website);
    // The menu is fetched again instead of using `menu`, because choosing a kind builds the form
    // anew and a pointer from before may not survive that.
    form.find<QToolButton>("kind")->menu()->actions().at(2)->trigger();
    EXPECT_EQ(form.find<QLineEdit>("youTubeInput")->text(), "abc");
    EXPECT_EQ(form.view->draft().youTubeFixedOffset, "1m30s");
}

// Only an error goes with the type it was about: a line that tells of something done stays.
TEST(ThemeEditorForm, AnotherTypeKeepsALineThatIsNoError) {
    ThemeDraft draft;
    draft.kind = ThemeKind::local;
    RecordingForm form(draft);
    // The callback answers this with an info line, not an error, which is the case under test.
    form.click("openDocument");
    ASSERT_EQ(form.find<QLabel>("status")->text(), "Opened.");
    form.find<QToolButton>("kind")->menu()->actions().at(4)->trigger();
    EXPECT_EQ(form.view->draft().kind, ThemeKind::text);
    EXPECT_EQ(form.find<QLabel>("status")->text(), "Opened.");
}

TEST(ThemeEditorForm, RoundsValuesAndSizesItsLists) {
    // The three figures fit 50 for each image with a floor of 120: 3 images give 150, 10 give 500,
    // and an empty list keeps the floor.
    EXPECT_EQ(ThemeEditorView::imageListHeight(0), 120);
    EXPECT_EQ(ThemeEditorView::imageListHeight(3), 150);
    EXPECT_EQ(ThemeEditorView::imageListHeight(10), 500);
    EXPECT_EQ(ThemeEditorView::textListHeight(1), 160);
    EXPECT_EQ(ThemeEditorView::textListHeight(2), 240);

    ThemeDraft youTube;
    youTube.kind = ThemeKind::youtube;
    // Halves are the values that tell one way of rounding from another. The label rounds to 50,
    // while the draft keeps the number it was given until the slider moves.
    youTube.youTubeVolume = 49.5;
    RecordingForm volume(youTube);
    EXPECT_EQ(volume.find<QLabel>("youTubeVolumeText")->text(), "50");
    volume.find<QSlider>("youTubeVolume")->setValue(0);
    EXPECT_EQ(volume.find<QLabel>("youTubeVolumeText")->text(), "0");
    EXPECT_EQ(volume.view->draft().youTubeVolume, 0);
    // A QSlider holds its value within its range, so 5000 stops at the top end, which the draft
    // takes as 100.
    volume.find<QSlider>("youTubeVolume")->setValue(5000);
    EXPECT_EQ(volume.view->draft().youTubeVolume, 100);

    ThemeDraft text;
    text.kind = ThemeKind::text;
    // 62.5 must show as 63 and -2.5 as -3, so halves go away from zero. Rounding to even would
    // give 62 and -2, and adding a half and cutting down would give -2 for the offset.
    text.scalePercent = 62.5;
    text.textVerticalOffset = -2.5;
    text.texts = {"one", "two"};
    RecordingForm style(text);
    EXPECT_EQ(style.find<QLabel>("textScaleText")->text(), "63%");
    EXPECT_EQ(style.find<QLabel>("textOffsetText")->text(), "-3");
    // Two texts: the widget must have the height that textListHeight(2) gives above.
    EXPECT_EQ(style.find<QListWidget>("textList")->height(), 240);

    ThemeDraft images;
    images.kind = ThemeKind::image;
    images.imageNames = {"a.png", "b.png", "a.png"};
    RecordingForm list(images);
    EXPECT_EQ(list.find<QListWidget>("imageList")->height(), 150);
    // The percent field shows only in percent mode, and keeps its value hidden.
    EXPECT_FALSE(list.find<QLineEdit>("scalePercent"));
}

TEST(ThemeEditorForm, ListButtonsEditTheDraft) {
    ThemeDraft images;
    images.kind = ThemeKind::image;
    images.imageNames = {"a.png", "b.png", "a.png"};
    RecordingForm list(images);
    // The button found is one for a.png, and both entries of that name go, not just the row
    // clicked. The same file listed twice is thus removed in one step.
    list.find<QToolButton>("removeImage")->click();
    EXPECT_EQ(list.view->draft().imageNames, QStringList{"b.png"});

    ThemeDraft text;
    text.kind = ThemeKind::text;
    text.texts = {"only"};
    RecordingForm texts(text);
    // Removing the last text leaves one empty text in place of an empty list, so there is still a
    // box to type in.
    texts.find<QToolButton>("removeText")->click();
    EXPECT_EQ(texts.view->draft().texts, QStringList{""});
    texts.click("addText");
    EXPECT_EQ(texts.view->draft().texts, (QStringList{"", ""}));
    // One box for each entry in the draft, the empty ones included.
    EXPECT_EQ(texts.view->findChildren<QPlainTextEdit*>("textItem").size(), 2);
}

TEST(ThemeEditorForm, FontAndColourWriteTheDraft) {
    ThemeDraft text;
    text.kind = ThemeKind::text;
    text.foregroundColorHex = "#12345";  // no colour: the well shows white, the text stays
    RecordingForm form(text);
    // No font name was set in the draft, and the button calls that "System".
    EXPECT_EQ(form.find<QToolButton>("fontMenu")->text(), "System");
    EXPECT_EQ(form.find<QPushButton>("colorWell")->property("color").value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(form.view->draft().foregroundColorHex, "#12345");

    // Action 0 is the system font, stored as an empty name. Action 2 is the second family the
    // callback returned.
    form.find<QToolButton>("fontMenu")->menu()->actions().at(2)->trigger();
    EXPECT_EQ(form.view->draft().fontName, "DejaVu Serif");
    EXPECT_EQ(form.find<QToolButton>("fontMenu")->text(), "DejaVu Serif");
    form.find<QToolButton>("fontMenu")->menu()->actions().at(0)->trigger();
    EXPECT_EQ(form.view->draft().fontName, "");

    // 0.5 of 255 is 127.5, which becomes 128 or 80 in hex; 0.25 is 63.75, which becomes 64 or 40;
    // 1.0 is FF. Cutting the fractions off would give 7F and 3F instead. The letters are written
    // as capitals.
    form.view->setForegroundColor(QColor::fromRgbF(0.5f, 0.25f, 1.0f));
    EXPECT_EQ(form.view->draft().foregroundColorHex, "#8040FF");
    EXPECT_EQ(form.find<QPushButton>("colorWell")->property("color").value<QColor>(), QColor(0x80, 0x40, 0xFF));
}

TEST(ThemeEditorForm, DocumentActionsFillInTheRootDocumentFirst) {
    ThemeDraft draft;
    // Blanks alone count as no name: the action puts index.html both in the draft it hands over
    // and in the field.
    draft.rootDocument = "  ";
    RecordingForm form(draft);
    form.click("openDocument");
    ASSERT_EQ(form.opened.size(), 1);
    EXPECT_EQ(form.opened[0].rootDocument, "index.html");
    EXPECT_EQ(form.find<QLineEdit>("rootDocument")->text(), "index.html");
    form.find<QLineEdit>("rootDocument")->setText(" page.html ");
    // QLineEdit emits textEdited for typing but not for setText, so the signal is sent by hand to
    // make the change look typed.
    emit form.find<QLineEdit>("rootDocument")->textEdited(" page.html ");
    form.click("openDocument");
    // A name that is not blank goes through as it was typed, its outer spaces included; only a
    // blank one is replaced.
    EXPECT_EQ(form.opened[1].rootDocument, " page.html ");
    EXPECT_EQ(form.find<QLabel>("status")->text(), "Opened.");
}

// A form that fits shows no scroll bar; one taller than the window scrolls. The Comments box has
// room for a few lines before anything is typed.
TEST(ThemeEditorForm, ScrollsOnlyWhenTallerThanTheWindowAndGivesCommentsRoom) {
    RecordingForm local;
    local.view->resize(760, 620);
    local.view->show();
    // Sizes and scroll bars are settled while events are processed; read before that, they would
    // be those of a form not yet laid out.
    QApplication::processEvents();
    auto* scroll = local.view->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    auto* comments = local.find<QPlainTextEdit>("comments");
    EXPECT_GE(comments->height(), 3 * comments->fontMetrics().lineSpacing());
    EXPECT_EQ(local.find<QPushButton>("revealDocuments")->text(), "Open Documents Folder");

    ThemeDraft text;
    text.kind = ThemeKind::text;
    // Eight boxes make the form taller than the 620 the view is given, while the local form above
    // fits into the same size.
    text.texts = QStringList(8, "words");
    RecordingForm tall(text);
    tall.view->resize(760, 620);
    tall.view->show();
    QApplication::processEvents();
    EXPECT_TRUE(tall.view->findChild<QScrollArea*>()->verticalScrollBar()->isVisible());
}

// At the sheet's least size every kind's form is as wide as the sheet, its images' names included
// (a long one shortened, shown whole as its tool tip); a form made wider than the sheet (a larger
// font) scrolls sideways instead of being cut. The interval's note says what the field is for.
TEST(ThemeEditorForm, FitsTheSheetsWidthOrScrollsSideways) {
    const QString longName = QStringLiteral("a photograph from the long walk along the northern coast in the autumn of last year.jpeg");
    for (const ThemeKind kind : {ThemeKind::local, ThemeKind::youtube, ThemeKind::image, ThemeKind::text}) {
        SCOPED_TRACE(ThemeEditorView::kindTitle(kind).toStdString());
        ThemeDraft draft;
        draft.kind = kind;
        // Percent mode adds the percent field to the image form, so the width is checked with that
        // field showing.
        draft.scaleMode = ThemeScaleMode::percent;
        draft.imageNames = {"sea.png", longName};
        draft.texts = {"words"};
        RecordingForm form(draft);
        form.view->resize(760, 620);
        form.view->show();
        QApplication::processEvents();
        auto* scroll = form.view->findChild<QScrollArea*>();
        ASSERT_TRUE(scroll);
        QWidget* content = scroll->widget();
        EXPECT_LE(content->width(), scroll->viewport()->width());
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        // Nothing of the form lies past the right edge of what the sheet shows.
        for (QWidget* child : content->findChildren<QWidget*>()) {
            // Hidden children take no part. The parts a list or text box puts directly under
            // itself, such as its viewport, are left out too, as the box clips them to its own
            // frame.
            if (!child->isVisibleTo(content) || child->parentWidget()->inherits("QAbstractScrollArea")) continue;
            // Mapped to the viewport, not to the form, so the position is the one on screen.
            const QRect shown(child->mapTo(scroll->viewport(), QPoint(0, 0)), child->size());
            EXPECT_LE(shown.right(), scroll->viewport()->width()) << child->metaObject()->className() << " "
                                                                  << child->objectName().toStdString();
        }
        // The rest needs the image names and the interval's note, which are looked for on the
        // image form alone.
        if (kind != ThemeKind::image) continue;
        // Found by its tool tip, because the text it shows is shortened and no longer equals
        // longName.
        QLabel* name = nullptr;
        for (auto* label : content->findChildren<QLabel*>())
            if (label->toolTip() == longName) name = label;
        ASSERT_TRUE(name) << "the long name's label gives the whole name as its tool tip";
        bool cycleNote = false;
        for (auto* label : content->findChildren<QLabel*>())
            cycleNote = cycleNote || label->text() == QStringLiteral("seconds (zero for one per break)");
        EXPECT_TRUE(cycleNote);

        // Wider than the sheet: the form scrolls sideways to its right edge.
        QFont large = form.view->font();
        // pointSizeF() is -1 for a font set in pixels, so this relies on the view's font having a
        // point size.
        large.setPointSizeF(large.pointSizeF() * 2);
        form.view->setFont(large);
        // From here on the form is reached through scroll->widget(): `content` and `name` were
        // taken before this call and may not outlive a rebuild.
        form.view->setKind(kind);
        QApplication::processEvents();
        // Without a form that is truly wider than the viewport, the two checks on the scroll bar
        // would prove nothing.
        ASSERT_GT(scroll->widget()->width(), scroll->viewport()->width());
        EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
        // At its maximum the bar has to bring the right edge into view and go no further: a form
        // 1000 wide in a viewport of 740 gives 260.
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), scroll->widget()->width() - scroll->viewport()->width());
    }
}

// A change that builds the form anew (a text added, a kind chosen) leaves the form where the user
// was, and a text just added in view; a long status line has the sheet's width, not a column
// beside the buttons.
TEST(ThemeEditorForm, KeepsItsPlaceWhenRebuiltAndGivesTheStatusLineTheWidth) {
    ThemeDraft text;
    text.kind = ThemeKind::text;
    text.texts = QStringList(6, "words");
    // These names do not matter to the text form. They make the image form tall enough to scroll
    // as well, which the check after setKind needs.
    for (int i = 0; i < 10; ++i) text.imageNames.append(QString("picture %1.png").arg(i));
    RecordingForm form(text);
    form.view->resize(760, 620);
    form.view->show();
    QApplication::processEvents();
    // Kept over both rebuilds below: they replace what the scroll area shows, not the area or its
    // bar.
    QScrollBar* bar = form.view->findChild<QScrollArea*>()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Starts from the very end, so a rebuild that sent the form back to the top would show as a
    // smaller value.
    bar->setValue(bar->maximum());
    const int there = bar->value();
    form.click("addText");
    QApplication::processEvents();
    EXPECT_GE(bar->value(), there);
    const auto fields = form.view->findChildren<QPlainTextEdit*>("textItem");
    ASSERT_EQ(fields.size(), 7);
    // visibleRegion() is empty for a widget scrolled wholly out of sight, so this tells being in
    // view from merely being there.
    EXPECT_FALSE(fields.last()->visibleRegion().isEmpty()) << "the new text is in view";
    bar->setValue(bar->maximum() / 2);
    const int middle = bar->value();
    form.view->setKind(ThemeKind::image);
    QApplication::processEvents();
    EXPECT_GT(bar->value(), 0);
    // The new form may be shorter than the old, so the place is kept as far as its range allows:
    // from 400, a form whose bar ends at 300 is left at 300.
    EXPECT_EQ(bar->value(), std::min(middle, bar->maximum()));

    // Long enough to need wrapping. Squeezed beside the buttons it would fill many short lines; at
    // the sheet's width it has to fit in three.
    form.saveAnswer = {ThemeFeedbackKind::error,
                       "Unable to open a pre-filled email. The theme\u2019s ZIP, \u201cA Long Theme Name.zip\u201d, is in "
                       "the folder /home/someone/.cache/com.zarvo.lumivex/Contributions."};
    form.click("save");
    QApplication::processEvents();
    auto* status = form.find<QLabel>("status");
    EXPECT_GT(status->width(), form.view->width() / 2);
    EXPECT_LE(status->height(), 3 * status->fontMetrics().lineSpacing());
}

TEST(ThemeEditorForm, ContributingAsksFirst) {
    RecordingForm form;
    form.click("contribute");
    // The click returns while the question is still open, so it can be read and answered from
    // here. A dialog that blocked would hold up the test instead.
    QMessageBox* alert = form.view->contributeConfirmation();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), "This will attach this theme to a pre-filled email to Zarvo; you can review the email before sending it.");
    EXPECT_EQ(alert->windowTitle(), "Contribute Theme to Zarvo?");
    for (QAbstractButton* button : alert->buttons())
        if (button->text() == "Cancel") button->click();
    // Cancelling must leave no trace: nothing is handed to the callback, and the status line still
    // reads as it did at the start.
    EXPECT_TRUE(form.contributed.isEmpty());
    EXPECT_EQ(form.find<QLabel>("status")->text(), "Edit the theme metadata, then save or preview it.");
    // Lets whatever the first question left in the event queue run before a second one is opened.
    QCoreApplication::processEvents();

    form.click("contribute");
    alert = form.view->contributeConfirmation();
    ASSERT_TRUE(alert);
    for (QAbstractButton* button : alert->buttons())
        if (button->text() == "Contribute") button->click();
    EXPECT_EQ(form.contributed.size(), 1);
    EXPECT_EQ(form.find<QLabel>("status")->text(), "Contributed.");
}

TEST(ThemeEditorForm, ACapturedThumbnailMarksTheDraft) {
    RecordingForm form;
    form.click("captureThumbnail");
    // The capture stays under way, since the callback only stored its completion. The button is
    // disabled meanwhile, so a second capture can't be started from it.
    EXPECT_TRUE(form.view->capturingThumbnail());
    EXPECT_FALSE(form.find<QPushButton>("captureThumbnail")->isEnabled());
    ASSERT_TRUE(form.pendingCapture);
    // An answer that is no success ends the capture and enables the button, but neither marks the
    // draft nor raises the revision.
    form.pendingCapture({ThemeFeedbackKind::info, "Thumbnail capture cancelled."});
    EXPECT_FALSE(form.view->draft().hasThumbnailChanges);
    EXPECT_EQ(form.view->thumbnailRevision(), 0);
    EXPECT_TRUE(form.find<QPushButton>("captureThumbnail")->isEnabled());
    // A new capture stores a new completion function, which replaces the one already called.
    form.click("captureThumbnail");
    form.pendingCapture({ThemeFeedbackKind::success, "Thumbnail captured."});
    EXPECT_TRUE(form.view->draft().hasThumbnailChanges);
    EXPECT_EQ(form.view->thumbnailRevision(), 1);
    EXPECT_EQ(form.find<QLabel>("status")->text(), "Thumbnail captured.");
}

TEST(ThemeEditorForm, ImageThumbnailsFillTheirFrameOrShowAPlaceholder) {
    QTemporaryDir folder;
    const QString wide = folder.filePath("wide.png");
    // The pixels are never set; only the size of the picture matters to sourceRect().
    QImage(160, 90, QImage::Format_RGB32).save(wide);
    const QString tall = folder.filePath("tall.png");
    QImage(90, 160, QImage::Format_RGB32).save(tall);
    const QString text = folder.filePath("text.png");
    // The name says PNG but the contents can't be decoded, so the file exists and still gives no
    // picture.
    writeFile(text, "not a picture");
    // The frame is 48 by 36, or 4 to 3. From 160 by 90 the full height is kept: 90 * 4 / 3 is 120
    // wide, and (160 - 120) / 2 leaves 20 on either side.
    EXPECT_EQ(ThemeImageThumbnail(wide).sourceRect(), QRect(20, 0, 120, 90));
    // Here the full width is kept: 90 * 3 / 4 is 67.5, cut to 67, and half of the 93 left over
    // puts the top at 46.
    EXPECT_EQ(ThemeImageThumbnail(tall).sourceRect(), QRect(0, 46, 90, 67));
    EXPECT_TRUE(ThemeImageThumbnail(text).showsPlaceholder());
    EXPECT_TRUE(ThemeImageThumbnail(std::nullopt).showsPlaceholder());
    EXPECT_EQ(ThemeImageThumbnail(std::nullopt).size(), QSize(48, 36));
}

// The editor as a keyboard user meets it: the real sheet over its window, keys alone.
class KeyboardTest : public EditorFixture {
protected:
    // Stores the theme, opens it in the editor and waits for the sheet to become active. The
    // result is null when no sheet opened or it did not become active, so callers assert on it
    // before pressing keys.
    ThemeEditorView* openTheme(const QString& name, const ThemeInfo& stored) {
        writeInfo(name, stored);
        window.resize(900, 700);
        window.show();
        editor->presentEditorForThemeNamed(name, "Icon", &window);
        if (!editor->sheetWindow()) return nullptr;
        editor->sheetWindow()->show();
        // QApplication has no focus widget while none of its windows is active, so a key sent
        // sooner would have nowhere to go.
        if (!QTest::qWaitForWindowActive(editor->sheetWindow())) return nullptr;
        return editor->editorView();
    }
    static QString focused() {
        QWidget* widget = QApplication::focusWidget();
        return widget ? widget->objectName() : QString("(none)");
    }
    // Sends the key to whatever has the focus now, not to a control the test names, so a wrong tab
    // order can't go unnoticed. A failed assertion leaves only this function.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* widget = QApplication::focusWidget();
        ASSERT_TRUE(widget);
        QTest::keyClick(widget, static_cast<Qt::Key>(key), modifiers);
        QApplication::processEvents();
    }
    // Tab (or Shift+Tab) until the keyboard is on `name`: the names passed on the way.
    static QStringList tabTo(const QString& name, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QStringList passed;
        // Ends after 60 steps if the name is never met, and takes none if the focus is there
        // already. With a name that several controls share it stops at the first one reached. The
        // name itself is the last entry of the list when found.
        for (int i = 0; i < 60 && focused() != name; ++i) {
            press(Qt::Key_Tab, modifiers);
            passed.append(focused());
        }
        return passed;
    }
    // Answers the next pop-up menu with these keys once it is open.
    static void whenMenuOpens(QList<Qt::Key> keys) {
        // Has to be called before the key that opens the menu, as that key press may not return
        // until the menu has closed. The timer goes on firing in the meantime and finds the
        // pop-up.
        auto* poll = new QTimer(qApp);
        poll->setInterval(10);
        // `keys` is captured by copy because this function has returned long before the timer
        // fires.
        QObject::connect(poll, &QTimer::timeout, poll, [poll, keys] {
            QWidget* menu = QApplication::activePopupWidget();
            if (!menu) return;
            // Stopped before any key is sent, so that events handled during the keys can't start
            // the sequence again. The timer is deleted later because its own signal is still being
            // delivered.
            poll->stop();
            poll->deleteLater();
            for (const Qt::Key key : keys) QTest::keyClick(menu, key);
        });
        poll->start();
    }
    static ThemeInfo textTheme() {
        ThemeInfo info;
        info.version = 1;
        info.kind = "text";
        info.scale = {ThemeScaleMode::percent, 60};
        info.texts = {"first", "second"};
        return info;
    }
    QWidget window;
};

// Tab reaches every control of a text theme with two items, the boxes of several lines too, and
// Save at the end; Shift+Tab goes back the same way. What was typed on the way is saved.
TEST_F(KeyboardTest, TabGoesFromTheNameThroughEveryControlToSave) {
    ThemeEditorView* view = openTheme("Notes", textTheme());
    ASSERT_TRUE(view);
    EXPECT_EQ(focused(), "themeName") << "the editor opens with the keyboard on the name";
    // Moves to the end and drops any selection, so the typing is added to the name instead of
    // replacing it: "Notes" becomes "Notes Kept".
    press(Qt::Key_End);
    QTest::keyClicks(QApplication::focusWidget(), " Kept");

    // Starts after themeName, where the keyboard is already. textItem and removeText come twice,
    // once for each of the two texts.
    const QStringList forward{"comments", "authorName", "authorEmail", "authorURL", "creditsName", "creditsURL",
                              "captureThumbnail", "kind", "order", "cycleInterval", "fontMenu", "colorWell", "textScale",
                              "textOffset", "addText", "textItem", "removeText", "textItem", "removeText", "contribute",
                              "preview", "cancel", "save"};
    QStringList passed;
    for (const QString& next : forward) {
        press(Qt::Key_Tab);
        passed.append(focused());
        // Typed into the boxes of several lines on the way: a Tab there never becomes text.
        if (focused() == "comments") {
            QTest::keyClicks(QApplication::focusWidget(), "Calm");
            // Ctrl+Tab must neither move the focus here nor put a tab into the text. The
            // comparison of the comments with "Calm" further down proves the second part.
            press(Qt::Key_Tab, Qt::ControlModifier);
            EXPECT_EQ(focused(), "comments");
        }
        // The count picks the second text box. Ctrl+End goes to the end of its whole text, so
        // "second" becomes "second too" and the first text stays as it was.
        if (focused() == "textItem" && passed.count("textItem") == 2) {
            press(Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(QApplication::focusWidget(), " too");
        }
        // Stops at the first wrong turn, so the failed comparison below ends with the control that
        // was out of order.
        if (focused() != next) break;
    }
    EXPECT_EQ(passed, forward);
    QStringList backward = tabTo("themeName", Qt::ShiftModifier);
    QStringList expectedBack = forward;
    std::reverse(expectedBack.begin(), expectedBack.end());
    // Going back starts on save, so save itself is not passed. It ends on themeName, which the
    // forward list leaves out: cancel comes first, then comments and themeName last.
    expectedBack.removeFirst();
    expectedBack.append("themeName");
    EXPECT_EQ(backward, expectedBack);
    EXPECT_EQ(view->draft().comments, "Calm");

    tabTo("save");
    press(Qt::Key_Space);
    EXPECT_EQ(editor->sheetWindow(), nullptr) << "Save by the space bar";
    // Read from the stored theme under its new name, so this covers the whole way from the keys to
    // the disk.
    const ThemeInfo saved = info("Notes Kept");
    EXPECT_EQ(saved.comments, "Calm");
    EXPECT_EQ(saved.texts, (QStringList{"first", "second too"}));
}

// The theme type is chosen from its menu by keys; text rows move with Alt+Up and Alt+Down, the
// keyboard staying in the moved text; selected image rows move too, the selection following.
TEST_F(KeyboardTest, KeysChooseTheTypeAndMoveRows) {
    ThemeInfo stored = textTheme();
    stored.texts = {"one", "two", "three"};
    stored.imageNames = {"a.png", "b.png", "c.png", "d.png"};
    ThemeEditorView* view = openTheme("Rows", stored);
    ASSERT_TRUE(view);

    tabTo("textItem");
    // Puts the cursor at the end of "one". It has to keep that place through the moves below, or
    // the "!" would land elsewhere in the word.
    press(Qt::Key_End);
    // Finds a box by its textIndex property, since the order in the widget tree need not be the
    // order of the rows once they have moved.
    const auto textAt = [&](int index) {
        for (auto* field : view->findChildren<QPlainTextEdit*>("textItem"))
            if (field->property("textIndex").toInt() == index) return field;
        // The cast gives both returns the same pointer type, which a lambda with a deduced result
        // needs; a bare nullptr would not compile.
        return static_cast<QPlainTextEdit*>(nullptr);
    };
    press(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(view->draft().texts, (QStringList{"two", "one", "three"}));
    EXPECT_EQ(QApplication::focusWidget(), textAt(1));
    // The first press takes "one" from the middle to the end; the second has nowhere to go and
    // must change nothing.
    press(Qt::Key_Down, Qt::AltModifier);
    press(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(view->draft().texts, (QStringList{"two", "three", "one"})) << "the last stays last";
    QTest::keyClicks(QApplication::focusWidget(), "!");
    EXPECT_EQ(view->draft().texts.last(), "one!") << "typing goes on where it was";
    press(Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(view->draft().texts, (QStringList{"two", "one!", "three"}));
    EXPECT_EQ(QApplication::focusWidget(), textAt(1));

    // Images, from the type menu: Down four times, then Return.
    tabTo("kind", Qt::ShiftModifier);
    // The first Down lands on the first entry, so four reach the fourth, which is image. Queued
    // before the Space that opens the menu.
    whenMenuOpens({Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
    press(Qt::Key_Space);
    ASSERT_TRUE(runEventLoopUntil([&] { return view->draft().kind == ThemeKind::image; }, 10000));
    EXPECT_TRUE(view->rowLabels().contains("Images:"));
    // The window has the keyboard again once the menu has gone (the offscreen platform, unlike a
    // window manager, may leave no window active after a pop-up).
    editor->sheetWindow()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor->sheetWindow()));
    EXPECT_EQ(focused(), "kind") << "the keyboard stays on the menu that was used";

    tabTo("imageList");
    // Makes a.png the current row, whatever the list had selected when the focus arrived.
    press(Qt::Key_Home);
    press(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(view->draft().imageNames, (QStringList{"b.png", "a.png", "c.png", "d.png"}));
    auto* list = view->findChild<QListWidget*>("imageList");
    ASSERT_TRUE(list);
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(list->currentRow(), 1);
    // Adds the row below to the selection, so that a.png and c.png, rows 1 and 2, move as a block
    // past d.png.
    press(Qt::Key_Down, Qt::ShiftModifier);
    press(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(view->draft().imageNames, (QStringList{"b.png", "d.png", "a.png", "c.png"}));
    // Looked up again, as moving rows may have built a new list; the old pointer is not used after
    // the move.
    list = view->findChild<QListWidget*>("imageList");
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 2);
    EXPECT_TRUE(list->item(2)->isSelected() && list->item(3)->isSelected());
    press(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(view->draft().imageNames, (QStringList{"b.png", "d.png", "a.png", "c.png"})) << "nothing below the last";
    // Two steps up for the block: b, d, a, c becomes b, a, c, d and then a, c, b, d.
    press(Qt::Key_Up, Qt::AltModifier);
    press(Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(view->draft().imageNames, (QStringList{"a.png", "c.png", "b.png", "d.png"}));
    EXPECT_EQ(QApplication::focusWidget(), view->findChild<QListWidget*>("imageList"));

    tabTo("save");
    press(Qt::Key_Space);
    EXPECT_EQ(editor->sheetWindow(), nullptr);
    EXPECT_EQ(info("Rows").imageNames, (QStringList{"a.png", "c.png", "b.png", "d.png"}));
}

// What the status line says of a failed check is about the type that was checked: once another
// type is chosen it goes back to the opening line, and the next Save checks the new type's fields.
// Choosing the type it already has leaves the message.
TEST_F(KeyboardTest, TheStatusLineFollowsTheThemeType) {
    ThemeInfo stored;
    stored.version = 1;
    stored.kind = "image";
    // An image theme stored without any image, so the first Save fails its check and leaves the
    // sheet open.
    ThemeEditorView* view = openTheme("Pictures", stored);
    ASSERT_TRUE(view);
    // Kept through every change of type below: the status line is not among the parts a new kind
    // replaces.
    auto* status = view->findChild<QLabel*>("status");
    // Picks the entry by its title instead of its position. The assertion at the end also catches
    // a title that is not in the menu, where nothing would have been triggered.
    const auto choose = [&](ThemeKind kind) {
        QMenu* menu = view->findChild<QToolButton*>("kind")->menu();
        for (QAction* item : menu->actions())
            if (item->text() == ThemeEditorView::kindTitle(kind)) item->trigger();
        ASSERT_EQ(view->draft().kind, kind);
    };
    const auto save = [&] { view->findChild<QPushButton*>("save")->click(); };
    const QString opening = "Edit the theme metadata, then save or preview it.";

    save();
    EXPECT_EQ(status->text(), "Add at least one image.");
    const struct {
        ThemeKind kind;
        const char* checked;
    } steps[] = {
        {ThemeKind::website, "Enter a valid website URL."},
        {ThemeKind::youtube, "Enter a valid YouTube video ID or link, or a playlist ID."},
        {ThemeKind::local, "Enter the root document name for the local theme."},
        {ThemeKind::text, "Add at least one text item."},
        {ThemeKind::image, "Add at least one image."},
    };
    // Each step begins with the error of the step before on show, so finding the opening line
    // proves that choosing the type cleared it.
    for (const auto& step : steps) {
        SCOPED_TRACE(ThemeEditorView::kindTitle(step.kind).toStdString());
        choose(step.kind);
        EXPECT_EQ(status->text(), opening);
        EXPECT_EQ(view->statusSymbol(), "info.circle");
        // The root document is not empty by itself, so it is cleared by keys, which edit the draft
        // as a user would; otherwise the check for a missing name would not fail.
        if (step.kind == ThemeKind::local) {
            auto* root = view->findChild<QLineEdit*>("rootDocument");
            QTest::keyClick(root, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(root, Qt::Key_Backspace);
        }
        save();
        EXPECT_EQ(status->text(), step.checked);
        EXPECT_EQ(view->statusSymbol(), "exclamationmark.triangle");
    }
    // The type is image already, so nothing was chosen anew and the message from the last Save has
    // to stay.
    choose(ThemeKind::image);
    EXPECT_EQ(status->text(), "Add at least one image.");
    EXPECT_NE(editor->sheetWindow(), nullptr);
}

// Every stop shows that it has the keyboard, in each style Qt draws with here: it looks different
// with the keyboard than once Tab has moved on. The trash buttons of a text or an image theme too,
// where Space deletes an item.
TEST_F(KeyboardTest, EveryStopShowsItHasTheKeyboardInEachStyle) {
    // The style belongs to the whole application, so its name is kept to put it back for the tests
    // that follow.
    const QString before = QApplication::style()->name();
    for (const char* style : {"Fusion", "Windows"}) {
        // QApplication takes ownership of the style it is given, so nothing here deletes it.
        QApplication::setStyle(QStyleFactory::create(QLatin1String(style)));
        for (const char* kind : {"text", "image"}) {
            SCOPED_TRACE(std::string(style) + ", " + kind);
            // Holds both texts and images, so the same data gives either kind at least one trash
            // button to stop on.
            ThemeInfo stored = textTheme();
            stored.kind = QLatin1String(kind);
            stored.imageNames = {"a.png", "b.png"};
            ThemeEditorView* view = openTheme(QStringLiteral("Focus %1 %2").arg(QLatin1String(style), QLatin1String(kind)), stored);
            ASSERT_TRUE(view);
            QStringList passed;
            QStringList blind;
            // The editor opens with the keyboard on the name, once its window is active.
            ASSERT_TRUE(runEventLoopUntil([] { return QApplication::focusWidget() != nullptr; }, 10000));
            // Marks where the round began; coming back to it ends the loop.
            QWidget* first = QApplication::focusWidget();
            QWidget* stop = first;
            // Taken while the stop has the keyboard. The second picture is taken once Tab has
            // moved on, and two equal pictures mean the focus can't be seen.
            QImage focusedLook = stop->grab().toImage();
            for (int i = 0; i < 80; ++i) {
                press(Qt::Key_Tab);
                QWidget* now = QApplication::focusWidget();
                ASSERT_TRUE(now) << "the keyboard left the editor after " << passed.join(", ").toStdString();
                // The focus did not move, so there is no unfocused look to compare yet.
                if (now == stop) continue;
                passed << stop->objectName();
                if (stop->grab().toImage() == focusedLook) blind << stop->objectName();
                // Checked after the comparison, so the last stop of the round is judged as well.
                // The bound of 80 ends the loop should the focus never return to the start.
                if (now == first) break;
                stop = now;
                focusedLook = stop->grab().toImage();
            }
            const QString trash = QLatin1String(kind) == QLatin1String("text") ? "removeText" : "removeImage";
            EXPECT_TRUE(passed.contains(trash)) << passed.join(", ").toStdString();
            EXPECT_TRUE(blind.isEmpty()) << "stops that show no focus: " << blind.join(", ").toStdString();
            // Nothing was edited, so Cancel closes the sheet without a question and the next round
            // opens a new one.
            tabTo("cancel");
            press(Qt::Key_Space);
            ASSERT_EQ(editor->sheetWindow(), nullptr);
        }
    }
    QApplication::setStyle(QStyleFactory::create(before));
}

// Escape and the window manager's close cancel the editor as Cancel does; with a change typed, they
// ask first, and only "Discard Changes" drops it.
TEST_F(KeyboardTest, EscapeAndCloseCancelAskingFirstWhenAChangeWouldBeLost) {
    for (const bool byEscape : {true, false}) {
        SCOPED_TRACE(byEscape ? "Escape" : "close");
        // The two ways out share all the checks below, so each must behave the same with and
        // without a change.
        const auto leave = [&] {
            if (byEscape) press(Qt::Key_Escape);
            else editor->sheetWindow()->close();
            QApplication::processEvents();
        };
        // The window can be active a little before a control has the focus, and keys need the
        // control.
        const auto focusArrived = [] { return runEventLoopUntil([] { return QApplication::focusWidget() != nullptr; }, 10000); };
        ThemeEditorView* view = openTheme("Notes", textTheme());
        ASSERT_TRUE(view);
        ASSERT_TRUE(focusArrived());
        EXPECT_TRUE(editor->sheetWindow()->windowFlags() & Qt::WindowCloseButtonHint);
        leave();
        EXPECT_EQ(editor->sheetWindow(), nullptr) << "nothing changed: no question";

        view = openTheme("Notes", textTheme());
        ASSERT_TRUE(view);
        ASSERT_TRUE(focusArrived());
        press(Qt::Key_End);
        QTest::keyClicks(QApplication::focusWidget(), " Kept");
        leave();
        ASSERT_NE(editor->sheetWindow(), nullptr);
        // Leaving has not closed the sheet but opened this question, and control came back to the
        // test with both still there.
        QMessageBox* question = view->discardQuestion();
        ASSERT_TRUE(question);
        EXPECT_EQ(question->text(), "Discard the changes to this theme?");
        ASSERT_TRUE(QTest::qWaitForWindowActive(question));
        // Escape answers the question, not the sheet behind it: the sheet stays open and the typed
        // name remains in the draft.
        QTest::keyClick(question, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_NE(editor->sheetWindow(), nullptr) << "Escape on the question keeps the work";
        EXPECT_EQ(view->draft().themeName, "Notes Kept");

        // Waits until the view has let go of the first question, so that the one fetched after the
        // next attempt is sure to be new.
        ASSERT_TRUE(runEventLoopUntil([&] { return !view->discardQuestion(); }, 5000));
        editor->sheetWindow()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor->sheetWindow()));
        ASSERT_TRUE(focusArrived());
        leave();
        question = view->discardQuestion();
        ASSERT_TRUE(question);
        auto* discard = question->findChild<QPushButton*>("discardChanges");
        ASSERT_TRUE(discard);
        discard->click();
        QApplication::processEvents();
        EXPECT_EQ(editor->sheetWindow(), nullptr);
        EXPECT_TRUE(QFile::exists(editor->packageURL("Notes") + "/Info.json")) << "nothing was saved under a new name";
    }
}

// The destination counts positions in the list as it was before the move. Moving 0 to 2 puts "a"
// before "c": with "a" taken out that is position 1, which gives b, a, c, d. Moving 0 and 1 to 4
// puts them at the end, at 2 and 3. Moved entries keep their order among themselves, and an entry
// moved to its own place, or no entry at all, changes nothing.
TEST(ThemeEditorForm, MovedEntriesGoBeforeTheDestination) {
    const struct {
        QList<int> offsets;
        int destination;
        QStringList result;
        QList<int> positions;
    } cases[] = {
        {{0}, 2, {"b", "a", "c", "d"}, {1}},
        {{3}, 0, {"d", "a", "b", "c"}, {0}},
        {{1, 3}, 0, {"b", "d", "a", "c"}, {0, 1}},
        {{0, 1}, 4, {"c", "d", "a", "b"}, {2, 3}},
        {{2}, 2, {"a", "b", "c", "d"}, {2}},
        {{}, 1, {"a", "b", "c", "d"}, {}},
    };
    for (const auto& c : cases) {
        // A new list for each case, as moveEntries changes it in place and returns where the moved
        // entries now are.
        QStringList list{"a", "b", "c", "d"};
        EXPECT_EQ(ThemeEditorView::moveEntries(list, c.offsets, c.destination), c.positions);
        EXPECT_EQ(list, c.result);
    }
}

}  // namespace
}  // namespace lumivex::testkit
