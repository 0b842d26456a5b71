// The Name page's label colour well: it shows the break's colour, and its tool tip stays readable
// on the tool tip's own colours; the pie check box's words fit the smallest window.
#include "core/widgets/ZarvoContainerViewController.h"
#include "settings-ui/BreakDetailController.h"
#include "settings-ui/NamePageController.h"
#include "settings-ui/tests/SettingsFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QToolTip>

namespace lumivex {
namespace {

using testkit::SettingsFixture;

QWidget* namePageShownToolTip() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible()) return widget;
    return nullptr;
}

TEST(NamePage, theLabelColourWellShowsItsColourAndATooltipInTheTooltipsOwnColours) {
    SettingsFixture f({QStringLiteral("A")});
    f.defaults->setObject(QStringLiteral("breakNamePage"), BreakDetailController::breakPageKey);
    auto b = f.bridge(QStringLiteral("A"));
    f.sidebar().handleRowAction(QStringLiteral("select"), b->info()->identifier(), nullptr);
    f.settle();
    auto* pane = qobject_cast<BreakDetailController*>(f.open().detailContainer()->currentViewController());
    ASSERT_NE(pane, nullptr);
    auto* page = qobject_cast<NamePageController*>(pane->pageController());
    ASSERT_NE(page, nullptr);
    const QColor red(220, 20, 60);
    page->labelColorChanged(red);
    QToolButton* well = page->labelColorWell();
    ASSERT_FALSE(well->toolTip().isEmpty());

    // The well's face is the colour.
    const QImage face = well->grab().toImage();
    EXPECT_EQ(face.pixelColor(face.width() / 2, face.height() / 2).name().toStdString(), red.name().toStdString());

    QHelpEvent help(QEvent::ToolTip, QPoint(well->width() / 2, well->height() / 2),
                    well->mapToGlobal(QPoint(well->width() / 2, well->height() / 2)));
    QApplication::sendEvent(well, &help);
    QApplication::processEvents();
    QWidget* tip = namePageShownToolTip();
    ASSERT_NE(tip, nullptr);
    const QImage shown = tip->grab().toImage();
    // Inside the frame, before the text starts.
    const std::string background = shown.pixelColor(2, shown.height() / 2).name().toStdString();
    EXPECT_NE(background, red.name().toStdString());
    EXPECT_EQ(background, QToolTip::palette().color(QPalette::ToolTipBase).name().toStdString());
    QToolTip::hideText();

    // The pie check box says what the pie shows, whole, at the window's smallest size.
    auto& window = f.open();
    window.resize(window.minimumSizeHint().expandedTo(window.minimumSize()));
    f.settle();
    QCheckBox* pie = page->labelShowPieCheck();
    EXPECT_GE(pie->width(), pie->sizeHint().width()) << pie->text().toStdString();
    EXPECT_LE(pie->mapTo(page->view(), QPoint(pie->width(), 0)).x(), page->view()->width());
}

}  // namespace
}  // namespace lumivex
