// The Name page's label colour chosen in the colour dialog, as a user does: OK with nothing changed
// leaves the break as it was, however finely its stored colour is written; another colour is taken.
#include "core/ColorComponents.h"
#include "core/widgets/ZarvoContainerViewController.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakInfo.h"
#include "settings-ui/BreakDetailController.h"
#include "settings-ui/NamePageController.h"
#include "settings-ui/tests/SettingsFixture.h"

#include <QColorDialog>

namespace lumivex {
namespace {

using testkit::SettingsFixture;

// The dialog the label colour well opens.
QColorDialog* openLabelColourDialog(NamePageController& page) {
    page.labelColorWell()->click();
    QApplication::processEvents();
    return page.view()->findChild<QColorDialog*>();
}

TEST(LabelColourDialog, okWithNoColourChangedWritesNothingAndAnotherColourIsTaken) {
    SettingsFixture f({QStringLiteral("A")});
    f.defaults->setObject(NamePageController::identifier(), BreakDetailController::breakPageKey);
    const auto b = f.bridge(QStringLiteral("A"));
    // Components no 8-bit channel holds exactly, as an earlier version or another machine wrote them.
    b->info()->setLabel(ColorComponentsBridge(0.123456789, 0.654321, 0.7777777, 0.9876));
    b->document()->markSaved(b->document()->json().value_or(QByteArray()));
    const ColorComponents stored = b->info()->label()->components();
    f.sidebar().handleRowAction(QStringLiteral("select"), b->info()->identifier(), nullptr);
    f.settle();
    auto* pane = qobject_cast<BreakDetailController*>(f.open().detailContainer()->currentViewController());
    auto* page = pane ? qobject_cast<NamePageController*>(pane->pageController()) : nullptr;
    ASSERT_NE(page, nullptr);

    QColorDialog* dialog = openLabelColourDialog(*page);
    ASSERT_NE(dialog, nullptr);
    dialog->accept();
    f.settle(1.5);
    EXPECT_EQ(b->info()->label()->components(), stored);
    EXPECT_FALSE(b->hasChanges());
    EXPECT_EQ(f.host->count(QStringLiteral("saveBreak A")), 0);

    dialog = openLabelColourDialog(*page);
    ASSERT_NE(dialog, nullptr);
    dialog->setCurrentColor(QColor(220, 20, 60));
    dialog->accept();
    f.settle(1.5);
    EXPECT_EQ(b->info()->label()->color().rgb(), QColor(220, 20, 60).rgb());
    EXPECT_EQ(f.host->count(QStringLiteral("saveBreak A")), 1);
}

}  // namespace
}  // namespace lumivex
