/*
 * Tests the page's widgets one at a time over a real model and the fake library. The tests click
 * the widgets or send them events, then read the break's display, the recorded calls and the
 * widgets' own texts and states. They do not show the widgets themselves, so visibility is asked
 * with isVisibleTo(), which tells whether a child would appear if its parent did. Where the
 * library's state matters, a test sets the fake's fields and calls announce() before it looks
 * again.
 */
#include "ThemesPageFixture.h"

#include "platform/Files.h"
#include "themes/page/ThemeAssignmentRow.h"
#include "themes/page/ThemeBackgroundControls.h"
#include "themes/page/ThemeDisplaysView.h"
#include "themes/page/ThemeInfoView.h"
#include "themes/page/ThemeRow.h"
#include "themes/page/ThemeThumbnail.h"
#include "themes/page/ThemesView.h"

#include <QComboBox>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace lumivex::testkit {
namespace {

// A picture of that size on disk.
QString writePicture(const QTemporaryDir& dir, const QString& name, QSize size) {
    const QString path = dir.path() + "/" + name;
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    // The format is given outright, so the content is PNG whatever the name ends in; the test with
    // picture.jpg relies on that. EXPECT is used because ASSERT cannot stand in a function that
    // returns a value.
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

// The menu's items: the title, with " (off)" when disabled.
QStringList menuItems(ThemeRow& row) {
    // The row fills a menu that belongs to the caller, so nothing has to be opened on screen to
    // read it.
    QMenu menu;
    row.fillMenu(&menu);
    QStringList items;
    for (QAction* action : menu.actions())
        items.append(action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
    return items;
}

TEST(ThemeRowWidget, StatesOfTheRow) {
    struct Case {
        const char* label;
        LibraryTheme theme;
        bool downloading, testing;
        bool selectable;
        QString primary;  // empty: the progress indicator
        QStringList menu;
    };
    auto custom = [](bool editable, bool hidden = false) {
        auto theme = libraryTheme("Mine", true, false, hidden);
        theme.info.editable = editable;
        return theme;
    };
    // The mark, the thumbnail and the title work only for installed themes. A catalog theme is
    // uninstalled, a custom one deleted. Edit is offered for an editable custom theme, and for an
    // installed catalog theme in testing mode. Icon, the fallback, cannot be uninstalled even in
    // testing mode, but testing does let it be hidden.
    const QList<Case> cases = {
        {"catalog, not installed", libraryTheme("Lake", false, true), false, false, false, "Get",
         {"Get Info", "Duplicate Theme… (off)", "Hide Theme", "Uninstall Theme… (off)"}},
        {"downloading", libraryTheme("Lake", false, true), true, false, false, "",
         {"Get Info", "Duplicate Theme… (off)", "Hide Theme", "Uninstall Theme… (off)"}},
        {"installed catalog", libraryTheme("Lake", true, true), false, false, true, "Preview",
         {"Get Info", "Duplicate Theme…", "Hide Theme", "Uninstall Theme…"}},
        {"installed catalog, testing", libraryTheme("Lake", true, true), false, true, true, "Preview",
         {"Get Info", "Edit Theme…", "Duplicate Theme…", "Hide Theme", "Uninstall Theme…"}},
        {"custom, editable", custom(true), false, false, true, "Preview",
         {"Get Info", "Edit Theme…", "Duplicate Theme…", "Hide Theme", "Delete Theme…"}},
        {"custom, not editable, hidden", custom(false, true), false, false, true, "Preview",
         {"Get Info", "Duplicate Theme…", "Unhide Theme", "Delete Theme…"}},
        {"the fallback theme", libraryTheme("Icon", true, true), false, false, true, "Preview",
         {"Get Info", "Duplicate Theme…", "Hide Theme (off)", "Uninstall Theme… (off)"}},
        {"the fallback theme, testing", libraryTheme("Icon", true, true), false, true, true, "Preview",
         {"Get Info", "Edit Theme…", "Duplicate Theme…", "Hide Theme", "Uninstall Theme… (off)"}},
    };
    for (const auto& c : cases) {
        ThemesPageFixture f;
        f.library->testing = c.testing;
        // Downloads are known by id and not by name: here "lake", not "Lake".
        if (c.downloading) f.library->downloading.insert(c.theme.id);
        auto& m = f.make();
        // The row gets no actions and no editor, so it must build itself and its menu without
        // them.
        ThemeRow row(c.theme, &m, {}, nullptr);
        // The casts give the list one element type, which the loop over it needs.
        for (QWidget* control : {static_cast<QWidget*>(row.markButton()), static_cast<QWidget*>(row.thumbnailButton()),
                                 static_cast<QWidget*>(row.titleButton())})
            EXPECT_EQ(control->isEnabled(), c.selectable) << c.label;
        // The button and the progress indicator take turns: exactly one of them is visible in each
        // case.
        EXPECT_EQ(row.primaryButton()->isVisibleTo(&row), !c.primary.isEmpty()) << c.label;
        EXPECT_EQ(row.progressIndicator()->isVisibleTo(&row), c.primary.isEmpty()) << c.label;
        if (!c.primary.isEmpty()) {
            EXPECT_EQ(row.primaryButton()->text(), c.primary) << c.label;
        }
        EXPECT_TRUE(row.optionsButton()->isVisibleTo(&row)) << c.label;
        EXPECT_EQ(menuItems(row), c.menu) << c.label;
    }
}

TEST(ThemeRowWidget, ClicksSelectInstalledThemesOnly) {
    ThemesPageFixture f;
    auto& m = f.make();
    // In order use a click adds or removes one name and leaves Ocean alone; in single use it would
    // replace it.
    f.setDisplay(Break::Display::Usage::order, {"Ocean"});
    ThemeRow installed(libraryTheme("Forest"), &m, {}, nullptr);
    ThemeRow placeholder(libraryTheme("Lake", false, true), &m, {}, nullptr);
    // No layout sizes a row that stands alone. It needs 600 in width for the click at x = 500, y =
    // 2 to fall inside it.
    installed.resize(600, 90);
    EXPECT_FALSE(installed.isAssigned());
    EXPECT_EQ(installed.markButton()->property("symbolName").toString(), "circle");

    // From here the list goes from Ocean to Forest and Ocean, back to Ocean with the title, and
    // again to both with the click on the empty part.
    installed.thumbnailButton()->click();
    EXPECT_TRUE(installed.isAssigned());
    EXPECT_EQ(installed.markButton()->property("symbolName").toString(), "checkmark.circle.fill");
    installed.titleButton()->click();
    EXPECT_FALSE(installed.isAssigned());
    // An empty part of the row selects as well.
    QTest::mouseClick(&installed, Qt::LeftButton, {}, QPoint(installed.width() - 100, 2));
    EXPECT_TRUE(installed.isAssigned());
    EXPECT_EQ(f.display()->themeNames(), (QStringList{"Forest", "Ocean"}));

    // Read after the clicks above, so a difference could come only from the row that is not
    // installed.
    const int changes = f.changes;
    QTest::mouseClick(&placeholder, Qt::LeftButton, {}, QPoint(2, 2));
    // The mark is disabled for a theme that is not installed, and click() does nothing on a
    // disabled button.
    placeholder.markButton()->click();
    EXPECT_EQ(f.changes, changes);
    EXPECT_FALSE(placeholder.isAssigned());
}

TEST(ThemeRowWidget, ActionsReachTheLibraryAndTheEditor) {
    ThemesPageFixture f;
    auto& m = f.make();
    RecordingThemeEditor editor;
    editor.duplicateName = "Forest Copy";
    QStringList actions;
    // The callbacks are filled by position: info, edit with a theme name, remove. They refer to
    // the local list, which is declared first and so outlives the rows.
    ThemeRow::Actions handed{[&] { actions.append("info"); }, [&](const QString& n) { actions.append("edit " + n); },
                             [&] { actions.append("remove"); }};
    ThemeRow placeholder(libraryTheme("Lake", false, true), &m, handed, &editor);
    // For a theme not installed this button is Get, so the click becomes an install.
    placeholder.primaryButton()->click();
    EXPECT_EQ(f.library->calls, QStringList{"install Lake"});

    auto mine = libraryTheme("Forest");
    mine.info.editable = true;
    ThemeRow row(mine, &m, handed, &editor);
    row.moreButton()->click();
    QMenu menu;
    row.fillMenu(&menu);
    // Triggers each item from top to bottom, so the recorded order is the menu's order.
    for (QAction* action : menu.actions()) action->trigger();
    // The first "info" comes from the more button, the second from the menu. Duplicate asks the
    // editor for a copy and hands the returned name, "Forest Copy", to the edit action. Hide is
    // missing here because it goes to the library.
    EXPECT_EQ(actions, (QStringList{"info", "info", "edit Forest", "edit Forest Copy", "remove"}));
    EXPECT_EQ(editor.calls, QStringList{"duplicate Forest"});
    EXPECT_EQ(f.library->calls.last(), "toggleHidden Forest");

    // The options menu is a little faint until the pointer is over the row, never as faint as a
    // control that is off.
    EXPECT_DOUBLE_EQ(row.optionsOpacity(), 0.85);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // sendEvent() delivers at once, so the hover state can be checked on the next line without a
    // real pointer.
    QCoreApplication::sendEvent(&row, &enter);
    EXPECT_TRUE(row.property("hovering").toBool());
    EXPECT_DOUBLE_EQ(row.optionsOpacity(), 1.0);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&row, &leave);
    EXPECT_DOUBLE_EQ(row.optionsOpacity(), 0.85);
}

// A package whose metadata cannot be read is listed with the reason, and can be neither chosen
// nor previewed; it can still be deleted.
TEST(ThemeRowWidget, AnUnreadableThemeSaysSoAndCannotBeChosen) {
    ThemesPageFixture f;
    auto& m = f.make();
    // Built as an installed custom theme, so it is the unreadable text alone that turns the
    // controls off.
    auto broken = libraryTheme("Broken");
    broken.unreadable = "The data couldn\u2019t be read because it isn\u2019t in the correct format.";
    ThemeRow row(broken, &m, {}, nullptr);
    EXPECT_EQ(row.descriptionLabel()->text(), "This theme cannot be read: " + *broken.unreadable);
    for (QWidget* control : {static_cast<QWidget*>(row.markButton()), static_cast<QWidget*>(row.thumbnailButton()),
                             static_cast<QWidget*>(row.titleButton()), static_cast<QWidget*>(row.primaryButton())})
        EXPECT_FALSE(control->isEnabled());
    // Makes the point (200, 40) the middle of the row, a place where a readable theme would be
    // selected.
    row.resize(400, 80);
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(200, 40));
    EXPECT_FALSE(m.isAssignedToSelectedDisplay("Broken"));
    EXPECT_EQ(menuItems(row), (QStringList{"Get Info", "Duplicate Theme… (off)", "Hide Theme", "Delete Theme…"}));
}

TEST(ThemeRowWidget, ThemeTextsAreNeverRichText) {
    ThemesPageFixture f;
    auto& m = f.make();
    // A QLabel left at its automatic format takes text with such tags for markup and would not
    // show it as written.
    auto theme = libraryTheme("<img src=/etc/passwd>");
    theme.info.comments = "<b>bold</b>";
    ThemeRow row(theme, &m, {}, nullptr);
    EXPECT_EQ(row.nameLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(row.descriptionLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(row.nameLabel()->text(), "<img src=/etc/passwd>");
    ThemeInfoView sheet(theme);
    // The sheet's fixed labels may keep the automatic format, so the loop rules out only forced
    // rich text. The two labels that show the theme's own texts must be plain, and are checked by
    // themselves.
    for (QLabel* label : sheet.findChildren<QLabel*>())
        if (!label->text().isEmpty()) {
            EXPECT_NE(label->textFormat(), Qt::RichText) << label->text().toStdString();
        }
    EXPECT_EQ(sheet.titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(sheet.descriptionLabel()->textFormat(), Qt::PlainText);
}

TEST(ThemeAssignmentRowWidget, MarksAndHelp) {
    ThemesPageFixture f;
    auto& m = f.make();
    ThemeAssignmentRow none("None", "[NONE]", &m);
    ThemeAssignmentRow blank("Blank", "[BLANK]", &m);
    EXPECT_EQ(none.toolTip(), QString::fromUtf8("Don’t dim the screen."));
    EXPECT_EQ(blank.toolTip(), "Dim with no theme content.");

    // The fixture writes to the display directly and not through toggle(); the marks have to
    // follow all the same.
    f.setDisplay(Break::Display::Usage::single, {"[NONE]"});
    EXPECT_EQ(none.property("symbolName").toString(), "checkmark.circle.fill");
    EXPECT_EQ(blank.property("symbolName").toString(), "circle");
    // An empty list counts the theme name alone.
    f.display()->setThemeNames({});
    f.display()->setThemeName("[BLANK]");
    EXPECT_TRUE(blank.property("assigned").toBool());
    EXPECT_FALSE(none.property("assigned").toBool());

    // Starts from an empty list with [BLANK] as the single name, so the click must fill the list
    // as well as move the mark.
    none.click();
    EXPECT_EQ(f.display()->themeNames(), QStringList{"[NONE]"});
    EXPECT_TRUE(none.property("assigned").toBool());
    EXPECT_EQ(none.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

TEST(ThemeThumbnailWidget, PlaceholderUnlessAPictureCanBeRead) {
    QTemporaryDir dir;
    const QString text = dir.path() + "/Thumbnail.png";
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is named like a picture but does not hold one, so the name alone must not be
    // enough.
    file.write("not a picture");
    // Closing writes out what is still buffered, so the thumbnail reads the whole text.
    file.close();
    // The format comes from the content, not from the file's name.
    const QString jpegNamed = writePicture(dir, "picture.jpg", {160, 90});
    // A picture with a huge tail is past the reader's cap and never read.
    const QString huge = writePicture(dir, "huge.png", {160, 90});
    // Grows the file to one byte over the limit. The picture at its front is unchanged, so it is
    // the size that has to turn it away.
    ASSERT_TRUE(QFile::resize(huge, Files::maximumSize + 1));
    // An empty path gives a theme without a picture, which is another case than having no theme at
    // all; both are in the table.
    auto with = [](std::optional<QString> path) {
        auto theme = libraryTheme("Forest");
        theme.thumbnailPath = std::move(path);
        return std::optional<LibraryTheme>(theme);
    };
    const QList<std::pair<const char*, std::optional<LibraryTheme>>> placeholders = {
        {"no theme", std::nullopt},
        {"no picture", with(std::nullopt)},
        {"missing file", with(dir.path() + "/missing.png")},
        {"not an image", with(text)},
        {"past the size cap", with(huge)},
    };
    for (const auto& [label, theme] : placeholders)
        EXPECT_TRUE(ThemeThumbnail(theme, ThemeThumbnail::ContentMode::fit).showsPlaceholder()) << label;
    EXPECT_FALSE(ThemeThumbnail(with(jpegNamed), ThemeThumbnail::ContentMode::fit).showsPlaceholder());
}

TEST(ThemeThumbnailWidget, FitAndFillGeometry) {
    QTemporaryDir dir;
    // The case's label becomes the theme's name and the file's name too, so a label must not
    // contain a slash.
    auto picture = [&](const QString& name, QSize size) {
        auto theme = libraryTheme(name);
        theme.thumbnailPath = writePicture(dir, name + ".png", size);
        return std::optional<LibraryTheme>(theme);
    };
    struct Case {
        const char* label;
        QSize picture, frame;
        ThemeThumbnail::ContentMode mode;
        QRectF drawn;
    };
    // Fit scales by the smaller of the two ratios, fill by the larger, and the result is centred.
    // The square has 128 / 100 = 1.28 and 72 / 100 = 0.72, so it is drawn 72 by 72 at x = (128 -
    // 72) / 2 = 28. For fill, 40 / 320 = 0.125 and 72 / 180 = 0.4 give 128 by 72 at x = (40 - 128)
    // / 2 = -44, outside the frame on both sides.
    const QList<Case> cases = {
        {"16:9 fits exactly", {320, 180}, {128, 72}, ThemeThumbnail::ContentMode::fit, {0, 0, 128, 72}},
        {"square fits in the middle", {100, 100}, {128, 72}, ThemeThumbnail::ContentMode::fit, {28, 0, 72, 72}},
        {"fill crops the sides", {320, 180}, {40, 72}, ThemeThumbnail::ContentMode::fill, {-44, 0, 128, 72}},
    };
    for (const auto& c : cases) {
        ThemeThumbnail thumbnail(picture(c.label, c.picture), c.mode);
        thumbnail.resize(c.frame);
        EXPECT_EQ(thumbnail.imageRect(), c.drawn) << c.label;
    }
}

TEST(ThemeDisplaysViewWidget, TilesShowUpToFourThemesAndSelectWithoutChangingTheBreak) {
    ThemesPageFixture f;
    // The display below names five themes but the library knows two, so slices both with and
    // without a theme are tested.
    f.library->list = {libraryTheme("A"), libraryTheme("B")};
    auto& m = f.make();
    m.selectScreen(f.left);
    f.setDisplay(Break::Display::Usage::order, {"A", "B", "C", "D", "E"});
    // The other screen has no display yet.
    f.breakItem->setDisplays({f.display()});
    ThemeDisplaysView picker(&m);
    ASSERT_EQ(picker.tiles().size(), 2);
    // The tiles follow the page order from left to right, although the fixture lists the right
    // screen first.
    ThemeDisplayTile* leftTile = picker.tiles()[0];
    ThemeDisplayTile* rightTile = picker.tiles()[1];
    EXPECT_EQ(leftTile->screen().name, "DP-1");
    EXPECT_TRUE(leftTile->isSelectedScreen());
    EXPECT_FALSE(rightTile->isSelectedScreen());
    ASSERT_EQ(leftTile->slices().size(), 4);
    // With these numbers the box is 1920 / 1080 * 99 = 176 wide, and each of its four slices 44.
    // The fifth theme, E, gets none.
    EXPECT_EQ(leftTile->slices()[0]->width(), qRound(1920.0 / 1080 * 99 / 4));
    ASSERT_TRUE(leftTile->slices()[0]->theme());
    EXPECT_EQ(leftTile->slices()[0]->theme()->name, "A");
    EXPECT_FALSE(leftTile->slices()[2]->theme());
    EXPECT_TRUE(leftTile->slices()[2]->showsPlaceholder()) << "C is not in the library";
    EXPECT_EQ(leftTile->box()->width(), qRound(1920.0 / 1080 * 99));
    // Without a display there are no themes to slice, so the tile shows a symbol instead.
    EXPECT_TRUE(rightTile->slices().isEmpty());
    ASSERT_TRUE(rightTile->placeholder());
    EXPECT_EQ(rightTile->placeholder()->property("symbolName").toString(), "display");

    QSignalSpy selection(&m, &ThemesPageModel::selectionChanged);
    // The left screen is already selected, so this click must stay silent.
    leftTile->click();
    EXPECT_EQ(selection.count(), 0);
    rightTile->click();
    EXPECT_EQ(selection.count(), 1);
    EXPECT_TRUE(rightTile->isSelectedScreen());
    EXPECT_FALSE(leftTile->isSelectedScreen());
    // The right screen had no display before the click and must not get one from merely being
    // selected.
    EXPECT_EQ(f.breakItem->displays().size(), 1u);
    EXPECT_EQ(f.changes, 0);
}

TEST(ThemeDisplaysViewWidget, TilesAreNamedByModelOrConnectorAndNumberedWhereAlike) {
    const auto screen = [](const char* connector, const char* model) {
        ScreenDescription d;
        d.name = QLatin1String(connector);
        d.model = QLatin1String(model);
        return d;
    };
    // The model is preferred, then the connector; a model of blanks counts as none. Titles that
    // are alike become numbers, counted by position in the whole list: two U2415 at places 1 and 3
    // turn into "Screen 1" and "Screen 3", while the VG27 between them keeps its name. The name
    // "screen" in any of the spellings here says nothing, so it is replaced by a number even when
    // it stands alone.
    const struct {
        const char* what;
        QList<ScreenDescription> screens;
        QStringList titles;
    } cases[] = {
        {"models", {screen("DP-1", "U2415"), screen("HDMI-1", "VG27")}, {"U2415", "VG27"}},
        {"connectors without a model", {screen("DP-1", ""), screen("HDMI-1", " ")}, {"DP-1", "HDMI-1"}},
        {"two alike, one apart", {screen("DP-1", "U2415"), screen("DP-2", "VG27"), screen("DP-3", "U2415")},
         {"Screen 1", "VG27", "Screen 3"}},
        {"several X screens all called so", {screen("screen", ""), screen("Screen", "")}, {"Screen 1", "Screen 2"}},
        {"no name at all", {screen("", "")}, {"Screen 1"}},
        {"one X screen called so", {screen("screen", "")}, {"Screen 1"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ThemeDisplaysView::tileTitles(c.screens), c.titles) << c.what;

    ThemesPageFixture f;
    auto& m = f.make();
    ThemeDisplaysView picker(&m);
    QStringList shown;
    for (const auto* tile : picker.tiles()) shown << tile->text();
    // Ties the table to the widget: the tiles on the page show the titles worked out for the
    // model's screens, in the same order.
    EXPECT_EQ(shown, ThemeDisplaysView::tileTitles(m.screens()));
}

TEST(ThemeBackgroundControlsWidget, TheFirstChangeAddsTheDisplay) {
    ThemesPageFixture f;
    auto& m = f.make();
    m.selectScreen(f.left);
    f.breakItem->setDisplays({});
    ThemeBackgroundControls controls(&m);
    // With no display in the break the controls show default values, and building them must not
    // add one.
    EXPECT_EQ(controls.usagePicker()->currentText(), "Single");
    EXPECT_EQ(controls.effectPicker()->currentText(), "Fixed Color");
    EXPECT_NEAR(controls.shownColor().alphaF(), 0.75, 0.01);
    EXPECT_TRUE(f.breakItem->displays().empty());

    // A combo box sends activated() when the user picks an item, so emitting it acts as such a
    // choice. The emit does not move the box's own index, so the text "Blurred" checked later
    // shows that the controls were updated.
    emit controls.effectPicker()->activated(2);
    ASSERT_EQ(f.breakItem->displays().size(), 1u);
    EXPECT_EQ(f.display()->effect(), Break::Display::Effect::blur);
    EXPECT_EQ(f.changes, 1);
    emit controls.usagePicker()->activated(1);
    EXPECT_EQ(f.display()->usage(), Break::Display::Usage::order);
    controls.chooseColor(QColor::fromRgbF(1, 0, 0, 0.5));
    EXPECT_NEAR(f.display()->background().alpha(), 0.5, 0.01);
    EXPECT_EQ(controls.effectPicker()->currentText(), "Blurred");
    EXPECT_EQ(controls.usagePicker()->currentText(), "In Order");
    // One report each for the effect, the usage and the colour.
    EXPECT_EQ(f.changes, 3);
}

TEST(ThemesViewWidget, BadgeLoadingAndErrorFollowTheLibrary) {
    ThemesPageFixture f;
    auto& m = f.make();
    ThemesView view(&m, {}, nullptr, nullptr);
    EXPECT_FALSE(view.testingBadge()->isVisibleTo(&view));
    EXPECT_FALSE(view.showsLoading());
    EXPECT_EQ(view.pseudoRows().size(), 2) << "an empty library still lists None and Blank";
    EXPECT_FALSE(view.errorRow()->isVisibleTo(&view));

    // The fields can be set one after another without the view reacting in between, as nothing is
    // sent before announce().
    f.library->testing = true;
    f.library->loading = true;
    f.library->error = "The server returned an invalid themes catalog. Please try again later.";
    f.library->announce();
    EXPECT_TRUE(view.testingBadge()->isVisibleTo(&view));
    EXPECT_EQ(view.testingBadge()->text(), "TESTING");
    EXPECT_TRUE(view.showsLoading());
    // Loading must not take the screens and the background controls away; they do not depend on
    // the themes catalog.
    EXPECT_TRUE(view.displayPicker()->isVisibleTo(&view));
    EXPECT_TRUE(view.backgroundHost()->isVisibleTo(&view));
    EXPECT_TRUE(view.errorRow()->isVisibleTo(&view));
    EXPECT_EQ(view.errorLabel()->text(), *f.library->error);
    view.retryButton()->click();
    // The comparison is with the whole list, so it also shows that neither the model nor the view
    // asks the library to prepare.
    EXPECT_EQ(f.library->calls, QStringList{"reload force"});

    f.library->loading = false;
    f.library->error.reset();
    f.library->announce();
    EXPECT_FALSE(view.showsLoading());
    EXPECT_FALSE(view.errorRow()->isVisibleTo(&view));
}

TEST(ThemesViewWidget, RowsFollowTheListAndItsFilters) {
    ThemesPageFixture f;
    f.library->list = {libraryTheme("Forest"), libraryTheme("Lake", false, true)};
    auto& m = f.make();
    ThemesView view(&m, {}, nullptr, nullptr);
    const auto names = [&] {
        QStringList result;
        for (ThemeRow* row : view.rows()) result.append(row->theme().name);
        return result;
    };
    EXPECT_EQ(names(), (QStringList{"Forest", "Lake"}));
    // Kept to compare the address later: a row built anew for the same theme would lose its place
    // as this object.
    ThemeRow* forest = view.rows()[0];
    // Forest moves from the first place to the second and is a newly made but equal value, so the
    // row cannot be matched by position or by address. Lake is gone from the list.
    f.library->setThemes({libraryTheme("Ocean"), libraryTheme("Forest")});
    EXPECT_EQ(names(), (QStringList{"Ocean", "Forest"}));
    EXPECT_EQ(view.rows()[1], forest) << "an unchanged theme keeps its row";
    // Both themes left are installed, so hiding that list leaves no row, although the uninstalled
    // list is on.
    m.toggleShowInstalled();
    EXPECT_TRUE(names().isEmpty());
}

TEST(ThemesViewWidget, RemovalIsConfirmedByTheRightAlert) {
    ThemesPageFixture f;
    auto& m = f.make();
    ThemesView view(&m, {}, nullptr, nullptr);
    // Without a catalog entry the theme cannot be fetched again, so the alert speaks of deleting
    // and of the Trash.
    view.askToRemove(libraryTheme("Mine"));
    QMessageBox* alert = view.removalAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), "Delete this theme?");
    EXPECT_EQ(alert->informativeText(),
              "The custom theme will be moved to the Trash. Breaks using only this theme will use Icon.");
    // Cancelling must also clear the theme being removed, and nothing may have reached the
    // library.
    alert->button(QMessageBox::Cancel)->click();
    EXPECT_FALSE(view.removingTheme());
    EXPECT_TRUE(f.library->calls.isEmpty());

    view.askToRemove(libraryTheme("Lake", true, true));
    // Fetched again for the second question; the pointer to the first alert is not used after its
    // button was clicked.
    alert = view.removalAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), "Uninstall this theme?");
    EXPECT_EQ(alert->informativeText(), "You can get this theme again later. Breaks using only this theme will use Icon.");
    // Found by its object name, because its text depends on the kind of theme.
    auto* confirm = alert->findChild<QPushButton*>("confirmButton");
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->text(), "Uninstall");
    confirm->click();
    EXPECT_EQ(f.library->calls, QStringList{"uninstall Lake"});
    EXPECT_FALSE(view.removingTheme());

    // Without an open library the alert only closes.
    f.library->store = false;
    view.askToRemove(libraryTheme("Lake", true, true));
    view.removalAlert()->findChild<QPushButton*>("confirmButton")->click();
    // The one call is the uninstall from before; with no store the confirmation adds none.
    EXPECT_EQ(f.library->calls.size(), 1);
    EXPECT_FALSE(view.removingTheme());
}

TEST(ThemeInfoViewWidget, RowsWithTheTypeFallback) {
    struct Case {
        QString kind, type, shownType;
    };
    // A known kind decides and the type is not looked at: "website" with "html5" gives "Web Site".
    // With an empty kind the type is used, so "html5" gives "Web Page", and a type without a title
    // of its own, such as "someday", is shown as it is.
    for (const auto& c : QList<Case>{{"", "html5", "Web Page"},
                                     {"website", "html5", "Web Site"},
                                     {"local", "html5", "Web Page"},
                                     {"text", "html5", "Text"},
                                     {"image", "html5", "Images"},
                                     {"youtube", "html5", "Video"},
                                     {"", "someday", "someday"}}) {
        auto theme = libraryTheme("Forest");
        theme.info.kind = c.kind;
        theme.info.type = c.type;
        theme.info.version = 1200;
        theme.info.modified = "2024-05-01 10:00";
        theme.info.author.name = "Ada";
        ThemeInfoView sheet(theme);
        EXPECT_EQ(sheet.valueLabel("Type")->text(), c.shownType);
        EXPECT_EQ(sheet.valueLabel("Creator")->text(), "Ada");
        EXPECT_EQ(sheet.valueLabel("Original Site"), nullptr) << "a row with nothing to say is left out";
        // The locale may put a separator into 1200, so the expected text is made by the same call
        // and not written out.
        EXPECT_EQ(sheet.valueLabel("Version")->text(), QLocale().toString(1200));
        EXPECT_EQ(sheet.valueLabel("Updated")->text(), "2024-05-01 10:00");
        EXPECT_TRUE(sheet.descriptionLabel()->text().isEmpty());
        // The theme has no picture, yet the thumbnail keeps its full size of 400 by 225, so the
        // sheet's layout does not depend on one.
        EXPECT_TRUE(sheet.thumbnail()->showsPlaceholder());
        EXPECT_EQ(sheet.thumbnail()->size(), QSize(400, 225));
        // As the default button of the sheet it also answers the Return key.
        EXPECT_TRUE(sheet.doneButton()->isDefault());
    }
    auto theme = libraryTheme("Forest");
    theme.info.credits.url = "https://example.org/forest";
    ThemeInfoView sheet(theme);
    // Asserted first, because the next line would otherwise follow a null pointer if the row were
    // missing.
    ASSERT_NE(sheet.valueLabel("Original Site"), nullptr);
    EXPECT_EQ(sheet.valueLabel("Original Site")->text(), "https://example.org/forest");
}

TEST(ThemesViewWidget, InformationSheetShowsTheRowsTheme) {
    ThemesPageFixture f;
    f.library->list = {libraryTheme("Forest")};
    auto& m = f.make();
    ThemesView view(&m, {}, nullptr, nullptr);
    // The view gives its rows their actions itself; here the more button has to open the sheet for
    // the theme of that row.
    view.rows()[0]->moreButton()->click();
    ASSERT_TRUE(view.infoSheet());
    EXPECT_EQ(view.infoTheme()->name, "Forest");
    view.infoSheet()->doneButton()->click();
    // Done must clear the theme as well, since it is what tells that a sheet is open.
    EXPECT_FALSE(view.infoTheme());
}

}  // namespace
}  // namespace lumivex::testkit
