/*
 * Checks several small widget helpers: the background view, the button title drawing, toolbar
 * measurements and the spinner's fade. Painting is judged by rendering into an image and comparing
 * pixels, while the window tests first wait until the window is exposed, because layout and
 * positions are not settled before that. Two local helpers do the rendering and turn colours into
 * comparable text.
 */
#include "core/widgets/ProgressIndicatorHelpers.h"
#include "core/widgets/ToolbarHelpers.h"
#include "core/widgets/ViewHelpers.h"
#include "core/widgets/ZarvoBackgroundView.h"
#include "core/widgets/ZarvoButtonCell.h"
#include "WidgetPrinters.h"

#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumivex;

namespace {

// Colours as 8-bit "#aarrggbb" text: what a pixel can hold, and readable when a test fails.
QString hex(const QColor& color) {
    return color.name(QColor::HexArgb);
}

QImage render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);  // whatever shows through where the view paints nothing
    // DrawChildren alone leaves out the window background, so where the view paints nothing the
    // magenta stays visible.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

}  // namespace

TEST(BackgroundView, PaintsFillAndBorderByItsFlags) {
    const QColor fill = ZarvoBackgroundView::defaultBackgroundColor();
    const QColor border = QColor(Qt::lightGray);
    struct Case {
        bool background, border;
        QColor edge, inside;
    };
    // Each combination of the two flags, with the colour expected on the rim and inside it. With
    // the border off the fill reaches the rim; with the fill off the inside stays magenta.
    const Case cases[] = {
        {true, true, border, fill},
        {true, false, fill, fill},
        {false, true, border, QColor(Qt::magenta)},
        {false, false, QColor(Qt::magenta), QColor(Qt::magenta)},
    };
    for (const Case& c : cases) {
        ZarvoBackgroundView view;
        view.resize(20, 10);
        view.setDrawsBackground(c.background);
        view.setDrawsBorder(c.border);
        const QImage image = render(view);
        // Two opposite corners and a point on the top and left edges. In a 20 by 10 view the last
        // pixel is (19, 9), so a border drawn one pixel too far would be missing there.
        for (QPoint edge : {QPoint(0, 0), QPoint(19, 9), QPoint(10, 0), QPoint(0, 5)})
            EXPECT_EQ(hex(image.pixelColor(edge)), hex(c.edge)) << c.background << c.border << " at " << edge.x() << "," << edge.y();
        // The first pixel in from the corner already has the inside colour, which shows the border
        // is one pixel wide.
        EXPECT_EQ(hex(image.pixelColor(1, 1)), hex(c.inside)) << c.background << c.border;
        EXPECT_EQ(hex(image.pixelColor(10, 5)), hex(c.inside)) << c.background << c.border;
    }
}

TEST(BackgroundView, ColoursDefaultsAndOpacity) {
    ZarvoBackgroundView view;
    EXPECT_FALSE(view.allowMouseDownToMoveWindow());
    EXPECT_TRUE(view.drawsBackground());
    EXPECT_TRUE(view.drawsBorder());
    EXPECT_EQ(view.backgroundColor(), QColor::fromRgbF(0.906f, 0.929f, 0.965f));
    EXPECT_EQ(view.borderColor(), QColor(Qt::lightGray));
    EXPECT_TRUE(view.isOpaque());
    // The answer of isOpaque is worked out on each call, but the attribute is stored, so both are
    // checked after a change of colour.
    EXPECT_TRUE(view.testAttribute(Qt::WA_OpaquePaintEvent));

    // Half transparent: what lies behind shows through, so Qt must not skip painting it.
    view.setBackgroundColor(QColor::fromRgbF(1, 0, 0, 0.5));
    EXPECT_FALSE(view.isOpaque());
    EXPECT_FALSE(view.testAttribute(Qt::WA_OpaquePaintEvent));
    view.setBackgroundColor(Qt::red);
    EXPECT_TRUE(view.isOpaque());
    // An opaque colour does not count while the background is not drawn.
    view.setDrawsBackground(false);
    EXPECT_FALSE(view.isOpaque());
    view.setDrawsBackground(true);

    view.setBackgroundColor(std::nullopt);  // back to the default on the next read
    EXPECT_EQ(view.backgroundColor(), ZarvoBackgroundView::defaultBackgroundColor());
    view.setBorderColor(Qt::blue);
    EXPECT_EQ(view.borderColor(), QColor(Qt::blue));
    view.resize(10, 10);
    // The corner pixel shows that the new border colour is really painted, not just stored.
    EXPECT_EQ(hex(render(view).pixelColor(0, 0)), hex(Qt::blue));
    view.setBorderColor(std::nullopt);
    EXPECT_EQ(view.borderColor(), QColor(Qt::lightGray));
}

TEST(BackgroundView, DraggingInItMovesTheWindowOnlyWhenAllowed) {
    for (bool allowed : {false, true}) {
        QWidget window;
        window.setGeometry(100, 100, 200, 150);
        auto* view = new ZarvoBackgroundView(&window);
        view->setGeometry(0, 0, 200, 150);
        view->setAllowMouseDownToMoveWindow(allowed);
        EXPECT_EQ(view->mouseDownCanMoveWindow(), allowed);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QPoint start = window.pos();

        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseMove(view, QPoint(50, 60));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(50, 60));
        // The pointer goes from (20,20) to (50,60) in the view, so the window should shift by
        // (30,40), or stay put when dragging is not allowed.
        EXPECT_EQ(window.pos(), allowed ? start + QPoint(30, 40) : start) << allowed;
    }
}

TEST(ButtonCell, DrawsTheTitleAndAnswersTheWholeFrame) {
    QPushButton button("Skip");
    ZarvoButtonCell cell;
    QImage image(120, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QRect frame(10, 5, 100, 30);
    // The cell answers the frame it was given, whatever room the text needs.
    EXPECT_EQ(cell.drawTitle(painter, "Skip", frame, &button), frame);
    const QRect textRect = ZarvoButtonCell::drawBaseTitle(painter, "Skip", frame, &button);
    painter.end();
    EXPECT_TRUE(frame.contains(textRect));
    EXPECT_LT(textRect.width(), frame.width());  // the base answer is the text's own, smaller
    bool drew = false;
    // Looks for any pixel that is no longer white and stops at the first one; the returned
    // rectangles alone would not prove that something was drawn.
    for (int y = 0; y < image.height() && !drew; ++y)
        for (int x = 0; x < image.width() && !drew; ++x) drew = image.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_TRUE(drew);
}

TEST(Toolbars, HeightAndItemIndexes) {
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    window.resize(400, 300);
    EXPECT_EQ(zarvo_toolbarHeightForWindow(&window), 0.0);

    QToolBar* toolbar = window.addToolBar("Main");
    toolbar->addAction("General")->setObjectName("general");
    toolbar->addAction("Breaks")->setObjectName("breaks");
    // Repeats the first identifier on purpose: the search below must answer index 0, not 2.
    toolbar->addAction("Again")->setObjectName("general");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_GT(zarvo_toolbarHeightForWindow(&window), 0.0);
    EXPECT_EQ(zarvo_toolbarHeightForWindow(&window), toolbar->height());
    // The toolbar is the only thing above the central widget, so its height is also where that
    // widget begins.
    EXPECT_EQ(zarvo_toolbarHeightForWindow(&window), window.centralWidget()->y());

    toolbar->hide();
    // A hidden toolbar takes no room, although it still belongs to the window.
    EXPECT_EQ(zarvo_toolbarHeightForWindow(&window), 0.0);

    EXPECT_EQ(zarvo_indexOfFirstToolbarItemWithIdentifier(toolbar, "general"), 0);
    EXPECT_EQ(zarvo_indexOfFirstToolbarItemWithIdentifier(toolbar, "breaks"), 1);
    EXPECT_EQ(zarvo_indexOfFirstToolbarItemWithIdentifier(toolbar, "missing"), -1);

    QMainWindow side;
    side.addToolBar(Qt::LeftToolBarArea, new QToolBar("Side"));
    side.show();
    EXPECT_EQ(zarvo_toolbarHeightForWindow(&side), 0.0);  // only toolbars at the top take height
}

TEST(ProgressIndicator, SpinnerFadesIn) {
    QWidget window;
    auto* spinner = new QProgressBar(&window);
    // An equal minimum and maximum of 0 turns a QProgressBar into a busy indicator without a
    // percentage.
    spinner->setRange(0, 0);
    spinner->hide();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    zarvo_startAnimationWithFadeInDuration(spinner, 0.2);
    EXPECT_TRUE(spinner->isVisible());
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(spinner->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_LT(effect->opacity(), 1.0);  // starts transparent
    // Runs the event loop while waiting, which the fade needs to advance. The limit of 3 seconds
    // is far above the 0.2 second fade, so a slow machine does not fail the test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return effect->opacity() == 1.0; }, 3000));

    zarvo_startAnimationWithFadeInDuration(spinner, 0.0);  // no duration: opaque at once
    // Reads through the earlier pointer, so the second call has to keep the same effect; setting
    // another one would delete it.
    EXPECT_EQ(effect->opacity(), 1.0);
}
