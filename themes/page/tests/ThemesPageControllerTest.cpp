/*
 * Drives the whole themes page through its controller, in a shown window over fake screens,
 * library and editor, and reads the results from the break, the defaults and the recorded calls.
 * PageFixture builds the page, gives it a break and points the inherited helpers at the page's own
 * model. From there the tests change breaks, trigger menu items, press the add button, post the
 * editor's notification or walk the Tab order. None of them steps the manual queue, so the effects
 * they check have to be there when the call returns or after processEvents().
 */
#include "ThemesPageFixture.h"

#include "model/break/BreakBridge.h"
#include "platform/NotificationCenter.h"
#include "platform/testing/ManualQueue.h"
#include "settings-ui/base/SettingsContext.h"
#include "settings-ui/base/SettingsHighlighter.h"
#include "settings-ui/base/testing/FocusWalk.h"
#include "themes/ThemeDraft.h"
#include "themes/page/ThemeBackgroundControls.h"
#include "themes/page/ThemeDisplaysView.h"
#include "themes/page/ThemeRow.h"
#include "themes/page/ThemesPageController.h"
#include "themes/page/ThemesView.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

namespace lumivex::testkit {
namespace {

// The page in a shown window, over the fixture's break, library, screens and defaults.
struct PageFixture : ThemesPageFixture {
    // Members are built in the order they are declared: the center needs the queue, the context
    // needs both, and the page needs the context and the editor. The base fixture with its
    // defaults, library and screens exists before them. The window comes last, so it is destroyed
    // before the page whose view it holds.
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>(queue);
    std::shared_ptr<SettingsContext> context = SettingsContext::make(nullptr, queue, queue->clock(), defaults, center);
    std::shared_ptr<RecordingThemeEditor> editor = std::make_shared<RecordingThemeEditor>();
    // Kept as a member so that the page's weak hold on its break stays good for the whole test.
    std::shared_ptr<BreakBridge> bridge = std::make_shared<BreakBridge>(breakItem);
    ThemesPageController page{context, ThemesPageServices{nullptr, library, screens, editor}};
    QWidget window;

    PageFixture() {
        page.setBreakItem(bridge);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(page.view());
        window.resize(800, 600);
        window.show();
        // Lets the showing and the layout take effect before a test reads sizes, targets or focus.
        QApplication::processEvents();
        // The inherited display() and setDisplay() now act on the page's model; make() is not used
        // here. This pointer does not follow when the page gets another break, so the tests that
        // change the break leave those helpers alone.
        active = page.model();
    }
    QStringList checkedItems(QMenu& menu) const {
        QStringList items;
        for (QAction* action : menu.actions())
            if (action->isChecked()) items.append(action->text());
        return items;
    }
};

TEST(ThemesPageControllerPage, LoadsOnceForABreakAndAfreshForAnother) {
    PageFixture f;
    ThemesPageModel* first = f.page.model();
    ASSERT_TRUE(first);
    ASSERT_TRUE(f.page.hostingView());
    EXPECT_EQ(first->breakItem(), f.breakItem);
    // Handing over the break, building the view and showing the window together ask the library to
    // prepare just once.
    EXPECT_EQ(f.library->calls, QStringList{"prepare"});

    // The left screen is not the main one, so a selection that survives the reload can be told
    // from the default of a new model.
    first->selectScreen(f.left);
    f.page.reload();
    EXPECT_EQ(f.page.model(), first);
    EXPECT_EQ(f.page.model()->selectedScreenID(), Screens::displayNumber(f.left)) << "the same break keeps its screen";

    auto other = std::make_shared<BreakBridge>(std::make_shared<Break>());
    f.page.setBreakItem(other);
    f.page.reload();
    ASSERT_TRUE(f.page.model());
    EXPECT_EQ(f.page.model()->breakItem(), other->document());
    EXPECT_EQ(f.page.model()->selectedScreenID(), Screens::displayNumber(f.right)) << "the main screen again";
    // One from the fixture and two more over the three steps since: a reload, the new break and
    // another reload.
    EXPECT_EQ(f.library->calls.count("prepare"), 3);
}

TEST(ThemesPageControllerPage, OptionsMenuShowsAndTogglesTheFilters) {
    PageFixture f;
    // Written before the page gets another break, so the menu starts with the installed list on
    // and the uninstalled one off. The hidden filter has nothing stored and is off by default.
    f.defaults->setBool(false, ThemesPageModel::showUninstalledKey);
    // The page holds its break weakly, as the pane hands it over.
    const auto other = std::make_shared<BreakBridge>(std::make_shared<Break>());
    f.page.setBreakItem(other);
    f.page.reload();
    // The test owns the menu it is given and must delete it, hence the unique_ptr here and the
    // reset() further down.
    std::unique_ptr<QMenu> menu(f.page.makeOptionsMenu());
    ASSERT_TRUE(menu);
    QStringList titles;
    for (QAction* action : menu->actions()) titles.append(action->text());
    // An action without text, as a separator is, counts in actions() too. The three filters are
    // therefore at 0 to 2, and the reload is reached through last().
    EXPECT_EQ(titles, (QStringList{"Show Installed Themes", "Show Uninstalled Themes", "Show Hidden Themes", "",
                                   "Reload Themes"}));
    EXPECT_EQ(f.checkedItems(*menu), QStringList{"Show Installed Themes"});
    EXPECT_EQ(menu->actions().last()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));

    // Hiding the installed themes while only they are shown brings the uninstalled ones.
    menu->actions()[0]->trigger();
    EXPECT_FALSE(f.defaults->boolForKey(ThemesPageModel::showInstalledKey));
    EXPECT_TRUE(f.defaults->boolForKey(ThemesPageModel::showUninstalledKey));
    menu->actions()[2]->trigger();
    EXPECT_TRUE(f.defaults->boolForKey(ThemesPageModel::showHiddenKey));
    // The checkmarks are read from a menu made anew, so the check does not rest on the old menu
    // following the model.
    menu.reset(f.page.makeOptionsMenu());
    EXPECT_EQ(f.checkedItems(*menu), (QStringList{"Show Uninstalled Themes", "Show Hidden Themes"}));
    menu->actions().last()->trigger();
    // A reload the user asks for is forced, unlike the plain one after the editor finishes.
    EXPECT_EQ(f.library->calls.last(), "reload force");
}

TEST(ThemesPageControllerPage, HighlightTargetsCoverTheHostedPage) {
    PageFixture f;
    // Differs from the fixture's 800 by 600, so a target that kept the rectangle of the first
    // layout would fail the size comparison below.
    f.window.resize(900, 650);
    QApplication::processEvents();
    for (const QString& path : ThemesPageController::highlightPaths) EXPECT_TRUE(f.context->highlighter->hasTarget(path)) << path.toStdString();
    const auto rect = f.context->highlighter->targetRect(QStringLiteral("break.selected.displays.theme"));
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->size(), QSizeF(f.page.hostingView()->size()));
}

TEST(ThemesPageControllerPage, EditorHandOff) {
    PageFixture f;
    f.page.model()->selectScreen(f.left);
    // In single use Ocean is the display's one theme, which makes it the fallback that the editor
    // is given.
    f.setDisplay(Break::Display::Usage::single, {"Ocean"});

    // The add button: a new theme opens in the editor with the display's theme as fallback.
    f.editor->newThemeName = "New Theme 2";
    f.page.performAddButton(nullptr);
    // The page was handed a null argument, yet the text does not end in " no window": the editor
    // got a window all the same.
    EXPECT_EQ(f.editor->calls, (QStringList{"createNewTheme", "present New Theme 2 fallback Ocean"}));
    f.editor->calls.clear();
    // With no name from the editor there is nothing to open, so createNewTheme stays the one call.
    f.editor->newThemeName.reset();
    f.page.performAddButton(nullptr);
    EXPECT_EQ(f.editor->calls, QStringList{"createNewTheme"});

    // The editor's finish reloads without force and selects the saved theme, also in single use.
    f.center->post(themeEditorDidFinishNotification, QVariantMap{{"selectedThemeName", "Forest"}, {"reloadThemes", true}});
    EXPECT_EQ(f.library->calls.last(), "reload");
    EXPECT_EQ(f.display()->themeNames(), QStringList{"Forest"});
    // Forest is already assigned. A click on its row would now clear the display to [NONE], but
    // finishing in the editor must leave it assigned.
    f.center->post(themeEditorDidFinishNotification, QVariantMap{{"selectedThemeName", "Forest"}});
    EXPECT_EQ(f.display()->themeNames(), QStringList{"Forest"}) << "the editor never deselects";
    f.center->post(themeEditorDidFinishNotification);
    // count() compares whole entries, so a "reload force" would not be included. There are three
    // for three posts, although only the first carries reloadThemes.
    EXPECT_EQ(f.library->calls.count("reload"), 3);
}

TEST(ThemesPageControllerPage, PictureOfThePageWithTwoScreens) {
    PageFixture f;
    QTemporaryDir pictures;
    auto forest = libraryTheme("Forest");
    forest.info.comments = "A quiet forest in the morning light.";
    forest.thumbnailPath = pictures.path() + "/forest.png";
    QImage green(320, 180, QImage::Format_RGB32);
    green.fill(QColor(40, 110, 60));
    // The picture is on disk before the library announces the theme, so a row made for it finds
    // the file.
    ASSERT_TRUE(green.save(*forest.thumbnailPath));
    // One installed theme with a picture and one catalog theme not installed, so the saved picture
    // shows both kinds of row.
    f.library->setThemes({forest, libraryTheme("Lake", false, true)});
    f.page.model()->toggle("Forest", true, true);
    f.window.resize(760, 620);
    QApplication::processEvents();
    const QImage picture = f.window.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // Saving an image does not create folders. mkpath() also succeeds when the folder is already
    // there.
    QDir().mkpath(LUMIVEX_SCREENSHOTS);
    // LUMIVEX_SCREENSHOTS has to be a string literal, because it is joined with the file name at
    // compile time.
    EXPECT_TRUE(picture.save(QStringLiteral(LUMIVEX_SCREENSHOTS "/themes-page.png")));
    EXPECT_EQ(f.page.hostingView()->displayPicker()->tiles().size(), 2);
}

// By keyboard alone, in each style Qt draws with here: Tab goes from the screens through every
// theme's row to the background controls, and each stop shows that it has the keyboard.
TEST(ThemesPageControllerPage, EveryStopShowsItHasTheKeyboardInEachStyle) {
    for (const char* style : focusStyles) {
        SCOPED_TRACE(style);
        // Comes before the fixture, so the page's widgets are made after it and destroyed before
        // it.
        StyleInUse drawn(style);
        PageFixture f;
        auto forest = libraryTheme("Forest");
        forest.info.comments = "A quiet forest in the morning light.";
        f.library->setThemes({forest, libraryTheme("Lake", false, true)});
        f.page.model()->toggle("Forest", true, true);
        f.window.activateWindow();
        // activateWindow() only asks the window system, and widgets hold the keyboard focus only
        // in the active window, so the walk needs the window to be active for Qt as well.
        QApplication::setActiveWindow(&f.window);
        QApplication::processEvents();
        // value(0) gives null for an empty list instead of reading past its end, and the next line
        // then ends the test.
        ThemeDisplayTile* tile = f.page.hostingView()->displayPicker()->tiles().value(0);
        ASSERT_TRUE(tile);
        const QList<FocusStop> stops = walkTabStops(tile, [] { QApplication::processEvents(); });
        QStringList names;
        for (const FocusStop& stop : stops) names << focusStopName(stop.widget);
        // Tells whether the walk stopped at a widget with this object name and, if a second name
        // is given, whether that widget or one of its parents has it. Both rows hold a
        // primaryButton, so the row's name is needed to tell Preview in Forest from Get in Lake.
        const auto reached = [&](const QString& name, const QString& in = QString()) {
            return std::any_of(stops.begin(), stops.end(), [&](const FocusStop& stop) {
                if (stop.widget->objectName() != name) return false;
                for (QWidget* w = stop.widget; w; w = w->parentWidget())
                    if (in.isEmpty() || w->objectName() == in) return true;
                return false;
            });
        };
        // The loop is over the controls of one installed row; a failure prints all stops reached,
        // in walking order.
        for (const char* control : {"markButton", "moreButton", "primaryButton", "optionsButton"})
            EXPECT_TRUE(reached(QLatin1String(control), "themeRow custom:Forest")) << control << ":\n" << names.join('\n').toStdString();
        EXPECT_TRUE(reached("primaryButton", "themeRow lake")) << "Get";
        // The name and description select as the mark does: no second stop for the keyboard.
        EXPECT_FALSE(reached("titleButton"));
        for (const char* control : {"usagePicker", "colorWell", "effectPicker"})
            EXPECT_TRUE(reached(QLatin1String(control))) << control << ":\n" << names.join('\n').toStdString();
        EXPECT_TRUE(blindStops(stops).isEmpty()) << "stops that show no focus:\n" << blindStops(stops).join('\n').toStdString();
    }
}

}  // namespace
}  // namespace lumivex::testkit
