#include "breakhelper/windows/ActionButtonsLayout.h"

#include <gtest/gtest.h>

using namespace lumivex;

namespace {

// Children that take their ideal size when offered at least that width, and the width offered otherwise.
std::vector<ActionButtonsLayout::Child> children(const std::vector<QSizeF>& ideals) {
    std::vector<ActionButtonsLayout::Child> result;
    for (const QSizeF& ideal : ideals)
        result.push_back({[ideal] { return ideal; },
                          [ideal](double w) { return QSizeF(std::min(w, ideal.width()), ideal.height()); }});
    return result;
}

TEST(ActionButtonsLayout, RowsWrapAndAreCentred) {
    const auto frames = ActionButtonsLayout::frames(421, 12, children({{100, 28}, {150, 28}, {200, 28}}));
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], QRectF(79.5, 0, 100, 28));
    EXPECT_EQ(frames[1], QRectF(191.5, 0, 150, 28));
    EXPECT_EQ(frames[2], QRectF(110.5, 40, 200, 28));
    EXPECT_EQ(ActionButtonsLayout::height(frames), 68);
}

TEST(ActionButtonsLayout, EdgeCases) {
    EXPECT_TRUE(ActionButtonsLayout::frames(300, 12, {}).empty());
    EXPECT_EQ(ActionButtonsLayout::height({}), 0);

    // Too wide: offered the whole width, alone on its row; the next child starts a new row.
    auto f = ActionButtonsLayout::frames(300, 12, children({{50, 20}, {500, 30}, {40, 20}}));
    EXPECT_EQ(f[1], QRectF(0, 32, 300, 30));
    EXPECT_EQ(f[2].y(), 74);

    // Exactly filling the row keeps the child on it.
    f = ActionButtonsLayout::frames(212, 12, children({{100, 20}, {100, 20}}));
    EXPECT_EQ(f[1], QRectF(112, 0, 100, 20));

    // Rows of different heights: the next row starts below the tallest child plus the spacing.
    f = ActionButtonsLayout::frames(200, 10, children({{90, 20}, {90, 50}, {90, 20}}));
    EXPECT_EQ(f[0].y(), f[1].y());
    EXPECT_EQ(f[2].y(), 60);
}

}  // namespace
