/*
 * Checks the text handling behind YouTube themes in both directions: reading start times, pasted
 * links, query strings and hosted player addresses, and building a player address from a draft and
 * its validation result. The parsers are checked mostly with tables that pair an input with its
 * expected value, where an empty optional means nothing usable was found. The builder's output is
 * examined with Qt's own QUrlQuery and also passed back through parseHostedYouTubeURL, so the
 * writing and reading sides must agree on names and escaping. The tests share no state.
 */
#include "themes/editor/YouTubeThemeURL.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using namespace YouTubeThemeURL;

// Digits collect into a number until a unit closes it, and digits left at the end count as
// seconds: "1h2m3s" is 3600 + 120 + 3 = 3723, and "1m30" is 60 + 30 = 90. No value and zero are
// different answers: a unit without digits gives none, while "abc" and "-5" give 0.
TEST(YouTubeThemeURL, ReadsStartTimesAsTyped) {
    const struct {
        std::optional<QString> text;
        std::optional<qint64> seconds;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"90", 90},
        {"+90", 90},
        {"-5", 0},
        {" 90 ", 90},
        {"1h", 3600},
        {"2m", 120},
        {"1h2m3s", 3723},
        {"1m30", 90},
        {"m", std::nullopt},
        {"1:30", 130},  // the colon is skipped and the digits run together
        {"1H", 1},      // only lower-case units count
        {"abc", 0},
        // Beyond 64 bits: nothing before a unit, ignored at the end, and never a crash.
        {"99999999999999999999m", std::nullopt},
        {"5s99999999999999999999", 5},
        {"9223372036854775807h", std::nullopt},
        {"9223372036854775807s1s", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseStartSeconds(c.text), c.seconds) << c.text.value_or("(none)").toStdString();
}

// Text without a scheme is trimmed and taken as a video id, unless it looks like a link, as
// "youtu.be/abc" does. In a link, an id in the path beats "v", and whichever of "t" and "start"
// comes first in the query sets the time. A link that yields neither a video nor a list gives no
// result.
TEST(YouTubeThemeURL, RecognisesIdsAndLinks) {
    const struct {
        QString text;
        std::optional<ParsedLink> link;
    } cases[] = {
        {"", std::nullopt},
        {"dQw4w9WgXcQ", ParsedLink{"dQw4w9WgXcQ", "", std::nullopt}},
        {"  any text at all  ", ParsedLink{"any text at all", "", std::nullopt}},
        {"https://YOUTU.BE/abc?t=1m30s", ParsedLink{"abc", "", 90}},
        {"https://www.youtube.com/watch?v=abc&list=PL1&start=15", ParsedLink{"abc", "PL1", 15}},
        {"https://www.youtube.com/watch?start=15&t=20&v=abc", ParsedLink{"abc", "", 15}},
        {"https://www.youtube.com/watch?t=20&start=15&v=abc", ParsedLink{"abc", "", 20}},
        {"https://www.youtube.com/embed/", std::nullopt},
        {"https://www.youtube.com/embed/?list=PL2", ParsedLink{"", "PL2", std::nullopt}},
        {"https://www.youtube.com/shorts/xyz?v=other", ParsedLink{"xyz", "", std::nullopt}},
        {"https://example.org/embed/abc", ParsedLink{"abc", "", std::nullopt}},
        {"youtu.be/abc", std::nullopt},  // no scheme, so no host
        {"https://www.youtube.com/playlist?list=PL3", ParsedLink{"", "PL3", std::nullopt}},
        {"https://www.youtube.com/watch?list", std::nullopt},
        {"https://www.youtube.com/watch?v=abc&t=zz", ParsedLink{"abc", "", 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseYouTubeInput(c.text), c.link) << c.text.toStdString();
}

TEST(YouTubeThemeURL, ReadsQueriesLeavingBrokenEncodingAsItIs) {
    // "a" appears twice to show that the last value wins, and "e" sits behind the "#", where the
    // query has already ended.
    const auto values = queryValues("https://x/?a=1&&b=two+words&c&a=3&d=%41%42#e=5");
    EXPECT_EQ(values.value("a"), "3");
    EXPECT_EQ(values.value("b"), "two words");
    // Tested apart from the value, since value() returns an empty string for a missing key too.
    EXPECT_TRUE(values.contains("c"));
    EXPECT_EQ(values.value("c"), "");
    EXPECT_EQ(values.value("d"), "AB");
    EXPECT_FALSE(values.contains("e"));
    // "%+o" is no valid escape, so the whole value stays raw: even its plus is kept, unlike the
    // one in "two+words".
    EXPECT_EQ(queryValues("https://x/?k=50%+off").value("k"), "50%+off");
    EXPECT_EQ(queryValues("https://x/?k=%FF").value("k"), "%FF");  // not UTF-8
    EXPECT_TRUE(queryValues("no query").isEmpty());
    EXPECT_TRUE(queryValues("https://x/?#a=1").isEmpty());
}

// A video or list id makes an address count, not its host. Without a "start" item the start is
// random, but an empty "start=" means a fixed start with no seconds. A volume that is no number or
// too large becomes 0, while -7 passes through unclamped.
TEST(YouTubeThemeURL, RecognisesHostedPlayerAddresses) {
    const struct {
        QString text;
        std::optional<HostedURL> hosted;
    } cases[] = {
        {"  ", std::nullopt},
        {"https://www.zarvo.com/lumivex/themes/youtube/?title=x", std::nullopt},
        {"https://any/?v=abc&title=My+Title&vol=40&start=90",
         HostedURL{"abc", "", "My Title", 40, false, 90}},
        {"https://any/?list=PL1", HostedURL{"", "PL1", "", 0, true, std::nullopt}},
        {"https://any/?v=abc&start=", HostedURL{"abc", "", "", 0, false, std::nullopt}},
        {"https://any/?v=abc&vol=-7&start=random", HostedURL{"abc", "", "", -7, true, std::nullopt}},
        {"https://any/?v=abc&vol=99999999999999999999", HostedURL{"abc", "", "", 0, true, std::nullopt}},
        {"https://any/?v=abc&vol=loud", HostedURL{"abc", "", "", 0, true, std::nullopt}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseHostedYouTubeURL(c.text), c.hosted) << c.text.toStdString();
}

TEST(YouTubeThemeURL, BuildsThePlayerAddressWithItsItemsInOrder) {
    const MakerSite site;
    ThemeDraft draft;
    // Halfway between two whole numbers, so the expected "vol" of 50 pins the rounding.
    draft.youTubeVolume = 49.5;
    draft.youTubeRandomStart = false;
    // A blank credits address gives way to the author's, which is trimmed before it goes into
    // "url".
    draft.creditsURL = "   ";
    draft.authorURL = " https://me.example/a b ";
    ThemeValidationResult result;
    // Serves as the title only while youTubeTitle is empty; "Waves" replaces it further down.
    result.normalizedName = "Beach & Sea";
    result.youTubeVideoID = "abc";
    result.youTubeStartSeconds = 90;

    const QUrl url(youTubeThemeURL(draft, result, site));
    EXPECT_TRUE(url.toString().startsWith(baseURL(site)));
    EXPECT_EQ(baseURL(site), "https://www.zarvo.com/lumivex/themes/youtube/");
    // QUrlQuery does not turn a plus into a space, so the expected spaces also show that the
    // builder writes them as percent escapes.
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    const QList<QPair<QString, QString>> expected{
        {"v", "abc"},   {"title", "Beach & Sea"}, {"url", "https://me.example/a b"}, {"vol", "50"}, {"mute", "0"},
        {"start", "90"}, {"controls", "0"},        {"loop", "1"},                     {"cc", "0"},   {"fs", "0"}};
    // Comparing lists rather than looking up keys makes the order of the items part of the check.
    EXPECT_EQ(items, expected);
    // What the editor reads back from it.
    const auto hosted = parseHostedYouTubeURL(url.toString());
    ASSERT_TRUE(hosted);
    EXPECT_EQ(hosted->title, "Beach & Sea");
    EXPECT_EQ(hosted->startSeconds, 90);

    // Rounds to 0, and a volume of 0 also sets "mute" to 1.
    draft.youTubeVolume = 0.4;
    draft.youTubeRandomStart = true;
    // With no video id the list moves to the front of the query.
    result.youTubeVideoID.clear();
    result.youTubeListID = "PL1";
    result.youTubeTitle = "Waves";
    const auto quiet = QUrlQuery(QUrl(youTubeThemeURL(draft, result, site))).queryItems(QUrl::FullyDecoded);
    EXPECT_EQ(quiet.value(0), (QPair<QString, QString>{"list", "PL1"}));
    EXPECT_EQ(quiet.value(1), (QPair<QString, QString>{"title", "Waves"}));
    EXPECT_TRUE(QUrlQuery(QUrl(youTubeThemeURL(draft, result, site))).hasQueryItem("url"));
    EXPECT_EQ(QUrlQuery(QUrl(youTubeThemeURL(draft, result, site))).queryItemValue("vol"), "0");
    EXPECT_EQ(QUrlQuery(QUrl(youTubeThemeURL(draft, result, site))).queryItemValue("mute"), "1");
    // The result still holds 90 seconds from above, so this shows that the random start takes
    // precedence.
    EXPECT_EQ(QUrlQuery(QUrl(youTubeThemeURL(draft, result, site))).queryItemValue("start"), "random");

    draft.youTubeVolume = 1e300;  // never an undefined conversion
    // A volume too large for an integer ends as 0, not as the loudest setting.
    EXPECT_EQ(QUrlQuery(QUrl(youTubeThemeURL(draft, result, site))).queryItemValue("vol"), "0");
}

// What the user typed comes back when the saved theme is opened again: a "%" never passes for an
// escape, nor "&" and "=" for separators, nor "+" for a space.
TEST(YouTubeThemeURL, TypedValuesReadBackFromTheSavedAddress) {
    const MakerSite site;
    const struct {
        QString typed;
        QString readBack;
    } cases[] = {
        {"100%41", "100%41"},
        {"50% off", "50% off"},
        {"a&b=c", "a&b=c"},
        {"%00 and %zz", "%00 and %zz"},
        {"Bühne #1 / ?x", "Bühne #1 / ?x"},
        {"C++ & 1+1=2", "C++ & 1+1=2"},
        {"+", "+"},
        {"  two  spaces  ", "  two  spaces  "},
        {"#=&%+ 😀 日本", "#=&%+ 😀 日本"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        ThemeDraft draft;
        ThemeValidationResult result;
        result.normalizedName = "Theme";
        // One value fills three items, so a separator left unescaped would spill into the others:
        // "a&b=c" would be cut to "a" and leave a stray item "b".
        result.youTubeVideoID = c.typed;
        result.youTubeListID = c.typed;
        result.youTubeTitle = c.typed;
        const QString address = youTubeThemeURL(draft, result, site);
        // Stops here if the id is not the first item, before the parser's results are looked at.
        ASSERT_TRUE(address.startsWith(baseURL(site) + "?v=")) << address.toStdString();
        const auto hosted = parseHostedYouTubeURL(address);
        ASSERT_TRUE(hosted);
        // Compared with the spaces at both ends intact; ids from a saved address are not trimmed
        // as pasted ones are.
        EXPECT_EQ(hosted->videoID, c.readBack);
        EXPECT_EQ(hosted->listID, c.readBack);
        EXPECT_EQ(hosted->title, c.readBack);
        // The address survives its own URL form unchanged, as the theme's page will get it.
        EXPECT_EQ(QUrl(address, QUrl::StrictMode).toString(QUrl::FullyEncoded), address);
    }
}

}  // namespace
}  // namespace lumivex
