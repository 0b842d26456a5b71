// The Speak Text voice menu over a speech engine that offers variants of every voice: a new action
// takes a plain voice of the desktop's language, and every menu fits on a 1024x768 screen.
#include "actions/SpeechActionPerformer.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakSpeechAction.h"
#include "platform/UserDefaults.h"
#include "platform/media/testing/FakeMedia.h"
#include "platform/testing/Printers.h"
#include "platform/testing/SequentialUuidSource.h"
#include "settings-ui/actions/ActionOptionViews.h"
#include "settings-ui/actions/ActionRow.h"
#include "settings-ui/actions/ActionsPageController.h"
#include "settings-ui/actions/ActionsPageServices.h"
#include "settings-ui/actions/ActionsView.h"
#include "settings-ui/base/testing/RecordingSettingsHost.h"

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

// A second offscreen screen of 1024x768 beside the usual 800x600 one, which the other tests of
// this program keep as their primary screen. The platform reads its screens when the application
// starts, so they are chosen while the program loads.
struct SmallScreen {
    std::string path;
    SmallScreen() {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (platform && std::string(platform) != "offscreen") return;
        const char* folder = std::getenv("TMPDIR");
        path = std::string(folder && *folder ? folder : "/tmp") + "/lumivex-voice-screens-" + std::to_string(::getpid()) + ".json";
        std::ofstream(path) << R"({ "screens": [
            { "name": "MAIN", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 },
            { "name": "SMALL", "x": 800, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] })";
        ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).c_str(), 1);
    }
    ~SmallScreen() {
        if (!path.empty()) std::remove(path.c_str());
    }
};
const SmallScreen smallScreen;

QScreen* screenOf(int width, int height) {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().size() == QSize(width, height)) return screen;
    return nullptr;
}

// An engine like espeak's behind speech-dispatcher: plain voices, each with a run of variants named
// "<voice>+<variant>", the first voice of a language nobody here speaks, and voices of no language.
QList<SpeechVoice> voicesWithVariants() {
    QList<SpeechVoice> voices;
    const auto add = [&](const QString& tag, const QString& name, int variants) {
        voices << SpeechVoice{tag + QLatin1Char('.') + name, name, tag, SpeechVoice::Gender::unspecified};
        for (int i = 0; i < variants; ++i) {
            const QString variant = name + QStringLiteral("+v%1").arg(i, 3, 10, QLatin1Char('0'));
            voices << SpeechVoice{tag + QLatin1Char('.') + variant, variant, tag, SpeechVoice::Gender::unspecified};
        }
    };
    add("bn", "Bishnupriya Manipuri", 10);
    for (const char* code : {"af", "am", "ar", "bg", "ca", "cs", "cy", "da", "de", "el", "eo", "es", "et", "eu", "fa",
                             "fi", "fr", "ga", "gd", "gu", "he", "hi", "hr", "hu", "hy", "id", "is", "it", "ja", "ka",
                             "kk", "kn", "ko", "lt", "lv", "mk", "ml", "mr", "ms", "nl"})
        add(QString::fromLatin1(code), QStringLiteral("Language ") + QLatin1String(code), 10);
    for (const char* name : {"English (Caribbean)", "English (America)", "English (America, New York City)"})
        add("en", QString::fromLatin1(name), 100);
    for (const char* name : {"English (Great Britain)", "English (Scotland)", "English (Lancaster)",
                             "English (West Midlands)", "English (Received Pronunciation)"})
        add("en-GB", QString::fromLatin1(name), 60);
    for (const char* name : {"Klingon", "Quenya"}) add("", QString::fromLatin1(name), 5);
    return voices;
}

struct VoiceMenuFixture {
    SettingsTestContext t;
    std::shared_ptr<FakeSpeechSynthesizer> speech = std::make_shared<FakeSpeechSynthesizer>();
    std::shared_ptr<SpeechActionPerformer> performer = std::make_shared<SpeechActionPerformer>(speech, t.center);
    std::shared_ptr<ActionsPageServices> services = std::make_shared<ActionsPageServices>();
    std::shared_ptr<BreakBridge> item = BreakBridge::makeBreak();
    std::unique_ptr<ActionsPageController> page;
    QWidget window;

    VoiceMenuFixture() {
        speech->installed = voicesWithVariants();
        services->uuids = std::make_shared<SequentialUuidSource>();
        services->defaults = t.defaults;
        services->voices = [this](bool includeAll) { return performer->availableVoiceAttributesIncludeAll(includeAll); };
        page = std::make_unique<ActionsPageController>(t.context, services);
        page->setBreakItem(item);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page->view());
        if (QScreen* small = screenOf(1024, 768)) {
            window.setScreen(small);
            window.setGeometry(QRect(small->geometry().topLeft() + QPoint(40, 40), QSize(820, 640)));
        }
        window.show();
        page->maintainPageControls();
    }
    std::shared_ptr<BreakSpeechAction> addSpeech() {
        page->addBuiltInAction(Break::Action::Kind::speech);
        return std::static_pointer_cast<BreakSpeechAction>(item->actions().back());
    }
    QToolButton* voiceButton() const {
        return page->actionsView()->rows().back()->findChild<QToolButton*>(QStringLiteral("voice"));
    }
};

struct MenuWalk {
    QStringList voices;    // every voice entry, in menu order
    QStringList checked;   // the voices shown chosen
    QStringList problems;  // menus that do not fit
    int menus = 0;
};

// Lays the menu out where it opens on the screen and reads it: one column, no taller than the
// screen and inside it; then the same for each submenu, opened in turn.
void walk(QMenu* menu, const QRect& screen, MenuWalk& into, const QString& path) {
    ++into.menus;
    menu->popup(screen.topLeft() + QPoint(10, 10));
    const QRect frame = menu->geometry();
    QSet<int> columns;
    QList<QMenu*> submenus;
    for (QAction* action : menu->actions()) {
        if (!action->isVisible()) continue;
        columns.insert(menu->actionGeometry(action).left());
        if (action->menu()) submenus << action->menu();
        else if (action->isCheckable()) {
            into.voices << action->text();
            if (action->isChecked()) into.checked << action->text();
        }
    }
    if (menu->actions().isEmpty() || frame.height() > screen.height() || !screen.contains(frame) || columns.size() != 1)
        into.problems << QStringLiteral("%1: %2 entries in %3 columns, %4x%5")
                             .arg(path)
                             .arg(menu->actions().size())
                             .arg(columns.size())
                             .arg(frame.width())
                             .arg(frame.height());
    menu->hide();
    for (QMenu* submenu : submenus) walk(submenu, screen, into, path + QStringLiteral(" > ") + submenu->title());
}

QAction* actionTitled(QMenu* menu, const QString& title) {
    for (QAction* action : menu->actions())
        if (action->text() == title) return action;
    return nullptr;
}

}  // namespace

TEST(VoiceMenu, ANewSpeechActionStartsWithAPlainVoiceOfTheDesktopsLanguageAndEveryMenuFitsTheScreen) {
    QScreen* small = screenOf(1024, 768);
    ASSERT_TRUE(small) << "the test's 1024x768 screen is missing";
    const QRect screen = small->availableGeometry();
    const QLocale before;
    // The C locale's text is English.
    for (const char* name : {"C", "en_US"}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        VoiceMenuFixture f;
        const auto action = f.addSpeech();
        QToolButton* button = f.voiceButton();
        ASSERT_TRUE(button);
        ASSERT_EQ(button->screen(), small);
        EXPECT_EQ(action->voiceName(), QStringLiteral("English (Caribbean)")) << "the first plain voice of the desktop's country";
        EXPECT_EQ(button->text(), action->voiceName());
        EXPECT_EQ(action->rate(), SpeechActionPerformer::defaultRate);

        // Opened the user's way, the menu lies on the small screen in one column.
        QRect opened;
        int columns = 0;
        QTimer::singleShot(0, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                opened = menu->geometry();
                QSet<int> lefts;
                for (QAction* each : menu->actions()) lefts.insert(menu->actionGeometry(each).left());
                columns = int(lefts.size());
                menu->close();
            }
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(screen.contains(opened)) << opened.x() << "," << opened.y() << " " << opened.width() << "x" << opened.height();
        EXPECT_EQ(columns, 1);

        // Preferred: the English voices without their variants, under their language headings.
        QMenu* menu = button->menu();
        MenuWalk preferred;
        walk(menu, screen, preferred, "Voice");
        EXPECT_EQ(preferred.problems, QStringList());
        EXPECT_EQ(preferred.voices, (QStringList{"English (Caribbean)", "English (America)", "English (America, New York City)",
                                                 "English (Great Britain)", "English (Scotland)", "English (Lancaster)",
                                                 "English (West Midlands)", "English (Received Pronunciation)"}));
        EXPECT_EQ(preferred.checked, QStringList{"English (Caribbean)"});
        EXPECT_TRUE(actionTitled(menu, "English"));
        EXPECT_TRUE(actionTitled(menu, "English (United Kingdom)"));

        // Show More: every voice, in submenus by language, none taller than the screen.
        ASSERT_TRUE(actionTitled(menu, "Show More"));
        actionTitled(menu, "Show More")->trigger();
        MenuWalk all;
        walk(menu, screen, all, "Voice");
        EXPECT_EQ(all.problems, QStringList());
        EXPECT_EQ(all.voices.size(), f.speech->installed.size());
        EXPECT_EQ(QSet<QString>(all.voices.begin(), all.voices.end()).size(), f.speech->installed.size());
        EXPECT_EQ(all.checked, QStringList{"English (Caribbean)"});
        EXPECT_GT(all.menus, 40);
        QStringList topTitles;
        for (QAction* each : menu->actions()) topTitles << each->text();
        EXPECT_EQ(topTitles.last(), "Show Preferred");

        // A variant chosen deep down is the action's voice; then back to the preferred voices.
        // (The walk above filled every submenu.)
        QMenu* english = nullptr;
        const std::function<void(QMenu*)> find = [&](QMenu* in) {
            for (QAction* each : in->actions()) {
                if (!each->menu()) continue;
                if (each->text() == "English") english = each->menu();
                find(each->menu());
            }
        };
        find(menu);
        ASSERT_TRUE(english);
        QMenu* part = english->actions().value(1) ? english->actions().value(1)->menu() : nullptr;
        ASSERT_TRUE(part) << "a language with hundreds of voices is split";
        part->popup(screen.topLeft());
        QAction* variant = part->actions().value(2);
        ASSERT_TRUE(variant && variant->text().contains('+'));
        const QString variantName = variant->text();
        action->setRate(120);
        variant->trigger();
        EXPECT_EQ(action->voiceName(), variantName);
        EXPECT_EQ(action->rate(), SpeechActionPerformer::defaultRate);
        EXPECT_EQ(button->text(), variantName);
        actionTitled(menu, "Show Preferred")->trigger();
        EXPECT_TRUE(actionTitled(menu, "Show More"));
        EXPECT_TRUE(actionTitled(menu, "English (Received Pronunciation)")) << "the preferred voices, flat again";
    }
    QLocale::setDefault(before);
}

TEST(VoiceMenu, TheEnginesDefaultIsTakenWhenItIsAPlainVoiceOfTheDesktopsLanguage) {
    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    const struct {
        const char* engineDefault;
        const char* expected;
    } cases[] = {
        {"", "English (Great Britain)"},  // the first of the desktop's country
        {"en-GB.English (Scotland)", "English (Scotland)"},
        {"en.English (America)", "English (America)"},
        {"en.English (America)+v007", "English (Great Britain)"},  // a variant is not a new action's voice
        {"de.Language de", "English (Great Britain)"},             // nor a voice of another language
    };
    for (const auto& c : cases) {
        VoiceMenuFixture f;
        f.speech->defaultIdentifier = QString::fromLatin1(c.engineDefault);
        EXPECT_EQ(f.addSpeech()->voiceName(), QString::fromLatin1(c.expected)) << c.engineDefault;
    }
    QLocale::setDefault(before);
}


TEST(VoiceMenu, AnOpenMenuIsFilledAgainOnlyWhenNextOpened) {
    VoiceMenuFixture f;
    const auto action = f.addSpeech();
    QMenu* menu = f.voiceButton()->menu();
    menu->popup(f.window.geometry().topLeft());
    const QList<QAction*> shown = menu->actions();
    // A refresh of the row while the menu is open, as when a preview ends.
    action->setVoiceName(QStringLiteral("English (Scotland)"));
    f.page->maintainPageControls();
    EXPECT_EQ(menu->actions(), shown);
    menu->hide();
    MenuWalk again;
    walk(menu, f.window.screen()->availableGeometry(), again, "Voice");
    EXPECT_EQ(again.checked, QStringList{"English (Scotland)"});
}
