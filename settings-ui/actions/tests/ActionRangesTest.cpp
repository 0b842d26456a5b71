// The Actions page says each number's range where it is typed, and keeps what is typed within it.
#include "actions/tests/ScriptsFixture.h"
#include "model/break/BreakAction.h"
#include "model/break/BreakBridge.h"
#include "model/break/FadeAction.h"
#include "model/break/FlashScreenAction.h"
#include "model/break/SoundVolumeAction.h"
#include "platform/testing/SequentialUuidSource.h"
#include "settings-ui/actions/ActionRow.h"
#include "settings-ui/actions/ActionsPageController.h"
#include "settings-ui/actions/ActionsPageServices.h"
#include "settings-ui/actions/ActionsView.h"
#include "settings-ui/base/testing/RecordingSettingsHost.h"
#include "settings-ui/controls/LocaleNumberField.h"
#include "settings-ui/interval/IntervalPickerField.h"

#include <QComboBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

// A shown page on a fresh break. The context and scripts are declared before the page, so they are
// built before it and destroyed after it.
struct RangesActionsPage {
    SettingsTestContext t;
    ScriptsFixture scripts;
    std::shared_ptr<ActionsPageServices> services = std::make_shared<ActionsPageServices>();
    std::shared_ptr<BreakBridge> item = BreakBridge::makeBreak();
    std::unique_ptr<ActionsPageController> page;
    QWidget window;

    RangesActionsPage() {
        // Only these three services are set. The function members stay empty, and calling an empty
        // std::function throws, so an action whose row needs voices or an editor would need them
        // filled in first.
        services->scripts = scripts.manager();
        services->uuids = std::make_shared<SequentialUuidSource>();
        services->defaults = t.defaults;
        page = std::make_unique<ActionsPageController>(t.context, services);
        page->setBreakItem(item);
        window.resize(820, 640);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page->view());
        window.show();
        page->maintainPageControls();
    }
    ActionRow* row(int index) const { return page->actionsView()->rows().value(index); }
};

// Selecting everything first makes the text replace the old value: otherwise 3601 typed beside a 0
// would read 03601 or 36010. Return then ends the entry as a user would.
void type(LocaleNumberField* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// The help of a field, or of the nearest holder that has one (the fade's is the whole phrase).
QString helpOf(QWidget* widget) {
    while (widget && widget->toolTip().isEmpty()) widget = widget->parentWidget();
    // When the walk passes the top widget without finding help, the result is an empty string, and
    // the expectation fails instead of crashing.
    return widget ? widget->toolTip() : QString();
}

}  // namespace

// Types one value just outside each end of a field's range and expects the nearest bound in the
// action itself: for milliseconds, 0 is stored as 1 and 60001 as 60000. The actions are added in a
// fixed order, because row numbers, action indices and the static casts all rely on it.
TEST(ActionRanges, EachBoundedFieldSaysTheRangeItKeeps) {
    using Kind = Break::Action::Kind;
    RangesActionsPage f;
    f.page->addBuiltInAction(Kind::fade);
    f.page->addBuiltInAction(Kind::flashScreen);
    f.page->addBuiltInAction(Kind::soundVolume);
    auto& volume = static_cast<Break::SoundVolumeAction&>(*f.item->actions()[2]->action());
    // The amount is typed for the operations that change the volume by or to an amount.
    f.row(2)->findChild<QComboBox*>("operation")->activated(0);

    struct Case {
        int row;
        const char* field;
        const char* range;
        const char* belowTyped;
        const char* aboveTyped;
        // A function rather than a value, so that the action is read again after each entry.
        std::function<double()> stored;
        double belowStored, aboveStored;
    } cases[] = {
        {0, "duration", "From 0 to 3600 seconds.", "-1", "3601",
         [&] { return double(static_cast<Break::FadeAction&>(*f.item->actions()[0]->action()).duration); }, 0, 3600},
        {1, "milliseconds", "From 1 to 60000 milliseconds.", "0", "60001",
         [&] { return double(static_cast<Break::FlashScreenAction&>(*f.item->actions()[1]->action()).milliseconds); }, 1, 60000},
        {2, "amount", "From 0 to 100 percentage points.", "-1", "101", [&] { return volume.amount; }, 0, 100},
        {2, "duration", "From 0 to 3600 seconds.", "-1", "3601", [&] { return volume.duration; }, 0, 3600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " " + c.field);
        auto* field = f.row(c.row)->findChild<LocaleNumberField*>(QLatin1String(c.field));
        ASSERT_TRUE(field);
        // The blank line before the range is part of the check: the range must be the last
        // paragraph, set apart from any help above it.
        EXPECT_TRUE(helpOf(field).endsWith(QStringLiteral("\n\n") + QLatin1String(c.range))) << helpOf(field).toStdString();
        type(field, QLatin1String(c.belowTyped));
        EXPECT_EQ(c.stored(), c.belowStored);
        // The field now holds its lower bound, so an entry that was refused rather than brought
        // down to the maximum would leave that bound and fail here.
        type(field, QLatin1String(c.aboveTyped));
        EXPECT_EQ(c.stored(), c.aboveStored);
    }
    // Covers the offset picker on all three rows. It reads the picker's own tooltip, not one from
    // a parent, and checks the wording without typing anything.
    for (int i = 0; i < 3; ++i) {
        auto* offset = f.row(i)->findChild<IntervalPickerField*>();
        ASSERT_TRUE(offset);
        EXPECT_TRUE(offset->toolTip().endsWith("\n\nFrom 0 to 999 seconds, minutes or hours.")) << offset->toolTip().toStdString();
    }
}
