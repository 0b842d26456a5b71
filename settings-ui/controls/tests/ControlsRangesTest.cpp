// The Controls page says each number's range where it is typed, the range it keeps, and shows a
// break stored out of range as it was read.
#include "model/break/BreakBridge.h"
#include "model/break/Controls.h"
#include "model/break/Display.h"
#include "model/break/Schedule.h"
#include "settings-ui/base/testing/RecordingSettingsHost.h"
#include "settings-ui/controls/ControlsPageController.h"
#include "settings-ui/controls/ControlsView.h"
#include "settings-ui/controls/LocaleNumberField.h"
#include "settings-ui/interval/IntervalPickerField.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

// Hosts one break on a live Controls page so a test can find fields by object name, type into them
// and read the model afterwards. `t` is declared before `page` because members are built in that
// order and `page` takes its context from `t`.
struct RangesPage {
    SettingsTestContext t;
    std::shared_ptr<BreakBridge> item;
    ControlsPageController page{t.context};

    explicit RangesPage(std::shared_ptr<BreakBridge> breakItem) : item(std::move(breakItem)) {
        item->document()->setDisplays({std::make_shared<Break::Display>(QStringLiteral("Clouds"))});
        page.setBreakItem(item);
        page.view()->resize(720, 640);
        // isVisible() is true only when the ancestors are shown too, so the visibility check in
        // the tests depends on this call.
        page.view()->show();
        page.maintainPageControls();
    }
    template <class W>
    W* find(const QString& name) const {
        // Gives null when no child has both this name and this type.
        return page.contentView()->findChild<W*>(name);
    }
    // Types as a user would. The field must exist, as it is used without a null check. Selecting
    // the old text first makes the typed text replace it, and Return ends the edit so the stored
    // value can be read straight after.
    void type(const QString& name, const QString& text) {
        auto* field = find<LocaleNumberField>(name);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
};

}  // namespace

TEST(ControlsRanges, EachBoundedFieldSaysTheRangeItKeeps) {
    struct Case {
        const char* field;
        const char* range;
        const char* belowTyped;  // one under the range, and what is then stored
        qint64 belowStored;
        const char* aboveTyped;  // one over it
        qint64 aboveStored;
        // A pointer to the getter lets one loop read a different stored value for each row.
        qint64 (Break::Controls::*stored)() const;
    } cases[] = {
        {"beginningSeconds", "From 0 to 99 seconds.", "-1", 0, "100", 99, &Break::Controls::beginningSeconds},
        {"endingSeconds", "From 0 to 99 seconds.", "-1", 0, "100", 99, &Break::Controls::endingSeconds},
        {"postponeMinutes1", "From 1 to 999 minutes.", "0", 1, "1000", 999, &Break::Controls::postponeMinutes1},
        {"postponeMinutes2", "From 1 to 999 minutes.", "0", 1, "1000", 999, &Break::Controls::postponeMinutes2},
        {"deferDelaySeconds", "From 1 to 999 seconds.", "0", 1, "1000", 999, &Break::Controls::deferDelaySeconds},
        {"postponeLimit", "From 1 to 999 times.", "0", 1, "1000", 999, &Break::Controls::postponeLimit},
        {"skipLimit", "From 1 to 999 times.", "0", 1, "1000", 999, &Break::Controls::skipLimit},
    };
    RangesPage f(BreakBridge::makeBreak());
    auto& controls = *f.item->document()->controls();
    // The fields that follow a switch take typing only while it is on.
    controls.setDeferDelay(true);
    controls.setLimitPostpone(true);
    controls.setLimitSkip(true);
    // The switches were set on the model, not through the page, so the page has to catch up before
    // the fields are typed into.
    f.page.maintainPageControls();
    if (!f.find<LocaleNumberField>(QStringLiteral("skipLimit"))->isVisible())
        f.find<QPushButton>(QStringLiteral("moreOptionsButton"))->click();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        auto* field = f.find<LocaleNumberField>(QLatin1String(c.field));
        // Stops here on a missing field, since the lines below would dereference null.
        ASSERT_TRUE(field);
        // Only the end of the tool tip is compared, so the text before the blank line is free to
        // change.
        EXPECT_TRUE(field->toolTip().endsWith(QStringLiteral("\n\n") + QLatin1String(c.range))) << field->toolTip().toStdString();
        f.type(QLatin1String(c.field), QLatin1String(c.belowTyped));
        // `controls` was taken from the document before any typing, so this checks that the page
        // edits that same object. Typing "0" into postponeMinutes1 must store 1, and "1000" must
        // store 999.
        EXPECT_EQ((controls.*c.stored)(), c.belowStored);
        f.type(QLatin1String(c.field), QLatin1String(c.aboveTyped));
        EXPECT_EQ((controls.*c.stored)(), c.aboveStored);
    }
    auto* endEarly = f.find<IntervalPickerField>(QStringLiteral("endEarlyInterval"));
    ASSERT_TRUE(endEarly);
    EXPECT_TRUE(endEarly->toolTip().endsWith("\n\nFrom 1 to 99 seconds, minutes or hours.")) << endEarly->toolTip().toStdString();
}

// Values are broken in the JSON rather than through setters, so it is decoding that has to bring
// them into range: 0 and -3 minutes show as 1, -10 seconds as 0.
TEST(ControlsRanges, ABreakStoredOutOfRangeShowsTheValuesItWasReadAs) {
    Break stored;
    // Starting from a default break's own JSON keeps the rest of the document valid.
    QJsonObject document = QJsonDocument::fromJson(*stored.json()).object();
    QJsonObject controls = document.value("controls").toObject();
    controls.insert("postponeMinutes1", 0);
    controls.insert("postponeMinutes2", -3);
    controls.insert("beginningSeconds", -10);
    // Larger than a 32-bit integer can hold.
    controls.insert("endingSeconds", 99999999999.0);
    // toObject() returned a copy, so the edited controls must be put back.
    document.insert("controls", controls);
    auto breakModel = Break::decodeDocument(QJsonDocument(document).toJson());
    RangesPage f(std::make_shared<BreakBridge>(breakModel));
    EXPECT_EQ(f.find<LocaleNumberField>(QStringLiteral("postponeMinutes1"))->text(), "1");
    EXPECT_EQ(f.find<LocaleNumberField>(QStringLiteral("postponeMinutes2"))->text(), "1");
    EXPECT_EQ(f.find<LocaleNumberField>(QStringLiteral("beginningSeconds"))->text(), "0");
    EXPECT_EQ(f.find<LocaleNumberField>(QStringLiteral("endingSeconds"))->text(), "99");
}
