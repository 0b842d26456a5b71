// The Actions page offscreen: the add menu, new actions, rows and their controls, options that
// clamp, the script browser opened once, and screenshots.
#include "actions/ActionsManager.h"
#include "actions/ScriptActionPerformer.h"
#include "actions/tests/ScriptsFixture.h"
#include "actions/widgets/ScriptBrowserController.h"
#include "model/break/BreakAction.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakScriptAction.h"
#include "model/break/BreakState.h"
#include "model/break/FadeAction.h"
#include "model/break/FlashScreenAction.h"
#include "model/break/SoundAction.h"
#include "model/break/SpeechAction.h"
#include "platform/testing/SequentialUuidSource.h"
#include "settings-ui/actions/ActionOptionViews.h"
#include "settings-ui/actions/ActionRow.h"
#include "settings-ui/actions/ActionsPageController.h"
#include "settings-ui/actions/ActionsPageServices.h"
#include "settings-ui/actions/ActionsView.h"
#include "settings-ui/base/testing/RecordingSettingsHost.h"
#include "settings-ui/controls/LocaleNumberField.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

// Puts a page in a shown window with services of its own. The window is declared last and so is
// destroyed first, taking the page's view with it as its child while the controller still exists.
// The services hold no actions manager; a test that needs one sets it itself.
struct ActionsFixture {
    SettingsTestContext t;
    ScriptsFixture scripts;
    std::shared_ptr<ScriptsManager> manager = scripts.manager();
    std::shared_ptr<ActionsPageServices> services = std::make_shared<ActionsPageServices>();
    std::shared_ptr<SequentialUuidSource> uuids = std::make_shared<SequentialUuidSource>();
    std::shared_ptr<BreakBridge> item = BreakBridge::makeBreak();
    std::unique_ptr<ActionsPageController> page;
    QWidget window;

    ActionsFixture() {
        services->scripts = manager;
        // Identifiers count up from 1, so a test can name the identifier a new action will get.
        services->uuids = uuids;
        services->defaults = t.defaults;
        page = std::make_unique<ActionsPageController>(t.context, services);
        page->setBreakItem(item);
        window.resize(820, 640);
        auto* layout = new QVBoxLayout(&window);
        // Without margins the page is exactly as wide as the window, which the test of narrow
        // headers relies on when it sets a width.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page->view());
        window.show();
        page->maintainPageControls();
    }
    QStringList menuTitles() {
        // The menu is made anew on each call, so scripts written since the last one can appear in
        // it. A separator is given as "-" to make its place part of the comparison.
        page->makeAddMenu();
        QStringList titles;
        for (QAction* action : page->addMenu()->actions()) titles << (action->isSeparator() ? "-" : action->text());
        return titles;
    }
    // An index outside the list gives null rather than stopping the program, so a test can check
    // the row before it uses it.
    ActionRow* row(int index) const { return page->actionsView()->rows().value(index); }
};

// The order counts as well as the titles, since the tests compare whole menus with this list.
const QStringList builtIn{"Display Notification", "Fadeout Sound", "Flash Screen", "Run Shortcut",
                          "Play Sound",           "Sound Volume",  "Speak Text"};

}  // namespace

TEST(ActionsPage, TheAddMenuListsTheKindsThenInstalledScriptsOnce) {
    ActionsFixture f;
    EXPECT_EQ(f.menuTitles(), (builtIn + QStringList{"-", "Browse Scripts…", "Open Scripts Folder"}));
    // The third entry is "Flash Screen". Its object name is made from the kind and not from the
    // title shown.
    EXPECT_EQ(f.page->addMenu()->actions()[2]->objectName(), "BreakFlashScreenAction");
    // Installed catalog scripts only; display names in the file manager's order.
    for (const char* name : {"b.py", "A.py", "a10.py"}) f.scripts.write(QStringLiteral("Break Actions/") + name, "x");
    // Without a catalog nothing of the folder is offered here (the folder's list comes from the
    // actions manager, absent in this page).
    EXPECT_EQ(f.menuTitles(), (builtIn + QStringList{"-", "Browse Scripts…", "Open Scripts Folder"}));
}

// Two scripts of one name ("hello.py", "hello.scpt") are told apart in the add menu, and the row
// of each action added from it says which one it runs, also when the page is opened again.
TEST(ActionsPage, ScriptsOfOneNameAreToldApartInTheMenuAndTheRows) {
    ActionsFixture f;
    ActionsManager::Performers performers;
    performers.script = std::make_shared<ScriptActionPerformer>(f.manager, nullptr, nullptr, f.scripts.host);
    // The page already exists, but it shares the services object, so the manager set here is found
    // when the menu is next made.
    f.services->actions =
        std::make_shared<ActionsManager>(performers, f.scripts.center, f.scripts.queue->clock(), f.scripts.queue);
    // The two hello scripts lie in different folders and still count as one name, so both keep
    // their endings in the menu. Nothing else is called Tea, so that one is shown without its
    // ending.
    for (const char* name : {"hello.py", "Break Actions/hello.scpt", "Break Actions/Tea.py"})
        f.scripts.write(QString::fromLatin1(name), "#!/bin/sh\n");
    EXPECT_EQ(f.menuTitles(), (builtIn + QStringList{"-", "hello.py", "hello.scpt", "Tea", "-", "Browse Scripts…",
                                                     "Open Scripts Folder"}));

    // The scripts are added in another order than the menu's, which shows that the rows follow the
    // order of adding. The menu is made again for each, as a user would open it each time.
    for (const char* title : {"hello.scpt", "hello.py", "Tea"}) {
        f.page->makeAddMenu();
        for (QAction* item : f.page->addMenu()->actions())
            if (item->text() == QLatin1String(title)) item->trigger();
    }
    ASSERT_EQ(f.item->actions().size(), 3u);
    const auto titles = [](ActionsView* view) {
        QStringList shown;
        for (ActionRow* row : view->rows()) shown << row->findChild<QLabel*>("title")->text();
        return shown;
    };
    EXPECT_EQ(titles(f.page->actionsView()), (QStringList{"hello.scpt", "hello.py", "Tea"}));
    // The second action added is the script outside "Break Actions", so its stored name has no
    // folder in front.
    EXPECT_EQ(static_cast<BreakScriptAction&>(*f.item->actions()[1]).scriptFilename(), "hello.py");

    // A second controller over the same break has no memory of the menu entries used above, so its
    // titles must come from what the actions store. Here the view is asked for before the break is
    // set, the other way round from the fixture.
    ActionsPageController again(f.t.context, f.services);
    again.view();
    again.setBreakItem(f.item);
    again.maintainPageControls();
    EXPECT_EQ(titles(again.actionsView()), (QStringList{"hello.scpt", "hello.py", "Tea"}));
}

// Follows one break through three additions. The first comes while the break is pending, the
// second once it runs, and the third is a script that cannot be had; in each case the action is
// appended to the list.
TEST(ActionsPage, NewActionsAreAppendedWithFreshIdentifiersAndResetAPendingBreak) {
    ActionsFixture f;
    EXPECT_EQ(f.page->actionsView()->currentWidget()->objectName(), "emptyState");
    f.page->addBuiltInAction(Break::Action::Kind::flashScreen);
    ASSERT_EQ(f.item->actions().size(), 1u);
    const auto& action = f.item->actions()[0];
    // The first identifier of the sequential source, which shows that the page takes its
    // identifiers from the services.
    EXPECT_EQ(action->identifier(), "00000000-0000-0000-0000-000000000001");
    EXPECT_EQ(action->action()->stage(), Break::Action::Stage::afterStart);
    EXPECT_EQ(action->action()->offsetInterval()->amount(), 0);
    EXPECT_EQ(static_cast<Break::FlashScreenAction&>(*action->action()).milliseconds, 300);
    EXPECT_EQ(f.item->remainingActions().size(), 1u) << "a pending break runs the new list";
    EXPECT_EQ(f.page->actionsView()->currentWidget()->objectName(), "actionsScrollArea");

    // From this phase on the break counts as running. Its list then grows to two, while the
    // actions still to run stay at one, so an edit does not disturb a break under way.
    f.item->state()->setCurrentPhase(3);
    f.page->addBuiltInAction(Break::Action::Kind::fade);
    EXPECT_EQ(f.item->actions().size(), 2u);
    EXPECT_EQ(f.item->remainingActions().size(), 1u) << "a running break keeps its own";

    // The path climbs out of "Break Actions" and then out of the scripts folder itself. The action
    // is added all the same, but its row offers neither a preview nor a download: "Get" is shown
    // and disabled.
    f.page->addScriptAction(QStringLiteral("Break Actions/../../x.sh"));
    ASSERT_EQ(f.item->actions().size(), 3u) << "kept even when it cannot be had";
    EXPECT_FALSE(f.row(2)->findChild<QToolButton*>("previewButton")->isEnabled());
    EXPECT_EQ(f.row(2)->findChild<QPushButton*>("getOrOpen")->text(), "Get");
    EXPECT_FALSE(f.row(2)->findChild<QPushButton*>("getOrOpen")->isEnabled());
}

TEST(ActionsPage, RowsEditTheirActionsAndOptionsClamp) {
    ActionsFixture f;
    f.page->addBuiltInAction(Break::Action::Kind::flashScreen);
    f.page->addBuiltInAction(Break::Action::Kind::fade);
    ActionRow* flash = f.row(0);
    auto* stage = flash->findChild<QComboBox*>("stageMenu");
    EXPECT_EQ(stage->count(), 10);
    EXPECT_EQ(stage->itemText(9), "When Button Clicked");
    EXPECT_TRUE(flash->offsetPickerSlot()->isVisible());
    // Sends the signal of a user's pick. This does not move the combo box's own index, so the row
    // has to act on the index passed along; 9 is the last of the ten stages.
    stage->activated(9);
    const auto& model = f.item->actions()[0]->action();
    EXPECT_EQ(model->stage(), Break::Action::Stage::whenButtonClicked);
    // The button needs a title, so an empty one is filled with the action's own. An offset has no
    // meaning when the user starts the action by hand, and its picker goes away.
    EXPECT_EQ(model->buttonTitle(), "Flash Screen");
    EXPECT_FALSE(flash->offsetPickerSlot()->isVisible());
    EXPECT_TRUE(flash->findChild<QLineEdit*>("buttonTitle")->isVisible());
    // Back at a timed stage the offset returns, but the title stays stored, so choosing the button
    // stage again would find it.
    stage->activated(2);
    EXPECT_EQ(model->buttonTitle(), "Flash Screen") << "kept";
    EXPECT_TRUE(flash->offsetPickerSlot()->isVisible());

    // Types as a user would: the old text is selected so that the new replaces it, and Return
    // hands the value over to the action.
    const auto type = [](LocaleNumberField* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    };
    auto& flashAction = static_cast<Break::FlashScreenAction&>(*model);
    // The range is 1 to 60000 milliseconds. A typed 0 becomes 1 and 70000 becomes 60000, so a
    // value outside is moved to the nearest end and not refused.
    type(flash->findChild<LocaleNumberField*>("milliseconds"), "0");
    EXPECT_EQ(flashAction.milliseconds, 1);
    type(flash->findChild<LocaleNumberField*>("milliseconds"), "70000");
    EXPECT_EQ(flashAction.milliseconds, 60000);
    // The field shows the number without a thousands separator, though it is a locale's number
    // field.
    type(flash->findChild<LocaleNumberField*>("milliseconds"), "1500");
    EXPECT_EQ(flash->findChild<LocaleNumberField*>("milliseconds")->text(), "1500");
    // The effect at index 2 has no use for a colour, so the colour button is disabled.
    flash->findChild<QComboBox*>("effect")->activated(2);
    EXPECT_FALSE(flash->findChild<QPushButton*>("colorWell")->isEnabled());
    // A grey has equal red, green and blue, and for such a colour QColor reports the hue as -1. It
    // has to be stored as 0. The alpha is compared with a tolerance because QColor keeps its
    // channels as 16-bit integers.
    static_cast<FlashScreenOptions*>(flash->options())->storeColor(QColor::fromRgbF(0.5, 0.5, 0.5, 0.25));
    EXPECT_EQ(flashAction.flash.hue(), 0) << "no hue for a grey";
    EXPECT_NEAR(flashAction.flash.alpha(), 0.25, 0.001);

    auto& fade = static_cast<Break::FadeAction&>(*f.item->actions()[1]->action());
    // The range is 0 to 3600: -5 becomes 0, so unlike the flash a fade may take no time, and 99999
    // becomes 3600.
    type(f.row(1)->findChild<LocaleNumberField*>("duration"), "-5");
    EXPECT_EQ(fade.duration, 0);
    type(f.row(1)->findChild<LocaleNumberField*>("duration"), "99999");
    EXPECT_EQ(fade.duration, 3600);

    // The kind of the action that is left shows that the button removed its own row's action and
    // not the last one.
    f.row(0)->findChild<QToolButton*>("removeButton")->click();
    ASSERT_EQ(f.item->actions().size(), 1u);
    EXPECT_EQ(f.item->actions()[0]->action()->kind(), Break::Action::Kind::fade);
}

// A stored action with a value its controls have no place for is shown as near as they come, and
// kept as stored until the user changes that control: showing the page, listing the voices and
// opening the attributes write nothing.
TEST(ActionsPage, StoredValuesTheControlsCannotShowAreShownNearAndKeptUntilChanged) {
    ActionsFixture f;
    // A fixed listing with one voice, so the result does not depend on the voices installed on the
    // computer running the test.
    f.services->voices = [](bool) {
        return QList<QVariantMap>{{{"VoiceName", "Ava"}, {"VoiceIdentifier", "id.Ava"}, {"VoiceLocaleIdentifier", "en_US"},
                                   {"VoiceGender", "VoiceGenderFemale"}, {"VoiceIsDefault", true}}};
    };
    f.services->voicesListed = [] { return true; };
    // Adds straight to the break and not through the page, so the defaults that the page gives a
    // new action are not applied and the odd values below stay as set.
    const auto add = [&](Break::Action::Kind kind, const char* identifier) {
        auto action = BreakAction::makeBridge(
            f.item->document(), Break::Action::make(kind, QLatin1String(identifier),
                                                    std::make_shared<Interval>(0, Interval::Units::second),
                                                    Break::Action::Stage::afterStart));
        f.item->addAction(action);
        return action->action();
    };
    // The voice's own rate and pitch (0), with no voice, and with a voice of this computer.
    for (const char* identifier : {"NO-VOICE", "OWN-RATE"}) {
        auto& speech = static_cast<Break::SpeechAction&>(*add(Break::Action::Kind::speech, identifier));
        speech.voiceName = QLatin1String(identifier) == QLatin1String("NO-VOICE") ? QString() : QStringLiteral("Ava");
        // With no identifier stored, the voice of the second action has to be found by its name
        // alone.
        speech.voiceIdentifier.clear();
        speech.rate = speech.pitch = 0;
        // A value the slider can show, beside two it cannot: it must appear as 120 and not be
        // replaced by a default.
        speech.inflection = 120;
    }
    // A sound that plays nothing, and one whose file was never chosen.
    static_cast<Break::SoundAction&>(*add(Break::Action::Kind::sound, "NONE")).source = Break::SoundAction::Source::none;
    static_cast<Break::SoundAction&>(*add(Break::Action::Kind::sound, "UNCHOSEN")).source =
        Break::SoundAction::Source::chooseFile;
    // Taken after the last change made by the test and before the page first shows these actions,
    // so a single value written by showing them would make the later comparison fail. It must hold
    // something, as two missing documents would compare equal.
    const auto stored = f.item->document()->json();
    ASSERT_TRUE(stored);

    // The actions were added without the page's help, so it has to be told to read the break
    // again. The taller window gives the four rows room.
    f.page->reload();
    f.window.resize(820, 1600);
    QApplication::processEvents();
    ASSERT_EQ(f.page->actionsView()->rows().size(), 4);
    EXPECT_EQ(f.row(0)->findChild<QToolButton*>("voice")->text(), "Default") << "the desktop's voice speaks it";
    EXPECT_EQ(f.row(1)->findChild<QToolButton*>("voice")->text(), "Ava");
    for (int row : {2, 3}) {
        auto* sound = f.row(row)->findChild<QComboBox*>("sound");
        // Index -1 means that no entry is chosen, and the combo box then shows its placeholder.
        // Choosing an entry for the user would claim a sound the action does not have.
        EXPECT_EQ(sound->currentIndex(), -1) << row;
        EXPECT_EQ(sound->placeholderText(), "None") << row;
    }
    // The attributes stand at what is spoken for 0, the defaults.
    f.row(1)->findChild<QPushButton*>("attributesButton")->click();
    QApplication::processEvents();
    auto* rate = f.row(1)->findChild<QSlider*>("rate");
    auto* pitch = f.row(1)->findChild<QSlider*>("pitch");
    ASSERT_TRUE(rate && pitch);
    // The stored rate and pitch are still 0 here; 200 and 40 are only where the sliders stand.
    EXPECT_EQ(rate->value(), 200);
    EXPECT_EQ(pitch->value(), 40);
    EXPECT_EQ(f.row(1)->findChild<QSlider*>("inflection")->value(), 120);
    EXPECT_EQ(f.item->document()->json(), stored) << "nothing written by showing, listing or opening";

    // Only the control the user moves is written.
    pitch->setValue(50);
    const auto& ownRate = static_cast<const Break::SpeechAction&>(*f.item->actions()[1]->action());
    EXPECT_EQ(ownRate.pitch, 50);
    // The rate slider stands at 200, yet the stored rate is still 0. Moving the pitch must not
    // store the positions of its neighbours.
    EXPECT_EQ(ownRate.rate, 0);
    auto* sound = f.row(2)->findChild<QComboBox*>("sound");
    // The first entry of the sound menu is the beep. Picking it in the third row replaces that
    // row's "none", while the fourth keeps its file that was never chosen.
    sound->activated(0);
    EXPECT_EQ(static_cast<const Break::SoundAction&>(*f.item->actions()[2]->action()).source,
              Break::SoundAction::Source::beep);
    EXPECT_EQ(static_cast<const Break::SoundAction&>(*f.item->actions()[3]->action()).source,
              Break::SoundAction::Source::chooseFile);
}

// Lays out the same row at two widths. At 820 the stage menu must fit beside the title; at 360 it
// must move below, with the remove button still on the first line and nothing cut off on the
// right.
TEST(ActionsPage, AHeaderTooNarrowForOneLinePutsTheOffsetAndStageUnderTheTitle) {
    ActionsFixture f;
    f.page->addBuiltInAction(Break::Action::Kind::fade);
    ActionRow* row = f.row(0);
    ASSERT_NE(row, nullptr);
    QWidget* header = row->header();
    QWidget* title = header->findChild<QLabel*>(QStringLiteral("title"));
    QWidget* stage = header->findChild<QComboBox*>(QStringLiteral("stageMenu"));
    QWidget* remove = header->findChild<QToolButton*>(QStringLiteral("removeButton"));
    QScrollArea* scroll = f.page->actionsView()->scrollArea();
    // The widgets need not be direct children of the header, so their positions are mapped into it
    // before they are compared.
    const auto top = [header](QWidget* w) { return w->mapTo(header, QPoint(0, 0)).y(); };
    for (const int width : {820, 360}) {
        SCOPED_TRACE(width);
        f.window.resize(width, 640);
        // The new layout is done when the resize events are handled; positions read before that
        // could be those of the old width.
        QApplication::processEvents();
        const bool oneLine = width == 820;
        // Being beside the title means starting above its lower edge. With a title at 8 that is 20
        // high, a menu at 10 is on its line and one at 34 is under it.
        EXPECT_EQ(top(stage) < top(title) + title->height(), oneLine) << "the stage menu beside the title";
        EXPECT_LT(top(remove), top(title) + title->height()) << "the buttons stay on the title's line";
        EXPECT_LE(header->width(), scroll->viewport()->width());
        // Direct children only, because x() is relative to the parent, and a deeper widget's x
        // could not be compared with the header's width.
        for (QWidget* child : header->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible()) {
                EXPECT_LE(child->x() + child->width(), header->width()) << child->objectName().toStdString();
            }
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    }
}

// Over the page, the wheel scrolls the page whatever control lies under the pointer: a pop-up,
// slider or number field changes by the wheel only once it has focus.
TEST(ActionsPage, TheWheelScrollsThePageOverAControlWithoutFocus) {
    ActionsFixture f;
    // One action of each kind brings the different controls onto the page. Together they are
    // higher than the window set next, which the check of the scroll bar's maximum makes sure of.
    for (int kind = 0; kind < int(Break::Action::kindNames.size()); ++kind) f.page->addBuiltInAction(Break::Action::Kind(kind));
    f.window.resize(820, 480);
    QApplication::processEvents();
    QScrollArea* scroll = f.page->actionsView()->scrollArea();
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Gives the value the wheel could change, or an invalid QVariant for a widget that is none of
    // these three; the loop below uses that to pass over labels, buttons and containers.
    const auto valueOf = [](QWidget* w) -> QVariant {
        if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentIndex();
        if (auto* slider = qobject_cast<QAbstractSlider*>(w)) return slider->value();
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) return spin->text();
        return {};
    };
    // Sends one wheel notch, 120 units, to the middle of the widget; a positive delta turns up and
    // a negative one down.
    const auto wheel = [](QWidget* w, int delta) {
        const QPointF centre = QRectF(w->rect()).center();
        QWheelEvent event(centre, w->mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // As from the window system (sendEvent() would make it the program's own): Qt hands on
        // only such a wheel that is not taken.
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(w, &event);
        QApplication::processEvents();
    };
    QStringList kinds;
    for (QWidget* control : scroll->widget()->findChildren<QWidget*>()) {
        // isVisibleTo asks whether the control would be seen if the page were, so one that is
        // merely scrolled out of sight is still tested, while those hidden within their row are
        // not.
        if (!control->isVisibleTo(scroll->widget()) || !valueOf(control).isValid() || !control->isEnabled()) continue;
        SCOPED_TRACE(control->metaObject()->className() + std::string(" ") + control->objectName().toStdString());
        kinds << QString::fromLatin1(control->metaObject()->className());
        scroll->ensureWidgetVisible(control, 0, 60);
        // Room to scroll either way.
        bar->setValue(std::clamp(bar->value(), 1, bar->maximum() - 1));
        QApplication::processEvents();
        // A control with focus may take the wheel, so focus left from showing the window or from
        // an earlier round has to go first.
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
        const QVariant before = valueOf(control);
        const int scrolled = bar->value();
        // Turns towards the farther end so that the page can move. With a maximum of 800 and the
        // bar at 799 the notch goes up; at 1 it goes down.
        wheel(control, bar->value() > bar->maximum() / 2 ? 120 : -120);
        EXPECT_EQ(valueOf(control), before) << "changed by the wheel without focus";
        EXPECT_NE(bar->value(), scrolled) << "the page did not scroll";
    }
    kinds.removeDuplicates();
    // Guards against a loop that skipped its controls and so passed without testing: at least two
    // classes must have been tried.
    EXPECT_GE(kinds.size(), 2) << kinds.join(QLatin1Char(' ')).toStdString();
    // With focus the control takes the wheel, and the page stays.
    auto* stage = f.row(0)->findChild<QComboBox*>(QStringLiteral("stageMenu"));
    scroll->ensureWidgetVisible(stage);
    QApplication::processEvents();
    // A widget only has keyboard focus while its window is active, so the window is activated
    // before the focus is set and checked.
    f.window.activateWindow();
    stage->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(stage->hasFocus());
    const int index = stage->currentIndex();
    const int scrolled = bar->value();
    // A notch down picks the next entry of a combo box. There is one, as a new action stands at
    // the stage after the start and not at the last.
    wheel(stage, -120);
    EXPECT_NE(stage->currentIndex(), index);
    EXPECT_EQ(bar->value(), scrolled);
}

// The browser can stay open while the page moves on to another break, so a script picked in it is
// added only if the break it was opened for is still the one shown.
TEST(ActionsPage, TheScriptBrowserOpensOnceAndAddsOnlyToTheBreakItOpenedFor) {
    ActionsFixture f;
    f.scripts.write("Break Actions/Tea.py", "print()\n");
    f.page->browseScripts();
    // A QPointer becomes null when its object is deleted, so comparing it after the second call
    // shows that the first browser is still alive and was not replaced.
    QPointer<ScriptBrowserController> browser = f.page->scriptBrowser();
    ASSERT_TRUE(browser);
    f.page->browseScripts();
    EXPECT_EQ(f.page->scriptBrowser(), browser);
    // A break that the page does not show is refused, even with a script that exists.
    EXPECT_FALSE(f.page->makeBrowsedScriptAction(BreakBridge::makeBreak(), "Break Actions/Tea.py"));
    auto other = BreakBridge::makeBreak();
    std::weak_ptr<BreakBridge> opened = f.item;
    // The opened break still exists but is no longer shown, so adding to it is refused. Once the
    // page returns to it, the same call succeeds.
    f.page->setBreakItem(other);
    EXPECT_FALSE(f.page->makeBrowsedScriptAction(opened, "Break Actions/Tea.py"));
    f.page->setBreakItem(f.item);
    EXPECT_TRUE(f.page->makeBrowsedScriptAction(opened, "Break Actions/Tea.py"));
    // Three calls were made and one action is there: the two refused ones left nothing behind.
    EXPECT_EQ(f.item->actions().size(), 1u);
    browser->reject();
    EXPECT_FALSE(f.page->scriptBrowser());
}

TEST(ActionsPage, Screenshots) {
    // A fixed locale and font keep the language, number format and text widths in the pictures
    // from depending on the computer's settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    const QString folder = QStringLiteral(LUMIVEX_SCREENSHOTS);
    QDir().mkpath(folder);
    ActionsFixture f;
    QApplication::processEvents();
    // The test checks that the pictures can be written; it does not compare them with earlier
    // ones, so a change of looks has to be judged by eye.
    EXPECT_TRUE(f.window.grab().save(folder + "/actions-empty.png"));
    for (int kind = 0; kind < int(Break::Action::kindNames.size()); ++kind) f.page->addBuiltInAction(Break::Action::Kind(kind));
    // A grab shows what fits in the window, so the window is made high enough for a long list of
    // rows.
    f.window.resize(820, 2400);
    QApplication::processEvents();
    EXPECT_TRUE(f.window.grab().save(folder + "/actions-every-kind.png"));
    // Index 9 is the stage of a clicked button, so the first row is pictured with a title field in
    // place of the offset.
    f.row(0)->findChild<QComboBox*>("stageMenu")->activated(9);
    QApplication::processEvents();
    EXPECT_TRUE(f.window.grab().save(folder + "/actions-button-clicked.png"));
}
