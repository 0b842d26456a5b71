#include "breakhelper/windows/WindowServices.h"

#include "platform/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace lumivex;
using namespace lumivex::testkit;

// A compositor too busy to answer within a query's bound names no outputs that time: it is asked
// again, up to five times in all, so the break is not drawn on every monitor with the default look
// until the monitors next change. Without a compositor one query is all.
TEST(CompositorOutputNames, AskedAgainWhileABusyCompositorNamesNone) {
    const QList<WaylandOutput> named{{QStringLiteral("DP-1"), {}, {}, {0, 0}, {1280, 800}},
                                     {QStringLiteral("HDMI-A-1"), {}, {}, {1280, 0}, {1024, 768}}};
    const struct {
        const char* what;
        bool compositor;
        int emptyAnswers;  // before it names its outputs
        int asks;
        bool named;
    } cases[] = {
        {"names at the first ask", true, 0, 1, true},
        {"none twice, then names", true, 2, 3, true},
        {"none the fourth time, names the fifth", true, 4, 5, true},
        {"never names any", true, 99, 5, false},
        {"no compositor", false, 99, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        int asks = 0;
        const QList<WaylandOutput> outputs = WindowServices::namedOutputs(
            [&] { return ++asks > c.emptyAnswers ? named : QList<WaylandOutput>(); }, c.compositor);
        EXPECT_EQ(asks, c.asks);
        ASSERT_EQ(outputs.size(), c.named ? named.size() : 0);
        if (c.named) {
            EXPECT_EQ(outputs[0].name, QStringLiteral("DP-1"));
            EXPECT_EQ(outputs[1].name, QStringLiteral("HDMI-A-1"));
        }
        const QStringList lines = log.lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const QString& line) {
                                    return line.endsWith(QStringLiteral("The Wayland compositor named no outputs; asking again"));
                                }),
                  c.asks - 1);
    }
}
