/*
 * Checks how a draft is reduced to one text for comparing its states, and how its foreground
 * colour passes between hex text and QColor. The signature is a single string joined with '|', so
 * the tests split it again and read items by position. The volume is checked twice, in the
 * signature and through its own accessor, because both must give the same whole number.
 */
#include "platform/testing/Printers.h"
#include "themes/ThemeDraft.h"

#include <gtest/gtest.h>

#include <limits>

using namespace lumivex;

// Positions matter: moving an item shifts the indexes read below. Names and texts carry stray
// spaces to show that they are trimmed before joining, image names with a comma and texts with a
// newline.
TEST(ThemeDraft, SignatureHasTwentyFiveItemsInOrder) {
    ThemeDraft draft;
    draft.themeName = " Lake \n";
    draft.texts = {" one ", "two"};
    draft.imageNames = {"a.jpg", " b.jpg"};
    draft.youTubeVolume = 49.5;
    draft.scalePercent = 60;
    draft.cycleInterval = 2.5;
    const QStringList items = draft.meaningfulSignature().split('|');
    ASSERT_EQ(items.size(), 25);
    EXPECT_EQ(items[0], "Lake");
    EXPECT_EQ(items[9], "ordered");
    EXPECT_EQ(items[10], "2.5");
    EXPECT_EQ(items[11], "fit");
    EXPECT_EQ(items[12], "60.0");
    EXPECT_EQ(items[13], "a.jpg, b.jpg");
    EXPECT_EQ(items[14], "crossfade");
    EXPECT_EQ(items[15], "-18.0");
    EXPECT_EQ(items[16], "one\ntwo");
    EXPECT_EQ(items[18], "#FFFFFF");
    EXPECT_EQ(items[23], "fixed");
    EXPECT_EQ(items[24], "50");
    // Empty items still keep their place, so an untouched draft splits into the same number of
    // parts.
    EXPECT_EQ(ThemeDraft{}.meaningfulSignature().split('|').size(), 25);
}

// The volume is rounded, halves away from zero; one that no 64-bit integer holds counts as 0.
TEST(ThemeDraft, VolumesReadAsWholeNumbersOrZero) {
    // The edge is 2^63, or 9223372036854775808, one more than a signed 64-bit integer holds, so it
    // reads as 0, while 9.2e18 still fits.
    const struct {
        double volume;
        const char* text;
    } cases[] = {
        {49.5, "50"},
        {49.4, "49"},
        {-0.5, "-1"},
        {9.2e18, "9200000000000000000"},
        {1e21, "0"},
        {-1e21, "0"},
        {9223372036854775808.0, "0"},
        {std::numeric_limits<double>::infinity(), "0"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
    };
    for (const auto& c : cases) {
        ThemeDraft draft;
        draft.youTubeVolume = c.volume;
        EXPECT_EQ(draft.meaningfulSignature().split('|')[24], c.text) << c.volume;
        EXPECT_EQ(QString::number(draft.wholeYouTubeVolume()), c.text) << c.volume;
    }
}

TEST(ThemeDraft, SignatureIgnoresKindAndSurroundingSpace) {
    ThemeDraft a;
    a.themeName = "Lake";
    ThemeDraft b = a;
    b.kind = ThemeKind::image;
    b.themeName = "Lake ";
    b.isNewTheme = true;
    b.hasThumbnailChanges = true;
    EXPECT_EQ(a.meaningfulSignature(), b.meaningfulSignature());
    // A field that does count must change the signature, otherwise the equality above would prove
    // little.
    b.comments = "x";
    EXPECT_NE(a.meaningfulSignature(), b.meaningfulSignature());
}

TEST(ThemeDraft, ReadsColourTexts) {
    struct Case {
        const char* text;
        std::optional<QColor> colour;
    } cases[] = {
        {"#FF0000", QColor(255, 0, 0)},
        {"ff0000", QColor(255, 0, 0)},
        {"  #00ff80\n", QColor(0, 255, 128)},
        {"#FFF", std::nullopt},
        {"#FF00000", std::nullopt},
        {"#FF00G0", std::nullopt},
        {"", std::nullopt},
        // A sign is read as a signed number would be; -1 is every bit set.
        {"-00001", QColor(255, 255, 255)},
        {"+00010", QColor(0, 0, 16)},
        {"-", std::nullopt},
    };
    // Six characters must remain after trimming and dropping an optional '#'. The sign takes one
    // of them: "+00010" is hex 10, so blue is 16, and the low 24 bits of -1 give white.
    for (const Case& c : cases) {
        ThemeDraft draft;
        draft.foregroundColorHex = c.text;
        const auto colour = draft.foregroundColor();
        // Stops the test on a mismatch, so the expected colour is not read below when there is
        // none.
        ASSERT_EQ(colour.has_value(), c.colour.has_value()) << c.text;
        if (colour) {
            EXPECT_EQ(colour->rgb(), c.colour->rgb()) << c.text;
        }
    }
}

TEST(ThemeDraft, WritesColourAsUpperCaseHex) {
    ThemeDraft draft;
    draft.setForegroundColor(QColor(255, 0, 0));
    EXPECT_EQ(draft.foregroundColorHex, "#FF0000");
    // Half of 255 is 127.5, which is written as 128, hex 80.
    draft.setForegroundColor(QColor::fromRgbF(0.5f, 0.0f, 1.0f));
    EXPECT_EQ(draft.foregroundColorHex, "#8000FF");
    draft.setForegroundColor(QColor::fromHsvF(0.0f, 1.0f, 1.0f));
    EXPECT_EQ(draft.foregroundColorHex, "#FF0000");
    draft.foregroundColorHex = "#123456";
    // A default-built QColor is invalid. It is written as white and replaces the earlier text
    // instead of leaving it.
    draft.setForegroundColor(QColor());
    EXPECT_EQ(draft.foregroundColorHex, "#FFFFFF");
}
