// The Actions page's model against a break and a recording page: refreshes and drags, previews,
// sounds; the drag's slot search; the sound menus from folders on disk; the voice listing.
#include "actions/ActionPerformer.h"
#include "actions/ShortcutsService.h"
#include "model/break/BreakAction.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakSpeechAction.h"
#include "model/break/ShortcutAction.h"
#include "platform/NotificationCenter.h"
#include "platform/testing/FakeDesktopServices.h"
#include "platform/testing/ManualQueue.h"
#include "settings-ui/actions/ActionDragGeometry.h"
#include "settings-ui/actions/ActionVoices.h"
#include "settings-ui/actions/ActionsPageModel.h"
#include "settings-ui/actions/ActionsPageServices.h"
#include "settings-ui/actions/SoundPathsCache.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

// Stands in for the page that hosts the model, without widgets. It counts the calls to
// maintainControls and reloadContents, hands out whatever break was put in item, and keeps the
// callback of a file choice instead of opening a dialog.
class RecordingPage final : public ActionsPageHost {
public:
    bool maintainControls() override {
        ++maintained;
        return true;
    }
    void reloadContents() override { ++reloads; }
    QWidget* hostWindow() override { return nullptr; }
    std::shared_ptr<BreakBridge> hostBreak() const override { return item; }
    void chooseSoundFile(const QString&, std::function<void(std::optional<QString>)> chosen) override {
        pendingChoice = std::move(chosen);
    }
    void presentScriptBrowser(const std::optional<QString>&) override {}

    std::shared_ptr<BreakBridge> item;
    int maintained = 0;
    int reloads = 0;
    std::function<void(std::optional<QString>)> pendingChoice;
};

// The action starts with a zero offset after the start of the break, and is built on the break's
// own document before it is added. The returned bridge is the object the break was given, so a
// test can go on changing the stored action through it.
std::shared_ptr<BreakAction> addAction(BreakBridge& item, Break::Action::Kind kind, const QString& identifier) {
    auto action = BreakAction::makeBridge(
        item.document(), Break::Action::make(kind, identifier, std::make_shared<Interval>(0, Interval::Units::second),
                                             Break::Action::Stage::afterStart));
    item.addAction(action);
    return action;
}

QStringList identifiers(const ActionsPageModel::Actions& actions) {
    QStringList list;
    for (const auto& action : actions) list << action->identifier();
    return list;
}

// The members are built in the order they are declared, and that order matters: the center needs
// the queue, and the model needs the page, the services and the center. The constructor then sets
// the page's break before the first refresh, so the model and its host speak of the same break.
struct PageFixture {
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>(queue);
    RecordingPage page;
    std::shared_ptr<ActionsPageServices> services = std::make_shared<ActionsPageServices>();
    ActionsPageModel model{&page, services, center};
    std::shared_ptr<BreakBridge> item = BreakBridge::makeBreak();

    PageFixture() {
        page.item = item;
        // The order A, B, C at places 0 to 2 is what the drag cases start from, and the sound test
        // casts the first action to a sound action, so the kind matters too.
        for (const char* id : {"A", "B", "C"}) addAction(*item, Break::Action::Kind::sound, QLatin1String(id));
        model.refresh(item);
    }
};

}  // namespace

// Each case gets a fresh fixture, moves one action, checks that the break is still A, B, C, and
// then drops or cancels. B moved to 2 and dropped gives A, C, B in both lists; the same move
// without a drop leaves both as they were.
TEST(ActionsPageModel, DragsReorderThePageAndWriteTheBreakOnceOnADrop) {
    struct Case {
        const char* what;
        const char* dragged;
        // The place the action has after the move, counted from 0. With three actions 3 lies
        // outside, and the move is ignored rather than held to the last place, which would have
        // given B, C, A.
        qsizetype to;
        bool commit;
        QStringList page;
        QStringList breakOrder;
    } cases[] = {
        {"second below third", "B", 2, true, {"A", "C", "B"}, {"A", "C", "B"}},
        {"third above first", "C", 0, true, {"C", "A", "B"}, {"C", "A", "B"}},
        {"not dropped", "B", 2, false, {"A", "B", "C"}, {"A", "B", "C"}},
        {"dropped where it was", "B", 1, true, {"A", "B", "C"}, {"A", "B", "C"}},
        {"outside the list", "A", 3, true, {"A", "B", "C"}, {"A", "B", "C"}},
    };
    for (const Case& c : cases) {
        PageFixture f;
        f.model.setDraggedActionIdentifier(QLatin1String(c.dragged));
        f.model.moveDraggedAction(c.to);
        EXPECT_EQ(identifiers(f.item->actions()), (QStringList{"A", "B", "C"})) << c.what << ": the break waits";
        // The page may be refreshed in the middle of a drag, while the break still has the old
        // order. The drag has to survive this, or the dropped cases would end as A, B, C.
        f.model.refresh(f.item);
        f.model.endDrag(c.commit);
        // Refreshing once more after the drag compares the page with what the break now holds, so
        // an order left over from a cancelled drag would show here.
        f.model.refresh(f.item);
        EXPECT_EQ(identifiers(f.item->actions()), c.breakOrder) << c.what;
        EXPECT_EQ(identifiers(f.model.actions()), c.page) << c.what;
        EXPECT_FALSE(f.model.draggedActionIdentifier()) << c.what;
    }

    // Another break shown during a drag ends it.
    PageFixture f;
    f.model.setDraggedActionIdentifier(QStringLiteral("A"));
    // An offset other than 0 is needed to see that the change of break resets it.
    f.model.setScrollOffset(40);
    auto other = BreakBridge::makeBreak();
    addAction(*other, Break::Action::Kind::fade, QStringLiteral("X"));
    f.model.refresh(other);
    EXPECT_FALSE(f.model.draggedActionIdentifier());
    EXPECT_EQ(f.model.scrollOffset(), 0);
    EXPECT_EQ(identifiers(f.model.actions()), QStringList{"X"});
}

TEST(ActionDragGeometry, MovesOnePlacePastTheMidpointPlusHysteresisAndIgnoresScrolling) {
    // Headers 60 px apart at 30, 90, 150; the middle one is dragged, grabbed at its centre.
    const ActionDragGeometry geometry{{{0, 30}, {1, 90}, {2, 150}}, 0, 100, 4};
    // The pointer is corrected by how far the page has scrolled since the grab at 100. Pointer 100
    // at scroll 124.5 counts as 100 + 24.5 = 124.5 and moves to 2; pointer 124.5 at scroll 90
    // counts as 114.5 and stays at 1.
    struct Case {
        double pointer, scroll;
        qsizetype target;
    } cases[] = {
        {120, 100, 1}, {124, 100, 1}, {124.5, 100, 2}, {200, 100, 2},  // down: past 120 + 4
        {56, 100, 1},  {55.5, 100, 0}, {0, 100, 0},                   // up: past 60 - 4
        {100, 124.5, 2},                                              // scrolled down by 24.5: same as 124.5
        {124.5, 90, 1},                                               // scrolled up: not past
    };
    for (const Case& c : cases)
        EXPECT_EQ(geometry.targetIndex(1, c.pointer, c.scroll), c.target) << c.pointer << " scroll " << c.scroll;
    // Rows without a header are stepped over; no slots leave the index.
    const ActionDragGeometry sparse{{{0, 30}, {2, 150}}, 0, 0, 4};
    // The midpoint between the headers at 30 and 150 is 90, so the limit is 94 with the
    // hysteresis. Pointer 100 is past it, and the target is the next slot's own index, 2, not 0 +
    // 1.
    EXPECT_EQ(sparse.targetIndex(0, 100, 0), 2);
    EXPECT_EQ(ActionDragGeometry{}.targetIndex(3, 500, 0), 3);
}

TEST(ActionsPageModel, PreviewsFollowThePerformersAndShortcutsRunOnce) {
    PageFixture f;
    // The model follows the notices in the center, whoever posts them; no preview was started
    // here. The set is checked right after the post, without running the manual queue.
    postActionNotice(*f.center, ActionPerformer::startedNotification, QStringLiteral("B"));
    EXPECT_TRUE(f.model.performing().contains("B"));
    f.center->post(ActionPerformer::stoppedNotification);  // no identifier: ignored
    postActionNotice(*f.center, ActionPerformer::stoppedNotification, QStringLiteral("B"));
    EXPECT_TRUE(f.model.performing().isEmpty());

    // The shortcuts service gets a real folder holding one executable file, whose name is the
    // identifier the action stores below.
    QTemporaryDir folder;
    QFile command(folder.filePath("tea"));
    ASSERT_TRUE(command.open(QIODevice::WriteOnly));
    command.write("#!/bin/sh\n");
    command.close();
    command.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The fake runner only holds the runs it is given, so the shortcut stays running until
    // finishNext is called and the state in between can be checked.
    auto runner = std::make_shared<FakeScriptRunner>();
    f.services->shortcuts = std::make_shared<ShortcutsService>([&]() -> std::optional<QString> { return folder.path(); }, runner);
    auto shortcut = addAction(*f.item, Break::Action::Kind::shortcut, QStringLiteral("S"));
    static_cast<Break::ShortcutAction&>(*shortcut->action()).shortcutIdentifier = QStringLiteral("tea");
    f.model.togglePreview(shortcut);
    // A second press while the shortcut runs neither queues another run nor ends the first: one
    // run is pending and S is still marked as running.
    f.model.togglePreview(shortcut);
    EXPECT_EQ(runner->pending.size(), 1u);
    EXPECT_TRUE(f.model.runningShortcutPreviews().contains("S"));
    EXPECT_EQ(f.model.shortcutPreviewResults().value("S"), "Running shortcut…");
    runner->finishNext(QByteArray());
    EXPECT_FALSE(f.model.runningShortcutPreviews().contains("S"));
    EXPECT_EQ(f.model.shortcutPreviewResults().value("S"), "Shortcut finished.");

    // No file of this name is in the folder. The preview then shows the service's own message in
    // place of the earlier "Shortcut finished.", so the user learns why nothing ran.
    static_cast<Break::ShortcutAction&>(*shortcut->action()).shortcutIdentifier = QStringLiteral("gone");
    f.model.togglePreview(shortcut);
    EXPECT_EQ(f.model.shortcutPreviewResults().value("S"), ShortcutsService::noLongerAvailable().description);
}

TEST(ActionsPageModel, SoundChoicesAndVolumesAreStoredAsTheMenuAndSliderMeanThem) {
    PageFixture f;
    auto& sound = static_cast<Break::SoundAction&>(*f.item->actions()[0]->action());
    // A beep has no file, but a name may be left beside it. The choice made from the action must
    // leave that name out, or it would not equal the menu's beep entry.
    sound.filename = QStringLiteral("left.oga");
    EXPECT_EQ(ActionsPageModel::soundChoice(sound), (SoundActionChoice{Break::SoundAction::Source::beep, std::nullopt}));

    QStringList revealed;
    f.services->revealFolder = [&](const QString& folder) { revealed << folder; };
    // This entry of the menu is a command and not a sound, so choosing it must leave the stored
    // source at the beep.
    f.model.setSoundChoice(sound, {Break::SoundAction::Source::revealSounds, std::nullopt});
    EXPECT_EQ(sound.source, Break::SoundAction::Source::beep);
    // The count is compared with its value just before the choice, so calls made earlier by the
    // fixture do not matter; one stored choice asks for exactly one update of the controls.
    const int before = f.page.maintained;
    f.model.setSoundChoice(sound, {Break::SoundAction::Source::systemLibrary, QString("freedesktop/stereo/bell.oga")});
    EXPECT_EQ(sound.source, Break::SoundAction::Source::systemLibrary);
    EXPECT_EQ(sound.filename, QString("freedesktop/stereo/bell.oga"));
    EXPECT_EQ(f.page.maintained, before + 1);

    // Volumes are stored rounded to hundredths, halves upwards: 0.456 becomes 0.46 and 0.454
    // becomes 0.45. The smallest case, 0.005, becomes 0.01 and not silence.
    for (const auto& [set, stored] : {std::pair{0.456, 0.46}, {0.454, 0.45}, {0.5, 0.5}, {0.333, 0.33}, {0.005, 0.01}}) {
        f.model.setSoundVolume(sound, set);
        EXPECT_DOUBLE_EQ(sound.volume, stored) << set;
    }
}

TEST(SoundPathsCache, ListsSoundFilesDeepInFinderOrderWithoutFollowingFolderLinks) {
    QTemporaryDir root;
    const QString folder = root.filePath("Sounds");
    // Makes the parent folders first, so that a nested name such as stereo/deep/x.FLAC can be
    // created. The files stay empty, since the scan goes by their names.
    const auto touch = [&](const QString& relative) {
        QDir().mkpath(QFileInfo(folder + "/" + relative).path());
        QFile file(folder + "/" + relative);
        file.open(QIODevice::WriteOnly);
    };
    // The names mix upper and lower case and numbers: a2 must come before A10, which a plain
    // comparison of characters would turn round. Endings count in either case, and notes.txt must
    // be left out.
    for (const char* name : {"b.oga", "A10.WAV", "a2.ogg", "notes.txt", "stereo/bell.oga", "stereo/deep/x.FLAC"}) touch(name);
    QDir().mkpath(root.filePath("outside"));
    QFile(root.filePath("outside/out.oga")).open(QIODevice::WriteOnly);
    // This link leads from inside the folder back to its top, so a scan that followed it would
    // meet the same files again and again. The next one leads out of the folder, and following it
    // would list out.oga.
    ASSERT_TRUE(QFile::link(folder, folder + "/stereo/loop"));
    ASSERT_TRUE(QFile::link(root.filePath("outside"), folder + "/away"));
    QStringList relative;
    for (const QString& path : SoundPathsCache::scan(folder)) relative << QDir(folder).relativeFilePath(path);
    EXPECT_EQ(relative, (QStringList{"a2.ogg", "A10.WAV", "b.oga", "stereo/bell.oga", "stereo/deep/x.FLAC"}));

    SoundPathsCache cache;
    EXPECT_EQ(cache.paths(folder).size(), 5);
    // A new scan would now find six files. The cache must still answer with the five of its first
    // listing, while a missing folder gives an empty list.
    touch("late.oga");
    EXPECT_EQ(cache.paths(folder).size(), 5) << "listed once per run";
    EXPECT_TRUE(cache.paths(root.filePath("missing")).isEmpty());
}

TEST(ActionVoices, GroupsByLocaleAndGenderAndChangesOnlyAnActionJustAdded) {
    // Builds one entry of a voice listing with the keys the grouping reads; the identifier is the
    // name after "id.", so it can never be mistaken for the name.
    const auto voice = [](const char* name, const char* locale, const char* gender) {
        return QVariantMap{{"VoiceName", name}, {"VoiceIdentifier", QString("id.") + name},
                           {"VoiceLocaleIdentifier", locale}, {"VoiceGender", gender}};
    };
    // The order matters: Robo stands last and is therefore the voice that a new action without a
    // listed voice takes in the cases below.
    const QList<QVariantMap> voices{voice("Ava", "en_US", "VoiceGenderFemale"), voice("Kal", "en_US", "VoiceGenderMale"),
                                    voice("Robo", "de", "VoiceGenderNeuter")};
    const auto groups = ActionVoices::group(voices);
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].title, "English (United States) — Female");
    EXPECT_EQ(groups[1].title, "English (United States) — Male");
    EXPECT_EQ(groups[2].title, "Deutsch");
    // The language once, then the country: regional language names would repeat the country.
    const std::pair<const char*, const char*> titles[] = {
        {"en_GB", "English (United Kingdom)"}, {"pt_PT", "português (Portugal)"},
        {"de_AT", "Deutsch (Österreich)"},     {"es_MX", "español (México)"},
        {"fr_CA", "français (Canada)"},       {"xx_YY", "xx_YY"},
        {"", "Other Languages"},
    };
    // The neuter gender adds nothing to a title, so these compare the locale's part alone. A
    // locale with no known name shows its code, as xx_YY does, and an empty one goes under "Other
    // Languages".
    for (const auto& [locale, title] : titles)
        EXPECT_EQ(ActionVoices::groupTitle(QString::fromLatin1(locale), "VoiceGenderNeuter"), QString::fromUtf8(title)) << locale;

    struct Case {
        const char* what;
        QString voiceName;
        double rate;
        // Decides whether the listing may write to the action at all; when it is false, the
        // expected values equal the ones put in.
        bool justAdded;
        QString expectedVoice;
        double expectedRate;
        bool changed;
    } cases[] = {
        // A stored action is never rewritten by a listing: the voice's own rate (0) and the
        // desktop's voice (no name) stay what they are.
        {"stored, listed, voice's own rate", "Ava", 0, false, "Ava", 0, false},
        {"stored, listed, rate set", "Ava", 120, false, "Ava", 120, false},
        {"stored, unlisted", "Victoria", 120, false, "Victoria", 120, false},
        {"stored, no voice", "", 0, false, "", 0, false},
        // One the user just added takes a voice of this computer and the defaults.
        {"new, listed", "Ava", 0, true, "Ava", 200, true},
        {"new, unlisted takes the last", "Victoria", 0, true, "Robo", 200, true},
        {"new, no voice takes the last", "", 0, true, "Robo", 200, true},
    };
    for (const Case& c : cases) {
        auto item = BreakBridge::makeBreak();
        auto speech = std::static_pointer_cast<BreakSpeechAction>(addAction(*item, Break::Action::Kind::speech, "V"));
        speech->setVoiceName(c.voiceName);
        speech->setRate(c.rate);
        // Pitch starts at 0 in each case, so the 40 checked below can only come from applyListing.
        // A new "Victoria" thus ends as Robo with rate 200 and pitch 40, and the call returns
        // true.
        speech->setPitch(0);
        EXPECT_EQ(ActionVoices::applyListing(*speech, voices, c.justAdded), c.changed) << c.what;
        EXPECT_EQ(speech->pitch(), c.changed ? 40 : 0) << c.what;
        EXPECT_EQ(speech->voiceName(), c.expectedVoice) << c.what;
        EXPECT_EQ(speech->rate(), c.expectedRate) << c.what;
    }
}
