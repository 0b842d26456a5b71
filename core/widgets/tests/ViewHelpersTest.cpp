/*
 * Checks the view helpers on live widgets: resizing by mask, filling a parent through its layout,
 * magnifying a graphics view, changing opacity, and telling a dark palette from a light one. The
 * mask tests share a small widget tree, rebuilt for each test with its frames and masks already
 * set. Hidden widgets get no resize event until they are shown, so a test either shows the window
 * and waits, or calls resizeSubviews or the layout itself.
 */
#include "core/widgets/ViewHelpers.h"
#include "WidgetPrinters.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLayout>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumivex;

namespace {

// window > panel > field, with a header above the panel, a footer below it, and a note inside the
// panel above the field and one below it.
struct Pane : ::testing::Test {
    // Must come first, since the members after it use it, directly or through panel, as their
    // parent; it also deletes them. Creation order is the sibling order in which the saved masks
    // are listed.
    QWidget window;
    QWidget* header = new QWidget(&window);
    QWidget* panel = new QWidget(&window);
    QWidget* footer = new QWidget(&window);
    QWidget* above = new QWidget(panel);
    QWidget* field = new QWidget(panel);
    QWidget* below = new QWidget(panel);

    void SetUp() override {
        window.resize(400, 300);
        header->setGeometry(0, 0, 400, 40);
        panel->setGeometry(0, 50, 400, 200);
        footer->setGeometry(0, 260, 400, 40);
        above->setGeometry(10, 10, 100, 20);
        field->setGeometry(10, 40, 380, 30);
        below->setGeometry(10, 100, 100, 20);
        setAutoresizingMask(header, FlexibleWidth | FlexibleTopMargin);
        setAutoresizingMask(footer, FlexibleLeftMargin | FlexibleRightMargin | FlexibleHeight);
        setAutoresizingMask(below, FlexibleWidth);
    }
};

}  // namespace

TEST_F(Pane, MasksAroundAViewAndBackExactly) {
    // field; panel, then its other children; the window, then its other children.
    const QList<quint32> saved = zarvo_adjustAutoresizeMasks(field);
    // Seven masks in visiting order: field, panel, above, below, window, header, footer. The list
    // names no widgets, so restoring relies on this order and on an unchanged tree.
    EXPECT_EQ(saved, (QList<quint32>{0, 0, 0, FlexibleWidth, 0, FlexibleWidth | FlexibleTopMargin,
                                     FlexibleLeftMargin | FlexibleRightMargin | FlexibleHeight}));

    EXPECT_EQ(autoresizingMask(field), quint32(FlexibleHeight));
    EXPECT_EQ(autoresizingMask(panel), quint32(FlexibleHeight));
    EXPECT_EQ(autoresizingMask(above), quint32(FlexibleBottomMargin));           // above the field: keeps its top
    EXPECT_EQ(autoresizingMask(below), quint32(FlexibleWidth | FlexibleTopMargin));  // below: keeps its bottom, width bits stay
    // Header and footer change only their vertical bits: the header's top margin becomes a bottom
    // margin, the footer's height becomes a top margin.
    EXPECT_EQ(autoresizingMask(header), quint32(FlexibleWidth | FlexibleBottomMargin));
    EXPECT_EQ(autoresizingMask(footer), quint32(FlexibleLeftMargin | FlexibleRightMargin | FlexibleTopMargin));

    // 60 taller, same width: the panel grows from 200 to 260 and the field from 30 to 90, while
    // the footer moves from 260 to 320 and below from 100 to 160. One call on the window also
    // settles the panel's children.
    window.resize(400, 360);
    resizeSubviews(&window);
    EXPECT_EQ(header->geometry(), QRect(0, 0, 400, 40));
    EXPECT_EQ(panel->geometry(), QRect(0, 50, 400, 260));
    EXPECT_EQ(footer->geometry(), QRect(0, 320, 400, 40));
    EXPECT_EQ(above->geometry(), QRect(10, 10, 100, 20));
    EXPECT_EQ(field->geometry(), QRect(10, 40, 380, 90));
    EXPECT_EQ(below->geometry(), QRect(10, 160, 100, 20));
    resizeSubviews(&window);  // nothing more to do
    EXPECT_EQ(field->geometry(), QRect(10, 40, 380, 90));

    zarvo_restoreAutoresizeMasks(field, saved);
    for (auto [widget, mask] : {std::pair{field, 0u}, std::pair{panel, 0u}, std::pair{above, 0u},
                                std::pair{below, quint32(FlexibleWidth)},
                                std::pair{header, quint32(FlexibleWidth | FlexibleTopMargin)},
                                std::pair{footer, quint32(FlexibleLeftMargin | FlexibleRightMargin | FlexibleHeight)}}) {
        EXPECT_EQ(autoresizingMask(widget), mask) << widget;
    }
}

TEST_F(Pane, MasksShareTheChangeAmongFlexibleParts) {
    window.resize(500, 400);  // 100 wider, 100 taller
    resizeSubviews(&window);
    EXPECT_EQ(header->geometry(), QRect(0, 100, 500, 40));   // width grows, top margin takes the height
    // Both side margins start at 0 and still get 100 / 2 = 50 each.
    EXPECT_EQ(footer->geometry(), QRect(50, 260, 400, 140)); // margins share the width, height grows
    EXPECT_EQ(panel->geometry(), QRect(0, 50, 400, 200));   // no mask: stays put
}

TEST_F(Pane, AVisibleParentFollowsByItself) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    setAutoresizingMask(field, FlexibleWidth);
    // No resizeSubviews call here: resizing the shown panel is enough to pass its extra 50 to the
    // field, 380 to 430.
    panel->resize(450, 200);
    EXPECT_EQ(field->geometry(), QRect(10, 40, 430, 30));
}

TEST(ViewHelpers, ChildrenOfALaidOutParentAreLeftToTheLayout) {
    QWidget parent;
    parent.resize(100, 100);
    auto* child = new QWidget;
    zarvo_addFullyConstrainedSubview(&parent, child);
    // The mask is stored but must not act: it would shift the child right by the 100 the parent
    // gains, while the layout keeps it filling the parent.
    setAutoresizingMask(child, FlexibleLeftMargin);
    EXPECT_EQ(autoresizingMask(child), quint32(FlexibleLeftMargin));
    parent.resize(200, 150);
    resizeSubviews(&parent);
    parent.layout()->activate();
    EXPECT_EQ(child->geometry(), QRect(0, 0, 200, 150));
}

TEST(ViewHelpers, FullSizeSubviewsFillTheView) {
    QWidget view;
    view.resize(320, 200);
    auto* first = new QWidget;
    setAutoresizingMask(first, FlexibleWidth);
    zarvo_addFullyConstrainedSubview(&view, first);
    EXPECT_EQ(first->parentWidget(), &view);
    EXPECT_EQ(autoresizingMask(first), 0u);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(first->geometry(), QRect(0, 0, 320, 200));
    view.resize(500, 260);
    view.layout()->activate();
    EXPECT_EQ(first->geometry(), QRect(0, 0, 500, 260));

    auto* second = new QWidget(&view);
    zarvo_addFullSizeConstraintsForSubview(&view, second);
    // A child created after its parent was shown stays hidden until shown itself, and layouts give
    // hidden widgets no space.
    second->show();
    view.layout()->activate();
    EXPECT_EQ(second->geometry(), QRect(0, 0, 500, 260));  // both may fill it at once
}

TEST(ViewHelpers, ScaleAnswersTheMagnificationItWasGiven) {
    QGraphicsScene scene;
    QGraphicsView view(&scene);
    EXPECT_EQ(zarvo_scalePercent(&view), 100.0);
    EXPECT_EQ(zarvo_scale(&view), QSizeF(1, 1));

    // The scale read back is the inverse of the magnification: 200 percent gives 100 / 200 = 0.5
    // and 125 percent gives 0.8.
    const std::pair<double, QSizeF> cases[] = {{200, {0.5, 0.5}}, {50, {2, 2}}, {125, {0.8, 0.8}}, {100, {1, 1}}};
    for (const auto& [percent, scale] : cases) {
        zarvo_setScalePercent(&view, percent);
        EXPECT_DOUBLE_EQ(zarvo_scalePercent(&view), percent);
        EXPECT_DOUBLE_EQ(view.transform().m11(), percent / 100);  // the view really is magnified so
        EXPECT_DOUBLE_EQ(zarvo_scale(&view).width(), scale.width());
        EXPECT_DOUBLE_EQ(zarvo_scale(&view).height(), scale.height());
    }

    // The setter takes the magnification itself, per axis, so passing it a value read from
    // zarvo_scale does not restore the view unless that value is 1.
    zarvo_setScale(&view, QSizeF(2, 4));
    EXPECT_DOUBLE_EQ(view.transform().m22(), 4.0);
    zarvo_setScale(&view, QSizeF(3, 3));  // not on top of the previous scale
    EXPECT_DOUBLE_EQ(view.transform().m11(), 3.0);
    EXPECT_DOUBLE_EQ(view.transform().m22(), 3.0);

    view.translate(15, 0);
    zarvo_resetScaling(&view);
    EXPECT_DOUBLE_EQ(zarvo_scalePercent(&view), 100.0);
    EXPECT_DOUBLE_EQ(view.transform().m22(), 1.0);

    // A scale that could never be undone is refused.
    for (double percent : {0.0, -50.0, qQNaN(), qInf()}) {
        // The view stands at 100 percent after the reset above, so each refusal must leave it
        // there.
        zarvo_setScalePercent(&view, percent);
        EXPECT_DOUBLE_EQ(zarvo_scalePercent(&view), 100.0) << percent;
    }
}

TEST(ViewHelpers, Opacity) {
    QWidget window;
    auto* child = new QLabel("x", &window);
    EXPECT_TRUE(zarvo_alphaOpaque(child));
    EXPECT_TRUE(zarvo_alphaOpaque(&window));

    zarvo_setAlphaOpaque(child, false);
    EXPECT_FALSE(zarvo_alphaOpaque(child));
    // Window opacity applies only to top-level windows, so a child is faded through an effect.
    // This pointer is used to the end of the test, which holds only while later calls keep the
    // same effect installed.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(child->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->opacity(), 0.0);

    zarvo_setAlphaOpaque(&window, false);
    EXPECT_EQ(window.windowOpacity(), 0.0);
    EXPECT_EQ(window.graphicsEffect(), nullptr);

    setViewAlpha(child, 0.5);
    EXPECT_FALSE(zarvo_alphaOpaque(child));

    // Animated: answered as done at once, reached when the animation ends.
    zarvo_setAlphaOpaque(child, true, true);
    EXPECT_TRUE(zarvo_alphaOpaque(child));
    EXPECT_TRUE(QTest::qWaitFor([&] { return effect->opacity() == 1.0; }, 2000));

    // A later change stops an animation still running.
    setViewAlpha(child, 0.0, 5.0);
    setViewAlpha(child, 0.25);
    // Gives the 5 second fade time to tick; if it were still running it would overwrite 0.25.
    QTest::qWait(50);
    EXPECT_EQ(effect->opacity(), 0.25);
}

TEST(ViewHelpers, DarkAppearanceFollowsThePalette) {
    QWidget view;
    QPalette light;
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    view.setPalette(light);
    EXPECT_FALSE(zarvo_isDark(&view));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    // Both roles are replaced, so the answer must come from the current palette, not from the
    // earlier light one.
    view.setPalette(dark);
    EXPECT_TRUE(zarvo_isDark(&view));
}
