// The sound performer and the fades it shares with its fade face.
#include "actions/tests/ActionsFixture.h"

#include "model/break/BreakFadeAction.h"
#include "model/break/BreakSoundAction.h"
#include "model/break/SoundAction.h"

#include "platform/testing/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

struct SoundFixture : ActionsFixture {
    QTemporaryDir group;
    std::shared_ptr<BreakBridge> bridge = makeBreak();
    SoundFixture() { Break::SoundAction::setGroupFolderProvider([this]() -> std::optional<QString> { return group.path(); }); }
    // The provider captures this fixture and outlives it unless replaced, so a later lookup would
    // reach into a destroyed object. The body of the destructor runs before the temporary folder
    // is removed.
    ~SoundFixture() { Break::SoundAction::setGroupFolderProvider(nullptr); }

    std::shared_ptr<BreakSoundAction> soundAction(const QString& id, double volume = 0.8) {
        auto action = addAction<BreakSoundAction>(bridge, 1, 0, id);
        action->setSource(20);
        action->setFilename(id + QStringLiteral(".wav"));
        action->setVolume(volume);
        // The player accepts a file when its path is in this list; nothing is written to disk.
        // Tests for a sound that cannot start clear the list after making the action, since this
        // line would add the path again.
        player->existingFiles << action->url()->toLocalFile();
        return action;
    }
    std::shared_ptr<BreakFadeAction> fadeAction(const QString& id, qint64 seconds) {
        auto action = addAction<BreakFadeAction>(bridge, 1, 0, id);
        action->setDuration(seconds);
        return action;
    }
};

}  // namespace

TEST(SoundPerformer, ASecondSoundStopsTheFirstBeforeItStarts) {
    SoundFixture f;
    f.manager->performAction(f.soundAction("one"));
    f.manager->performAction(f.soundAction("two"));
    // "stopped one" comes before "started two", so whoever follows the notices never sees two
    // sounds at once.
    EXPECT_EQ(f.notices, (QStringList{"started one", "stopped one", "started two"}));
    EXPECT_TRUE(f.manager->isPerformingActionWithClass("BreakSoundAction"));
    f.sound->stop();
    f.sound->stop();
    EXPECT_EQ(f.notices.last(), "stopped two");
    EXPECT_EQ(f.notices.size(), 4) << "stop while idle posts nothing";
}

TEST(SoundPerformer, ASoundThatDoesNotStartPostsNothing) {
    SoundFixture f;
    auto action = f.soundAction("refused");
    // Without its path in the list the player has no sound to start, and the performer must stay
    // idle instead of announcing a start.
    f.player->existingFiles.clear();
    f.manager->performAction(action);
    EXPECT_TRUE(f.notices.isEmpty());
    EXPECT_FALSE(f.sound->playing());
}

TEST(SoundPerformer, ASoundServerThatIsGoneCostsThatSoundAloneWithOneLine) {
    SoundFixture f;
    LogCapture log;
    // The file is known here, but playing it is refused. That failure costs one error line and no
    // notice.
    f.player->soundsRefuseToPlay = true;
    f.manager->performAction(f.soundAction("silent"));
    EXPECT_TRUE(f.notices.isEmpty());
    EXPECT_FALSE(f.sound->playing());
    ASSERT_EQ(log.errors().size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(log.errors()[0].contains("Unable to play the sound of action silent")) << log.errors()[0].toStdString();

    // The same performer has to work again once the player does, and the count of errors staying
    // at one shows that nothing was carried over.
    f.player->soundsRefuseToPlay = false;
    f.manager->performAction(f.soundAction("heard"));
    EXPECT_EQ(f.notices, QStringList{"started heard"});
    EXPECT_EQ(log.errors().size(), 1);
}

TEST(SoundPerformer, AFadeLowersTheVolumeInQuarterSecondStepsAndEndsBoth) {
    SoundFixture f;
    f.manager->performAction(f.soundAction("music", 0.8));
    f.manager->performAction(f.fadeAction("fade", 10));
    // Ten seconds in quarter-second steps are 40 steps, and 0.8 / 40 = 0.02.
    EXPECT_NEAR(f.sound->fadeDecrement(), 0.02, 1e-12);
    EXPECT_TRUE(f.manager->isPerformingActionWithClass("BreakFadeAction"));
    const auto sound = f.player->last();
    // The first step is taken when the fade starts, not a quarter second later: 0.8 - 0.02 = 0.78.
    EXPECT_NEAR(sound->volume(), 0.78, 1e-9) << "one step at once";
    // Nine seconds bring 36 more steps, 37 in all, which leaves 0.8 - 0.74 = 0.06, so the sound is
    // still heard. The next 1.5 seconds have room for six steps where three are needed.
    f.queue->advance(9.0);
    EXPECT_TRUE(f.sound->playing());
    f.queue->advance(1.5);
    EXPECT_FALSE(f.sound->playing());
    // About 40 changes are expected. The bounds allow for a few more or less, since 0.02
    // subtracted again and again is not exact in floating point.
    EXPECT_GE(sound->volumeChanges.size(), 39u);
    EXPECT_LE(sound->volumeChanges.size(), 42u);
    // The sound ends before the fade that silenced it.
    EXPECT_EQ(f.notices, (QStringList{"started music", "started fade", "stopped music", "stopped fade"}));
}

TEST(SoundPerformer, AReplacedFadeReportsItsEndBeforeTheNewOneBegins) {
    SoundFixture f;
    f.manager->performAction(f.soundAction("music", 0.8));
    auto first = f.fadeAction("first", 10);
    auto second = f.fadeAction("second", 2);
    bool firstDone = false;
    // Only the first fade has a completion. Being replaced must still call it, or whoever started
    // the fade by hand would wait forever.
    f.manager->performManualAction(first, [&](std::optional<ActionError>) { firstDone = true; });
    f.manager->performAction(second);
    f.queue->runPending();
    EXPECT_TRUE(firstDone) << "a manual fade that was replaced still completes";
    // There is no "stopped music" here: replacing a fade leaves the sound playing for the new fade
    // to finish.
    EXPECT_EQ(f.notices, (QStringList{"started music", "started first", "stopped first", "started second"}));
    // The timer of the first fade has to be gone, or both would lower the same volume.
    EXPECT_EQ(f.timers->activeTimerCount(), 1);
    f.queue->advance(3);
    // The first four notices were checked above, so only those that came after the advance are
    // compared. The two-second fade is over within the three seconds.
    EXPECT_EQ(f.notices.mid(4), (QStringList{"stopped music", "stopped second"}));
}

TEST(SoundPerformer, AFadeWithoutLengthSilencesAtOnce) {
    // A negative length is handled like zero: the volume goes straight to 0.0 and no timer is
    // started, yet the notices are the same as for a fade that took time.
    for (qint64 seconds : {0LL, -5LL}) {
        SoundFixture f;
        f.manager->performAction(f.soundAction("music"));
        f.manager->performAction(f.fadeAction("fade", seconds));
        EXPECT_FALSE(f.sound->playing()) << seconds;
        EXPECT_EQ(f.player->last()->volume(), 0.0);
        EXPECT_EQ(f.timers->activeTimerCount(), 0) << seconds;
        EXPECT_EQ(f.notices, (QStringList{"started music", "started fade", "stopped music", "stopped fade"}));
    }
}

TEST(SoundPerformer, AFadeWhileNothingPlaysDoesNothing) {
    SoundFixture f;
    // With no sound to lower, the fade does not count as started, so it posts neither a start nor
    // an end.
    f.manager->performAction(f.fadeAction("fade", 3));
    EXPECT_TRUE(f.notices.isEmpty());
    EXPECT_EQ(f.timers->activeTimerCount(), 0);
}

TEST(SoundPerformer, ASoundEndingByItselfReportsItsEnd) {
    SoundFixture f;
    f.manager->performAction(f.soundAction("short"));
    // The player reports the end here without a call to stop(), and the performer has to post the
    // notice and become idle on its own.
    f.player->last()->finishPlaying();
    EXPECT_EQ(f.notices, (QStringList{"started short", "stopped short"}));
    EXPECT_FALSE(f.sound->playing());
}

TEST(SoundPerformer, ASoundFileThatCannotBeReadIsLoggedOnceABreak) {
    // Run by the pass as it is (untracked) and through its completion (tracked).
    for (const bool tracked : {false, true}) {
        SCOPED_TRACE(tracked ? "tracked" : "untracked");
        SoundFixture f;
        LogCapture log;
        auto action = f.soundAction("chime");
        const QString path = action->url()->toLocalFile();
        f.player->existingFiles.clear();
        f.bridge->document()->state()->setSessionDeleteWhenDone(tracked);
        const auto missingLines = [&] {
            return log.lines().filter(QStringLiteral("the sound file is missing")).size();
        };

        // Each round is one break. Five passes a second apart meet the same missing file, but the
        // log may grow by one line in each round, which makes the expected count equal to the
        // cycle number.
        for (int cycle = 1; cycle <= 2; ++cycle) {
            f.bridge->state()->setCurrentPhase(3);
            f.bridge->state()->setLastStartedDate(f.now());
            for (int pass = 0; pass < 5; ++pass) {
                f.manager->performActionsForBreaks({f.bridge}, false);
                f.queue->advance(1);
            }
            EXPECT_EQ(missingLines(), cycle);
            // The break is marked as done, and the next pass takes its phase back to 0. The
            // following round then has to log the missing file anew, so a message held back for
            // good would fail there.
            f.bridge->state()->setCurrentPhase(5);
            f.bridge->state()->setLastDoneDate(f.now());
            f.manager->performActionsForBreaks({f.bridge}, false);
            ASSERT_EQ(f.bridge->state()->currentPhase(), 0) << "a new cycle";
        }
        const QStringList lines = log.lines().filter(QStringLiteral("the sound file is missing"));
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines[0].contains(path)) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(
            QStringLiteral("LumivexAction error 5: Unable to play this sound. Check its file in Actions.")))
            << lines[0].toStdString();
        EXPECT_FALSE(f.sound->playing());
    }

    // A file that is there but does not read as a sound says so instead.
    SoundFixture f;
    LogCapture log;
    auto action = f.soundAction("broken");
    const QString path = action->url()->toLocalFile();
    // The player still refuses the sound, but an empty file now lies at the path. The message
    // therefore depends on what is on disk, not on the refusal alone.
    f.player->existingFiles.clear();
    // The folder for the sound does not exist yet, because making the action only works out a
    // path.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    f.manager->performAction(action);
    EXPECT_EQ(log.lines().filter(QStringLiteral("the sound file cannot be read")).size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("the sound file is missing")));
}
