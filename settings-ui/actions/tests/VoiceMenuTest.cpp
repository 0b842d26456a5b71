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
#include <QCollator>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace lumivex;
using namespace lumivex::testkit;

namespace voice_menu_test {

// Set in the child that runs a two-screen test.
constexpr const char* twoScreensVariable = "LUMIVEX_VOICE_MENU_TWO_SCREENS";

// The tests that need a 1024x768 screen beside the usual 800x600 offscreen one. The platform reads
// its screens when the application starts, so each such test runs in a child of this program started
// on both screens, and passes or fails with it; the other tests keep the one screen they started on.
class VoiceMenuOnTwoScreens : public ::testing::Test {
protected:
    // True in the child, where the test's own body runs; in the test program itself it runs the child
    // and checks its result.
    bool onTwoScreens() {
        if (qEnvironmentVariableIsSet(twoScreensVariable)) return true;
        const QString config = QDir::tempPath() + QStringLiteral("/voice-menu-screens.json");
        QFile file(config);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        const auto screen = [](const char* name, int x, int width, int height) {
            return QJsonObject{{"name", name},  {"x", x},         {"y", 0},           {"width", width},
                               {"height", height}, {"logicalDpi", 96}, {"logicalBaseDpi", 96}, {"dpr", 1}};
        };
        file.write(QJsonDocument(QJsonObject{{"screens", QJsonArray{screen("MAIN", 0, 800, 600), screen("SMALL", 800, 1024, 768)}}})
                       .toJson());
        file.close();
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
        environment.insert(QString::fromLatin1(twoScreensVariable), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
        if (!child.waitForFinished(90000)) {
            child.kill();
            child.waitForFinished(5000);
            ADD_FAILURE() << "the two-screen run did not end within 90 s";
        }
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        return false;
    }
};

// What the pop-up that a click opened showed.
struct OpenedVoiceMenu {
    bool seen = false;
    QRect geometry;
    int columns = 0;
};

// Reads and closes the pop-up that the next click opens, from a timer that keeps looking for it:
// a pop-up that does not come, or is not the menu, fails the test after a few seconds and is closed,
// so the click's event loop always ends.
std::unique_ptr<QTimer> closeVoiceMenuWhenOpen(OpenedVoiceMenu& into) {
    auto timer = std::make_unique<QTimer>();
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    timer->setInterval(20);
    QObject::connect(timer.get(), &QTimer::timeout, [&into, waited, self = timer.get()] {
        QWidget* popup = QApplication::activePopupWidget();
        if (auto* menu = qobject_cast<QMenu*>(popup)) {
            into.seen = true;
            into.geometry = menu->geometry();
            QSet<int> lefts;
            for (QAction* each : menu->actions()) lefts.insert(menu->actionGeometry(each).left());
            into.columns = int(lefts.size());
            menu->close();
            self->stop();
        } else if (waited->elapsed() > 3000) {
            self->stop();
            if (popup) popup->close();
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
            ADD_FAILURE() << "no voice menu opened within 3 s" << (popup ? " (another pop-up did)" : "");
        }
    });
    timer->start();
    return timer;
}

QScreen* screenOf(int width, int height) {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().size() == QSize(width, height)) return screen;
    return nullptr;
}

// An engine like espeak's behind speech-dispatcher, with the tags the server gives: plain voices,
// each with a run of variants named "<voice>+<variant>", the first voice of a language nobody here
// speaks, and voices of tags Qt cannot read.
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
    const std::pair<const char*, const char*> english[] = {
        {"en-029", "English (Caribbean)"},
        {"en-US", "English (America)"},
        {"en-US-NYC", "English (America, New York City)"},
    };
    for (const auto& [tag, name] : english) add(QString::fromLatin1(tag), QString::fromLatin1(name), 100);
    const std::pair<const char*, const char*> british[] = {
        {"en-GB", "English (Great Britain)"},          {"en-GB-SCOTLAND", "English (Scotland)"},
        {"en-GB-X-GBCLAN", "English (Lancaster)"},     {"en-GB-X-GBCWMD", "English (West Midlands)"},
        {"en-GB-X-RP", "English (Received Pronunciation)"},
    };
    for (const auto& [tag, name] : british) add(QString::fromLatin1(tag), QString::fromLatin1(name), 60);
    add("piqd", "Klingon", 5);
    add("qya", "Quenya", 5);
    return voices;
}

// The language of a language's submenu, or of one of its parts side by side ("English (2 of 4)").
QString languageOfSubmenu(QString title) { return title.remove(QRegularExpression(QStringLiteral(" \\(\\d+ of \\d+\\)$"))); }

// The languages of "Show More" in menu order, through the ranges that hold them; each range's title
// is checked against the first and last language it holds.
QStringList languageSubmenus(QMenu* menu, QStringList& wrongRanges) {
    QStringList languages;
    for (QAction* action : menu->actions()) {
        if (!action->menu()) continue;
        const QString title = action->text();
        if (!title.contains(QStringLiteral(" – "))) {
            if (languages.isEmpty() || languages.last() != languageOfSubmenu(title)) languages << languageOfSubmenu(title);
            continue;
        }
        const QStringList inside = languageSubmenus(action->menu(), wrongRanges);
        if (inside.isEmpty() || title != inside.first() + QStringLiteral(" – ") + inside.last())
            wrongRanges << title + QStringLiteral(" holds ") + inside.join(QStringLiteral(", "));
        for (const QString& language : inside)
            if (languages.isEmpty() || languages.last() != language) languages << language;
    }
    return languages;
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
        services->voicesListed = [this] { return performer->voicesListed(); };
        services->whenVoicesListed = [this](std::function<void()> listed) { performer->whenVoicesListed(std::move(listed)); };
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
    int depth = 0;  // submenus opened on the way to the deepest voice
};

// Lays the menu out where it opens on the screen and reads it: one column, no taller than the
// screen and inside it; then the same for each submenu, opened in turn.
void walk(QMenu* menu, const QRect& screen, MenuWalk& into, const QString& path, int depth = 0) {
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
            into.depth = std::max(into.depth, depth);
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
    for (QMenu* submenu : submenus) walk(submenu, screen, into, path + QStringLiteral(" > ") + submenu->title(), depth + 1);
}

QAction* actionTitled(QMenu* menu, const QString& title) {
    for (QAction* action : menu->actions())
        if (action->text() == title) return action;
    return nullptr;
}

}  // namespace voice_menu_test

using namespace voice_menu_test;

TEST_F(VoiceMenuOnTwoScreens, ANewSpeechActionStartsWithAPlainVoiceOfTheDesktopsLanguageAndEveryMenuFitsTheScreen) {
    if (!onTwoScreens()) return;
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
        EXPECT_EQ(action->voiceName(), QStringLiteral("English (America)")) << "the plain voice of the desktop's country";
        EXPECT_EQ(button->text(), action->voiceName());
        EXPECT_EQ(action->rate(), SpeechActionPerformer::defaultRate);

        // Opened the user's way, the menu lies on the small screen in one column.
        OpenedVoiceMenu opened;
        {
            const auto watchdog = closeVoiceMenuWhenOpen(opened);
            QTest::mouseClick(button, Qt::LeftButton);
        }
        EXPECT_TRUE(opened.seen);
        EXPECT_TRUE(screen.contains(opened.geometry))
            << opened.geometry.x() << "," << opened.geometry.y() << " " << opened.geometry.width() << "x" << opened.geometry.height();
        EXPECT_EQ(opened.columns, 1);

        // Preferred: the English voices without their variants, under their language headings.
        QMenu* menu = button->menu();
        MenuWalk preferred;
        walk(menu, screen, preferred, "Voice");
        EXPECT_EQ(preferred.problems, QStringList());
        EXPECT_EQ(preferred.voices, (QStringList{"English (Caribbean)", "English (Great Britain)", "English (Scotland)",
                                                 "English (Lancaster)", "English (West Midlands)",
                                                 "English (Received Pronunciation)", "English (America)",
                                                 "English (America, New York City)"}));
        EXPECT_EQ(preferred.checked, QStringList{"English (America)"});
        // The Caribbean's region has no name in Qt, which would call it the United States.
        EXPECT_TRUE(actionTitled(menu, "English"));
        EXPECT_TRUE(actionTitled(menu, "English (United Kingdom)"));
        EXPECT_TRUE(actionTitled(menu, "English (United States)"));

        // Show More: every voice, in submenus by language, none taller than the screen.
        ASSERT_TRUE(actionTitled(menu, "Show More"));
        actionTitled(menu, "Show More")->trigger();
        MenuWalk all;
        walk(menu, screen, all, "Voice");
        EXPECT_EQ(all.problems, QStringList());
        EXPECT_EQ(all.voices.size(), f.speech->installed.size());
        EXPECT_EQ(QSet<QString>(all.voices.begin(), all.voices.end()).size(), f.speech->installed.size());
        EXPECT_EQ(all.checked, QStringList{"English (America)"});
        EXPECT_GT(all.menus, 40);
        // Languages by the names shown, so a range's title says which languages it holds.
        QStringList wrongRanges;
        const QStringList languages = languageSubmenus(menu, wrongRanges);
        EXPECT_EQ(wrongRanges, QStringList());
        QStringList sorted = languages;
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(sorted.begin(), sorted.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
        EXPECT_EQ(languages, sorted);
        EXPECT_EQ(languages.size(), 46) << languages.join(", ").toStdString();
        // Each by a name: the server's own where Qt knows no name; none by a bare code.
        EXPECT_TRUE(languages.contains("Quenya")) << languages.join(", ").toStdString();
        EXPECT_TRUE(languages.contains("Klingon")) << languages.join(", ").toStdString();
        for (const SpeechVoice& voice : f.speech->installed)
            EXPECT_FALSE(languages.contains(voice.language)) << voice.language.toStdString();
        // A range and a language at most: German is not a level deeper for its many variants.
        EXPECT_LE(all.depth, 2);
        QStringList topTitles;
        for (QAction* each : menu->actions()) topTitles << each->text();
        EXPECT_EQ(topTitles.last(), "Show Preferred");

        // A variant chosen deep down is the action's voice; then back to the preferred voices.
        // (The walk above filled every submenu.)
        QMenu* part = nullptr;
        const std::function<void(QMenu*)> find = [&](QMenu* in) {
            for (QAction* each : in->actions()) {
                if (!each->menu()) continue;
                if (each->text().startsWith("English (2 of ")) part = each->menu();
                find(each->menu());
            }
        };
        find(menu);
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

TEST(VoiceMenu, TheEnginesDefaultIsTakenWhenItIsAPlainVoiceOfTheDesktopsLanguageAndCountry) {
    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    const struct {
        const char* engineDefault;
        const char* expected;
    } cases[] = {
        {"", "English (Great Britain)"},  // the first of the desktop's country
        {"en-GB-SCOTLAND.English (Scotland)", "English (Scotland)"},
        {"en-US.English (America)", "English (Great Britain)"},  // the engine's own, of another country
        {"en-US.English (America)+v007", "English (Great Britain)"},  // a variant is not a new action's voice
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
    ASSERT_EQ(QGuiApplication::screens().size(), 1) << "the one screen this program started on";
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

// The speech engine lists its voices in the background (for seconds, with a thousand voices): the
// page opens at once, a new row shows "Default" meanwhile (never the name of a voice this computer
// may not have), and takes the desktop's voice once the list is there; a row of a voice the user
// chose shows it all along.
TEST(VoiceMenu, ARowAddedWhileTheEngineListsItsVoicesTakesTheDesktopsVoiceOnceListed) {
    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    {
        VoiceMenuFixture f;
        f.speech->ready = false;
        const auto action = f.addSpeech();
        EXPECT_EQ(f.voiceButton()->text(), QStringLiteral("Default")) << "no voice of the model's while the list is on its way";
        f.speech->becomeReady();
        EXPECT_EQ(action->voiceName(), QStringLiteral("English (America)"));
        EXPECT_EQ(f.voiceButton()->text(), QStringLiteral("English (America)"));
        MenuWalk listed;
        walk(f.voiceButton()->menu(), f.window.screen()->availableGeometry(), listed, "Voice");
        EXPECT_TRUE(listed.voices.contains(QStringLiteral("English (Great Britain)")));
    }
    QLocale::setDefault(before);
}
