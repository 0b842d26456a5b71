/*
 * Checks how a document answers hasChanges, and how much work that takes. Three documents take
 * part: a Break, the State it holds, and the Settings. Each test brings a document to a known
 * saved or loaded form, then starts an Encodings watcher, so that only encodings made by
 * hasChanges itself are seen. The tests cover documents just marked as saved, documents touched
 * but equal again, and documents decoded from bytes.
 */
#include "model/break/Action.h"
#include "model/break/Break.h"
#include "model/break/Controls.h"
#include "model/break/Display.h"
#include "model/break/Info.h"
#include "model/break/Local.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/Changes.h"
#include "model/settings/Rules.h"
#include "model/settings/Settings.h"
#include "model/settings/Shortcuts.h"
#include "platform/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <functional>

using namespace lumivex;

namespace {

// The encodings made while it lives, seen through the encoder's timing lines.
class Encodings {
public:
    // setTimingsWanted returns the predicate it replaces, which is kept so that the destructor can
    // put it back; otherwise timing lines would stay switched on for later tests.
    Encodings() : previous_(AbstractJSON::setTimingsWanted([] { return true; })) {}
    ~Encodings() { AbstractJSON::setTimingsWanted(std::move(previous_)); }
    // A copy would restore the predicate a second time, so copying is ruled out.
    Encodings(const Encodings&) = delete;
    Encodings& operator=(const Encodings&) = delete;

    bool any() const { return logs_.contains(QStringLiteral("JSON took ")); }
    void clear() { logs_.clear(); }

private:
    std::function<bool()> previous_;
    testkit::LogCapture logs_;
};

struct Documents {
    // Adds one action, because two of the cases below change actions().front(). The body runs
    // after the member initialisers, so breakModel already exists although it is declared further
    // down.
    Documents() {
        breakModel->addAction(Break::Action::make(Break::Action::Kind::speech, QStringLiteral("SPEAK"),
                                                  std::make_shared<Interval>(0, Interval::Units::second),
                                                  Break::Action::Stage::afterStart));
    }
    std::shared_ptr<Break> breakModel = std::make_shared<Break>();
    Settings settings;
};

}  // namespace

// A document that was just written is not encoded again to learn that nothing changed; whatever
// changes, through a setter or in place in a part the setters never see, is found.
TEST(DocumentChanges, FoundWithoutEncodingTheUnchanged) {
    using Pick = std::function<AbstractJSON&(Documents&)>;
    // The written return type matters: without it the lambda would return a copy of the Break, and
    // the change made later would not reach the document under test.
    const Pick config = [](Documents& d) -> AbstractJSON& { return *d.breakModel; };
    // The state is a document of its own, saved and compared apart from the break that holds it.
    const Pick state = [](Documents& d) -> AbstractJSON& { return *d.breakModel->state(); };
    const Pick settings = [](Documents& d) -> AbstractJSON& { return d.settings; };
    struct Case {
        const char* name;
        Pick document;
        std::function<void(Documents&)> change;
    };
    const Case cases[] = {
        {"break name", config, [](Documents& d) { d.breakModel->info()->setName(QStringLiteral("Walk")); }},
        {"frequency in place", config,
         [](Documents& d) { d.breakModel->schedule()->frequencyInterval()->setAmount(7); }},
        {"end-early interval in place", config,
         [](Documents& d) { d.breakModel->controls()->endEarlyInterval()->setUnits(Interval::Units::hour); }},
        {"start shortcut in place", config,
         [](Documents& d) { d.breakModel->local()->startShortcut()->setKeyCode(12); }},
        {"display theme", config,
         [](Documents& d) { d.breakModel->displays().front()->setThemeName(QStringLiteral("Other")); }},
        {"action offset in place", config,
         [](Documents& d) { d.breakModel->actions().front()->offsetInterval()->setAmount(30); }},
        {"action button title", config,
         [](Documents& d) { d.breakModel->actions().front()->setButtonTitle(QStringLiteral("Go")); }},
        {"new action list", config, [](Documents& d) { d.breakModel->setActions({}); }},
        {"due date in place", state,
         [](Documents& d) {
             // Writes through a reference to the field, so no setter runs and no notification can
             // give the change away.
             auto& due = d.breakModel->state()->dates()->nextDue;
             due = due.addingTimeInterval(60);
         }},
        {"count in place", state, [](Documents& d) { ++d.breakModel->state()->counts()->totalDone; }},
        {"status text", state, [](Documents& d) { d.breakModel->state()->setStatusString(QStringLiteral("reset")); }},
        {"change logging", settings, [](Documents& d) { d.settings.changes()->setLogChanges(true); }},
        {"shortcut in place", settings, [](Documents& d) { d.settings.shortcuts()->skip()->setKeyCode(5); }},
        {"rule in place", settings,
         [](Documents& d) {
             auto& rule = *d.settings.rules()->items().front();
             rule.isEnabled = !rule.isEnabled;
         }},
        {"rule list", settings, [](Documents& d) { d.settings.rules()->setItems({}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh documents for each case, so a change made by one cannot be mistaken for the change
        // of the next.
        Documents documents;
        AbstractJSON& document = c.document(documents);
        // The rule cases need this: one takes the front item, and emptying a list that is already
        // empty would change nothing.
        ASSERT_FALSE(documents.settings.rules()->items().isEmpty());
        // Saving comes before the watcher is made, because this call to json() encodes the
        // document and would otherwise be counted.
        document.markSaved(*document.json());
        Encodings encodings;
        EXPECT_FALSE(document.hasChanges());
        EXPECT_FALSE(encodings.any()) << "an unchanged document was encoded";
        c.change(documents);
        EXPECT_TRUE(document.hasChanges());
    }
}

// Touched but equal again (a value set and set back, a field the document does not write): compared
// once, then not again until something else changes.
TEST(DocumentChanges, TouchedButEqualIsComparedOnce) {
    Documents documents;
    auto& state = *documents.breakModel->state();
    state.markSaved(*state.json());
    Encodings encodings;
    auto& due = state.dates()->nextDue;
    // A copy, not a reference, so it keeps the old date while due moves 60 seconds on and back
    // again.
    const Date before = due;
    due = due.addingTimeInterval(60);
    due = before;
    state.setCurrentPhase(Break::State::Phase::started);  // a session field: never written
    EXPECT_FALSE(state.hasChanges());
    // The answer was no, but it took an encoding to find out, since the document had been touched.
    EXPECT_TRUE(encodings.any());
    encodings.clear();
    EXPECT_FALSE(state.hasChanges());
    EXPECT_FALSE(encodings.any());
    // The remembered answer must not outlive a new change: the raised count has to be found even
    // though the last comparison said equal.
    ++state.counts()->todaySkip;
    EXPECT_TRUE(state.hasChanges());
}

// A document read from a file is compared with the file's bytes once: what it was read from may be
// in another form than its own.
TEST(DocumentChanges, ReadFromAFileComparedOnce) {
    Break original;
    const QByteArray compact = QJsonDocument::fromJson(*original.json()).toJson(QJsonDocument::Compact);
    const auto read = Break::decodeDocument(compact);
    // The compact text holds the same values but differs in its bytes from what the document
    // writes, and it is the bytes that count, so it reports changes straight after reading.
    EXPECT_TRUE(read->hasChanges());
    // Read from the document's own form. The encoding made for the argument is finished before the
    // watcher starts, so the one seen below comes from hasChanges.
    const auto same = Break::decodeDocument(*original.json());
    Encodings encodings;
    EXPECT_FALSE(same->hasChanges());
    EXPECT_TRUE(encodings.any());
    encodings.clear();
    // The first comparison found the bytes equal and that result is kept, so asking again costs no
    // encoding.
    EXPECT_FALSE(same->hasChanges());
    EXPECT_FALSE(encodings.any());
}
