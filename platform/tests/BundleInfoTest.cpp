/*
 * Reads the info files of the two programs from the source tree and checks that their identifiers
 * fit together, then checks the process-wide info and the names that may become a shared data
 * folder. The first test loads through BundleInfo::fromFile; the second asks BundleInfo::main,
 * whose contents a ScopedBundleInfo replaces for the length of a block. The last gives the same
 * identifiers to the validity check and to the container lookup, which have to agree on them.
 */
#include "platform/AppGroup.h"
#include "platform/BundleInfo.h"
#include "platform/testing/Printers.h"
#include "platform/testing/ScopedBundleInfo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using lumivex::BundleInfo;
using lumivex::testkit::ScopedBundleInfo;
namespace AppGroup = lumivex::AppGroup;

namespace {

// The macro is joined to the path at compile time, so it has to expand to a string literal.
QString infoFile(const QString& name) {
    return QStringLiteral(LUMIVEX_SOURCE_DIR "/resources/info/") + name;
}

}  // namespace

TEST(BundleInfo, ProgramsShareOneGroupAndNameTheHelper) {
    const auto main = BundleInfo::fromFile(infoFile("lumivex.json"));
    const auto helper = BundleInfo::fromFile(infoFile("lumivex-break.json"));
    ASSERT_TRUE(main && helper);
    for (const BundleInfo& info : {*main, *helper}) {
        for (const char* key : {"CFBundleName", "CFBundleShortVersionString", "CFBundleVersion", "CFBundleIdentifier",
                                "Edition", "ZarvoProductGroupIdentifier", "LumivexBreakIdentifier"}) {
            EXPECT_TRUE(info.stringForKey(key).has_value()) << key;
        }
        EXPECT_TRUE(AppGroup::isValidIdentifier(info.productGroupIdentifier()));
        EXPECT_TRUE(AppGroup::isValidIdentifier(info.bundleIdentifier()));
    }
    EXPECT_EQ(main->productGroupIdentifier(), helper->productGroupIdentifier());
    EXPECT_EQ(main->breakIdentifier(), helper->bundleIdentifier());
    EXPECT_NE(main->bundleIdentifier(), helper->bundleIdentifier());
    // The helper's identifier starts with the group's, so the group prefix recognises both programs.
    EXPECT_TRUE(helper->bundleIdentifier().startsWith(main->productGroupIdentifier()));
}

TEST(BundleInfo, MainIsEmptyWithoutAResourceAndCanBeOverridden) {
    EXPECT_TRUE(BundleInfo::main().infoDictionary().isEmpty()) << "this test program compiles in no Info.json";
    {
        ScopedBundleInfo scoped(QJsonObject{{"CFBundleIdentifier", "com.example.app"}, {"CFBundleVersion", 12}});
        EXPECT_EQ(BundleInfo::main().bundleIdentifier(), QString("com.example.app"));
        // The key is there with the number 12, but the text lookup reports it as absent instead of
        // converting it to "12", and bundleVersion then gives an empty string.
        EXPECT_EQ(BundleInfo::main().stringForKey("CFBundleVersion"), std::nullopt) << "a number is not a text";
        EXPECT_EQ(BundleInfo::main().bundleVersion(), QString());
    }
    EXPECT_TRUE(BundleInfo::main().infoDictionary().isEmpty());
    EXPECT_EQ(BundleInfo::fromFile("/nonexistent/Info.json"), std::nullopt);
}

TEST(AppGroup, ContainerIsAFolderUnderTheDataHome) {
    struct Case {
        const char* identifier;
        bool valid;
    };
    // Accepted names have at least two non-empty parts joined by dots, made of ASCII letters,
    // digits and hyphens. A slash has to be refused because the name becomes a folder name:
    // com.zarvo/../.. would lead out of the data home.
    const Case cases[] = {
        {"com.zarvo.lumivex", true},   {"7QK2MZ9RXV.com.zarvo.lumivex", true}, {"a-b.c-d", true},
        {"lumivex", false},            {"", false},                           {"..", false},
        {"com..zarvo", false},         {".com.zarvo", false},                  {"com.zarvo.", false},
        {"com/zarvo", false},          {"com.zarvo/../..", false},             {"com.zar vo", false},
        {"com.zarvo_lumivex", false},  {"com.zärvo", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppGroup::isValidIdentifier(c.identifier), c.valid) << c.identifier;
        EXPECT_EQ(AppGroup::containerURL(c.identifier).has_value(), c.valid) << c.identifier;
    }
    const auto url = AppGroup::containerURL("com.zarvo.lumivex");
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->isLocalFile());
    // The expected path is built from XDG_DATA_HOME, so the variable has to be set when the test
    // runs.
    EXPECT_EQ(url->toLocalFile(), qEnvironmentVariable("XDG_DATA_HOME") + "/com.zarvo.lumivex/");
    EXPECT_FALSE(QFileInfo::exists(url->toLocalFile())) << "looking it up creates nothing";
}
