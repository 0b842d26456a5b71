/*
 * Checks which group folder is chosen under the generic data location and when that choice is
 * kept. The tests create and delete real folders there, supply the bundle information through a
 * scoped object, and compare the local path of the returned URL. A kept answer is static state
 * shared by all cases, so clean() has to drop it, together with both folders, before each case.
 */
#include "core/GroupContainer.h"

#include "platform/testing/Printers.h"
#include "platform/testing/ScopedBundleInfo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>

using lumivex::GroupContainer;
using lumivex::testkit::ScopedBundleInfo;

namespace {

struct GroupContainerLookup : ::testing::Test {
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString primary = "com.example.primary";

    void SetUp() override { clean(); }
    void TearDown() override { clean(); }
    void clean() {
        GroupContainer::resetCache();
        QDir(folder(primary)).removeRecursively();
        QDir(folder(GroupContainer::fallbackGroupIdentifier)).removeRecursively();
    }
    QString folder(const QString& group) const { return dataHome + "/" + group + "/"; }
    // ASSERT_TRUE leaves only this helper, so after a failed mkpath the calling test still goes
    // on.
    void create(const QString& group) const { ASSERT_TRUE(QDir().mkpath(folder(group))); }
    static std::optional<QString> lookup() {
        const auto url = GroupContainer::groupContainerURL();
        if (!url) return std::nullopt;
        return url->toLocalFile();
    }
};

}  // namespace

TEST_F(GroupContainerLookup, ChoosesByWhichFolderExistsAndKeepsTheAnswer) {
    struct Case {
        const char* name;
        bool primaryExists, fallbackExists;
        bool expectFallback;
    };
    const Case cases[] = {
        {"primary exists", true, false, false},
        {"primary exists, fallback too", true, true, false},
        {"only the fallback exists", false, true, true},
        {"neither exists", false, false, false},
    };
    ScopedBundleInfo info(QJsonObject{{"ZarvoProductGroupIdentifier", primary}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clean();
        if (c.primaryExists) create(primary);
        if (c.fallbackExists) create(GroupContainer::fallbackGroupIdentifier);
        const QString expected = folder(c.expectFallback ? GroupContainer::fallbackGroupIdentifier : primary);
        EXPECT_EQ(lookup(), expected);
        // The condition holds only for the case where neither folder exists: the lookup names the
        // primary path but must not create it.
        EXPECT_FALSE(!c.primaryExists && !c.expectFallback && QDir(expected).exists()) << "nothing is created";

        // Kept for the process, whatever happens to the folders afterwards.
        QDir(folder(primary)).removeRecursively();
        // With the primary gone and the fallback present, a fresh lookup would choose the
        // fallback, so an unchanged primary answer can only be the kept one.
        create(GroupContainer::fallbackGroupIdentifier);
        EXPECT_EQ(lookup(), expected);
    }
}

TEST_F(GroupContainerLookup, WithoutAUsableIdentifierOnlyTheFallbackCanAnswer) {
    // A missing identifier, a number in place of text and a text that would lead out of the data
    // folder are all treated as no identifier.
    for (const QJsonObject& dictionary : {QJsonObject{}, QJsonObject{{"ZarvoProductGroupIdentifier", 7}},
                                          QJsonObject{{"ZarvoProductGroupIdentifier", "../escape"}}}) {
        SCOPED_TRACE(QJsonDocument(dictionary).toJson(QJsonDocument::Compact).toStdString());
        ScopedBundleInfo info(dictionary);
        clean();
        EXPECT_EQ(lookup(), std::nullopt);
        // Nothing was kept, so a later call looks again and finds the fallback once it exists.
        create(GroupContainer::fallbackGroupIdentifier);
        EXPECT_EQ(lookup(), folder(GroupContainer::fallbackGroupIdentifier));
    }
}
