#include "themes/web/PageLoads.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

// The engine tells of a refused navigation after the fact, perhaps once the view has begun a load
// of its own: the refusal belongs to the load it came in, and only that load can end with it.
TEST(PageLoads, ARefusalBelongsToTheLoadItCameIn) {
    PageLoads loads;
    const quint64 first = loads.begin();
    const QUrl link("lumivex://break/skip");
    loads.refuse(link);
    const quint64 second = loads.begin();
    EXPECT_NE(first, second);

    // The report on the refusal arrives now: about the first load, which is no longer the view's.
    EXPECT_TRUE(loads.isRefusal(link));
    EXPECT_EQ(loads.takeRefusal(link), first);
    EXPECT_FALSE(loads.isPending(first));
    EXPECT_TRUE(loads.isPending(second));
    EXPECT_FALSE(loads.isRefusal(link)) << "told of once";
    EXPECT_EQ(loads.takeRefusal(link), std::nullopt);

    // An address the old page refused is judged as it was then, though the new page would allow it;
    // a report on it that was no refusal is the new load's own.
    const QUrl site("https://example.org/");
    loads.refuse(site);
    EXPECT_EQ(loads.takeRefusal(site), second);
    EXPECT_FALSE(loads.isRefusal(site));

    loads.end();
    EXPECT_FALSE(loads.isPending(second));
}

TEST(PageLoads, RefusalsAreToldOfInTheirOrderAndAPageThatKeepsTryingCannotGrowThem) {
    PageLoads loads;
    const quint64 first = loads.begin();
    const QUrl link("lumivex://settings");
    loads.refuse(link);
    loads.refuse(link);
    const quint64 second = loads.begin();
    loads.refuse(link);
    EXPECT_EQ(loads.takeRefusal(link), first);
    EXPECT_EQ(loads.takeRefusal(link), second);
    EXPECT_EQ(loads.takeRefusal(link), std::nullopt) << "the same refusal twice in one load is one";

    for (int i = 0; i < 1000; ++i) loads.refuse(QUrl(QStringLiteral("lumivex://x/%1").arg(i)));
    int left = 0;
    for (int i = 0; i < 1000; ++i)
        if (loads.isRefusal(QUrl(QStringLiteral("lumivex://x/%1").arg(i)))) ++left;
    EXPECT_LE(left, 16);
    EXPECT_TRUE(loads.isRefusal(QUrl("lumivex://x/999"))) << "the latest are kept";
}

}  // namespace
}  // namespace lumivex
