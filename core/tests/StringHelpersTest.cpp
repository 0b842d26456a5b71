/*
 * Checks the text helpers for numbers, time spans, joined texts, substrings, mappings, versions
 * and Base64, along with printf-like formatting and lenient number reading. Tables pair inputs
 * with expected texts, and the input is usually streamed into the failure message to identify the
 * row. S builds a QString and none is a missing one. QString's == treats null and empty text as
 * equal, so checks that depend on the difference call isNull() as well. The tests share no mutable
 * state and can run in any order.
 */
#include "core/StringHelpers.h"
#include "core/NumberText.h"
#include "platform/testing/Printers.h"
#include "platform/testing/TestValues.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QRegularExpression>

#include <limits>

using namespace lumivex;
using lumivex::testkit::none;
using lumivex::testkit::S;

namespace {

// ---- Numbers and words --------------------------------------------------------------------------

TEST(StringHelpers, PluralWordDependsOnValueAndGivenWords) {
    // The answer is the word alone, without the number. 1 and -1 take the singular, 0 the zero
    // word and other values the plural, which also stands in for a missing zero or singular word.
    // Nothing stands in for a missing plural.
    struct Case {
        qint64 value;
        QString zero, singular, plural, expected;
    };
    const QString zero = S("none"), one = S("item"), many = S("items");
    const Case cases[] = {
        {0, zero, one, many, zero},
        {0, none, one, many, many},  // no zero word: plural
        {1, zero, one, many, one},
        {-1, zero, one, many, one},
        {2, zero, one, many, many},
        {-2, zero, one, many, many},
        {1, zero, none, many, many},  // no singular word: plural
        {5, zero, one, none, none},   // plural may be missing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zarvo_stringWithIntegerValue(c.value, c.zero, c.singular, c.plural), c.expected) << c.value;
        // The float form runs over the same rows, so both forms must choose alike for whole
        // values.
        EXPECT_EQ(zarvo_stringWithFloatValue(double(c.value), c.zero, c.singular, c.plural), c.expected) << c.value;
    }
    // The float form compares exactly.
    EXPECT_EQ(zarvo_stringWithFloatValue(1.0000001, zero, one, many), many);
    // Negative zero equals zero in floating point, so it takes the zero word too.
    EXPECT_EQ(zarvo_stringWithFloatValue(-0.0, zero, one, many), zero);
}

TEST(StringHelpers, NumberTexts) {
    EXPECT_EQ(zarvo_stringWithIntegerValue(-42), S("-42"));
    EXPECT_EQ(zarvo_stringWithBoolValue(true), S("1"));
    EXPECT_EQ(zarvo_stringWithBoolValue(false), S("0"));
    EXPECT_EQ(zarvo_stringWithFloatValue(3.14159, 2), S("3.14"));
    EXPECT_EQ(zarvo_stringWithFloatValue(2.5, 0), S("2"));  // printf rounds halves to even
    EXPECT_EQ(zarvo_stringWithFloatValue(1.0, 3), S("1.000"));

    // Zeros at the end and a bare decimal point are dropped after rounding: 1.0000004 rounds to
    // 1.000000 and is written "1", while 100 keeps the zeros before the point.
    const std::pair<double, const char*> truncated[] = {
        {1.5, "1.5"}, {2.0, "2"}, {0.0, "0"}, {100.0, "100"}, {-0.25, "-0.25"}, {1.0000004, "1"}, {0.1234567, "0.123457"},
    };
    for (const auto& [value, expected] : truncated) EXPECT_EQ(zarvo_stringWithTruncatedFloatValue(value), S(expected)) << value;

    // The rows follow from padding to ten digits and then keeping the last characters asked for:
    // 42 becomes "0000000042", whose last four are "0042". A request for 12 therefore still gives
    // ten. The sign can be cut off: -5 becomes "-0000000005", and its last three characters are
    // "005".
    const std::tuple<qint64, qint64, const char*> zeroes[] = {
        {42, 4, "0042"}, {42, 12, "0000000042"}, {123456, 3, "456"}, {-5, 3, "005"}, {-5, 20, "-0000000005"},
        {7, 0, ""}, {12345678901, 10, "2345678901"},
    };
    for (const auto& [value, digits, expected] : zeroes)
        EXPECT_EQ(zarvo_stringWithLeadingZeroesForIntegerValue(value, digits), S(expected)) << value << " " << digits;

    // The second argument is a minimum length, the third the pad and the last puts the pad on the
    // left. Without a pad, spaces are used, and a longer number is not cut: 1234 at length 3 stays
    // whole.
    EXPECT_EQ(zarvo_stringWithIntegerValue(7, 3, S("0"), true), S("007"));
    EXPECT_EQ(zarvo_stringWithIntegerValue(7, 3, none, false), S("7  "));
    EXPECT_EQ(zarvo_stringWithIntegerValue(1234, 3, S("0"), true), S("1234"));

    // The minus sign counts as a character, so the smallest qint64 has 19 digits and a length of
    // 20. That value is in the table because it has no positive counterpart, and negating it to
    // count digits would overflow.
    const std::pair<qint64, qsizetype> lengths[] = {
        {0, 1}, {9, 1}, {10, 2}, {-1, 2}, {std::numeric_limits<qint64>::min(), 20}, {std::numeric_limits<qint64>::max(), 19},
    };
    for (const auto& [value, expected] : lengths) EXPECT_EQ(zarvo_lengthOfInteger(value), expected) << value;
    // The emoji takes two code units and "a" takes one.
    EXPECT_EQ(zarvo_signedLength(S("a😀")), 3);  // UTF-16 code units
}

// Steps are powers of 1024, and the unit is chosen before rounding: 1048575 is one byte short of a
// megabyte, so it stays in KB, where 1023.999 is written as "1024.0". GB is the largest unit, so
// larger counts just grow in front of it.
TEST(StringHelpers, ByteCountsPickTheirUnit) {
    const std::pair<qint64, const char*> cases[] = {
        {0, "Zero KB"},
        {1, "1 bytes"},
        {1023, "1023 bytes"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},
        {5 * 1048576 + 524288, "5.5 MB"},
        {1073741823, "1024.0 MB"},
        {1073741824, "1.0 GB"},
        {3LL * 1073741824 * 1024, "3072.0 GB"},
        {-5, "-5 bytes"},  // negative counts stay in bytes
    };
    for (const auto& [bytes, expected] : cases) EXPECT_EQ(zarvo_stringAsBytesWithInteger(bytes), S(expected)) << bytes;
}

// ---- Time spans ---------------------------------------------------------------------------------

TEST(StringHelpers, TimeSpanWithOneDecimalPicksLargestUnit) {
    // The largest unit that fits into the span is chosen, and the quotient gets one decimal: 30
    // days are 30 / 7 = 4.29 weeks, written "4.3 weeks", as a month starts at 31 days. For 365
    // days, 365 / 31 = 11.77 gives "11.8 months". The singular goes with 1 and with -1. nullptr in
    // the second column stands for no suffix.
    const std::tuple<double, const char*, const char*> cases[] = {
        {0, nullptr, "0.0 seconds"},
        {1, nullptr, "1.0 second"},
        {30, nullptr, "30.0 seconds"},
        {59.5, nullptr, "59.5 seconds"},
        {60, nullptr, "1.0 minute"},
        {90, "ago", "1.5 minutes ago"},
        {3600, nullptr, "1.0 hour"},
        {5400, nullptr, "1.5 hours"},
        {86400, nullptr, "1.0 day"},
        {6 * 86400, nullptr, "6.0 days"},
        {7 * 86400, nullptr, "1.0 week"},
        {30 * 86400, nullptr, "4.3 weeks"},
        {31 * 86400, nullptr, "1.0 month"},
        {365 * 86400, nullptr, "11.8 months"},  // a year needs 12 months of 31 days
        {372 * 86400, nullptr, "1.0 year"},
        {744 * 86400, "", "2.0 years"},  // an empty suffix adds nothing
        {-5, nullptr, "-5.0 seconds"},
        {-7200, nullptr, "-7200.0 seconds"},  // negative spans end in seconds
        {-1, nullptr, "-1.0 second"},
    };
    for (const auto& [seconds, suffix, expected] : cases)
        EXPECT_EQ(zarvo_stringWithTimeInterval(seconds, suffix ? S(suffix) : none), S(expected)) << seconds;
    // The suffix argument may also be left out.
    EXPECT_EQ(zarvo_stringWithTimeInterval(120), S("2.0 minutes"));
}

TEST(StringHelpers, RoundedTimeSpanChoosesUnitBeforeRounding) {
    // The unit follows the exact span, but the word follows the rounded number: 89 seconds are
    // 1.48 minutes, rounded to 1, hence "minute". 90 and 150 seconds are 1.5 and 2.5 minutes, and
    // both go to the even 2. 365 days round to 12 months and still do not become a year.
    const std::tuple<double, const char*, const char*> cases[] = {
        {0, nullptr, "0 seconds"},
        {1, nullptr, "1 second"},
        {30, nullptr, "30 seconds"},
        {59.5, nullptr, "60 seconds"},  // still seconds: the unit was chosen from 59.5
        {0.5, nullptr, "0 seconds"},    // halves go to the even neighbour
        {1.5, nullptr, "2 seconds"},
        {90, nullptr, "2 minutes"},
        {150, nullptr, "2 minutes"},
        {89, nullptr, "1 minute"},
        {3600, nullptr, "1 hour"},
        {86400, "ago", "1 day ago"},
        {365 * 86400, nullptr, "12 months"},
        {-5, "left", "-5 seconds left"},
        {-1, nullptr, "-1 second"},
    };
    for (const auto& [seconds, suffix, expected] : cases)
        EXPECT_EQ(zarvo_stringWithRoundedTimeInterval(seconds, suffix ? S(suffix) : none), S(expected)) << seconds;
}

TEST(StringHelpers, MinutesAndSeconds) {
    const QString m = S("minute"), ms = S("minutes"), s = S("second"), ss = S("seconds");
    // The words come in pairs for minutes and seconds, and a part that is zero is left out: 120
    // gives "2 minutes". Division truncates towards zero, so -61 splits into -1 and -1, and each
    // part carries its own sign. One missing second word is enough to drop the seconds, which is
    // why 30 then reads "0 minutes".
    struct Case {
        qint64 seconds;
        QString minuteSingular, minutesPlural, secondSingular, secondsPlural;
        QString expected;
    };
    const Case cases[] = {
        {0, m, ms, s, ss, S("0 seconds")},
        {1, m, ms, s, ss, S("1 second")},
        {59, m, ms, s, ss, S("59 seconds")},
        {60, m, ms, s, ss, S("1 minute")},
        {61, m, ms, s, ss, S("1 minute 1 second")},
        {125, m, ms, s, ss, S("2 minutes 5 seconds")},
        {120, m, ms, s, ss, S("2 minutes")},
        {-61, m, ms, s, ss, S("-1 minute -1 second")},
        {-30, m, ms, s, ss, S("-30 seconds")},
        {125, m, ms, none, none, S("2 minutes")},  // no second words: the minute text
        {30, m, ms, none, ss, S("0 minutes")},
        {30, none, none, none, none, none},  // nothing can be made
        {30, none, ms, s, ss, S("30 seconds")},
        // Without minute words the second text holds all the seconds, whatever their number.
        {125, none, none, s, ss, S("125 seconds")},
        {60, none, none, s, ss, S("60 seconds")},
        {-90, none, none, s, ss, S("-90 seconds")},
    };
    for (const Case& c : cases) {
        const QString text =
            zarvo_stringWithSeconds(c.seconds, c.minuteSingular, c.minutesPlural, c.secondSingular, c.secondsPlural);
        EXPECT_EQ(text, c.expected) << c.seconds;
        // Comparing the texts cannot tell null from empty, so this check makes sure that the row
        // without any words answers null.
        EXPECT_EQ(text.isNull(), c.expected.isNull()) << c.seconds;
    }
}

// ---- Composing texts ----------------------------------------------------------------------------

TEST(StringHelpers, AppendingOptionalKeywords) {
    // With a keyword, the separator, prefix, keyword and suffix are added in that order. Without
    // one, the alternative is added directly, with no separator before it: "a" and "alt" give
    // "aalt".
    struct Case {
        QString receiver, separator, prefix, keyword, suffix, alternative, expected;
    };
    const Case cases[] = {
        {S(""), S(", "), S("("), S("key"), S(")"), S("alt"), S("(key)")},  // no separator on an empty receiver
        {S("a"), S(", "), S("("), S("key"), S(")"), S("alt"), S("a, (key)")},
        {S("a"), none, none, S("key"), none, none, S("akey")},
        {S("a"), S(", "), S("("), S(""), S(")"), S("alt"), S("aalt")},  // empty keyword: only the alternative
        {S("a"), S(", "), S("("), none, S(")"), none, S("a")},
        {S("a"), S(""), S(""), S("k"), S(""), S(""), S("ak")},
    };
    for (const Case& c : cases) {
        QString text = c.receiver;
        zarvo_appendSeparator(text, c.separator, c.prefix, c.keyword, c.suffix, c.alternative);
        EXPECT_EQ(text, c.expected) << c.receiver.toStdString() << "|" << c.keyword.toStdString();
    }

    // Builds a list one item at a time. The first call finds an empty text and leaves out its ",
    // ", the second writes it, and the empty third item adds neither itself nor a comma.
    QString list;
    zarvo_appendPrefix(list, S(", "), S("one"));
    zarvo_appendPrefix(list, S(", "), S("two"));
    zarvo_appendPrefix(list, S(", "), S(""));
    EXPECT_EQ(list, S("one, two"));

    QString text = S("x");
    zarvo_appendPrefix(text, S("["), S("k"), S("]"), S("alt"));
    EXPECT_EQ(text, S("x[k]"));

    // With no keyword and no alternative the answer is null, while an empty alternative still
    // counts as an answer. The isNull() checks are needed because == would accept either.
    EXPECT_TRUE(zarvo_stringWithPrefix(S("("), none, S(")"), none).isNull());
    EXPECT_EQ(zarvo_stringWithPrefix(S("("), S("k"), S(")"), none), S("(k)"));
    const QString onlyAlternative = zarvo_stringWithPrefix(S("("), none, S(")"), S(""));
    EXPECT_FALSE(onlyAlternative.isNull());
    EXPECT_EQ(onlyAlternative, S(""));

    // The second text is used only when the first is missing or empty: "" and "b" add "b", but "c"
    // and "d" add "c" alone.
    QString appended = S("a");
    zarvo_appendString(appended, S(""), S("b"));
    zarvo_appendString(appended, S("c"), S("d"));
    zarvo_appendString(appended, none, S(""));
    EXPECT_EQ(appended, S("abc"));

    // The second text replaces the first unless it is null.
    EXPECT_EQ(zarvo_or(S("mine"), none), S("mine"));
    EXPECT_EQ(zarvo_or(S("mine"), S("")), S(""));  // an empty text is still given
    EXPECT_EQ(zarvo_or(S("mine"), S("theirs")), S("theirs"));
}

TEST(StringHelpers, IndexedPartsOfABarList) {
    const QString list = S("zero | one | | three");
    // The separator is a bar with a space on both sides. After "zero" and "one" are split off, "|
    // three" remains; its bar has no space before it, so it is not split again and part 3 does not
    // exist. An index beyond the parts or below zero gives an empty text.
    EXPECT_EQ(zarvo_indexedBy(list, 0), S("zero"));
    EXPECT_EQ(zarvo_indexedBy(list, 1), S("one"));
    EXPECT_EQ(zarvo_indexedBy(list, 2), S("| three"));  // split at the first " | " of " | | "
    EXPECT_EQ(zarvo_indexedBy(list, 3), S(""));
    EXPECT_EQ(zarvo_indexedBy(S("a|b | c"), 0), S("a|b"));
    EXPECT_EQ(zarvo_indexedBy(S("a | | b"), 1), S("| b"));
    EXPECT_EQ(zarvo_indexedBy(list, -1), S(""));
}

// ---- Tests and comparisons ----------------------------------------------------------------------

TEST(StringHelpers, ComparisonsIgnoringCaseSpacesOrNonLetters) {
    // Both texts lose their spaces and letter case before the comparison. The result is a weak
    // ordering because different texts, such as "Hello World" and "helloworld", can be equivalent.
    EXPECT_EQ(zarvo_caseAndSpaceInsensitiveCompare(S("Hello World"), S("helloworld")), std::weak_ordering::equivalent);
    EXPECT_EQ(zarvo_caseAndSpaceInsensitiveCompare(S("a b"), S("AC")), std::weak_ordering::less);
    EXPECT_EQ(zarvo_caseAndSpaceInsensitiveCompare(S("b"), S(" A ")), std::weak_ordering::greater);
    EXPECT_EQ(zarvo_caseAndSpaceInsensitiveCompare(S("a\tb"), S("ab")), std::weak_ordering::less);  // only " " goes

    // Both sides are reduced to lowercase letters before the search, so a match may cross a word
    // boundary: "Take a Break!" becomes "takeabreak", which contains "abre", and "h b" is found as
    // "hb" in "stretchbreak".
    EXPECT_TRUE(zarvo_containsStringLetters(S("Take a Break!"), S("ABRE")));
    EXPECT_TRUE(zarvo_containsStringLetters(S("Stretch-Break 2"), S("h b")));
    EXPECT_FALSE(zarvo_containsStringLetters(S("Break"), S("x")));
    EXPECT_FALSE(zarvo_containsStringLetters(S("Break"), S("123")));  // no letters to look for

    // Uses the same reduction but needs the whole texts to match: "Eye-Rest 1" and "eyerest" both
    // come down to "eyerest".
    EXPECT_TRUE(zarvo_isLetterEquivalentToString(S("Eye-Rest 1"), S("eyerest")));
    EXPECT_TRUE(zarvo_isLetterEquivalentToString(S("Ünïcode"), S("üNÏCODE")));
    EXPECT_FALSE(zarvo_isLetterEquivalentToString(S("eye rest"), S("eyes rest")));

    // A single space is already something; an empty and a missing text are not.
    EXPECT_TRUE(zarvo_containsSomething(S(" ")));
    EXPECT_FALSE(zarvo_containsSomething(S("")));
    EXPECT_FALSE(zarvo_containsSomething(none));
}

TEST(StringHelpers, WordCount) {
    // White space separates runs, and a run counts when it holds more than punctuation. "-- dash
    // -- dash --" has five runs, of which two count. The apostrophe does not split "don't", so
    // that text has two words.
    const std::pair<const char*, qint64> cases[] = {
        {"", 0},
        {"   \n\t ", 0},
        {"one", 1},
        {"one two  three", 3},
        {"hello, world!", 2},       // punctuation inside a run stays with the word
        {"-- dash -- dash --", 2},  // lone punctuation is skipped
        {"line one\nline two", 4},
        {"don't stop", 2},
        {"  leading and trailing  ", 3},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(zarvo_wordCount(S(text)), expected) << text;
}

// ---- Filters and transformations ----------------------------------------------------------------

TEST(StringHelpers, CharacterFilters) {
    EXPECT_EQ(zarvo_digitsOnly(S("+1 (555) 010-99")), S("155501099"));
    EXPECT_EQ(zarvo_digitsOnly(S("٣ and 4")), S("٣4"));  // any decimal digit
    EXPECT_EQ(zarvo_lowercasedLettersOnly(S("Hello, World 42!")), S("helloworld"));
    EXPECT_EQ(zarvo_lowercasedLettersOnly(S("ÀÉÎ")), S("àéî"));
    EXPECT_EQ(zarvo_lowercasedLettersOrDigitsOnly(S("R2-D2 & C-3PO")), S("r2d2c3po"));
    // The first character is a capital that Unicode gives no lowercase form, so it remains a
    // capital and is dropped. The second is lowercase already and stays.
    EXPECT_EQ(zarvo_lowercasedLettersOnly(S("𝐀𝐚b")), S("𝐚b"));  // letters beyond 16 bits are judged whole

    // The set is a predicate on one QChar, so it judges single 16-bit units.
    const CharacterSet vowels = [](QChar c) { return QStringLiteral("aeiou").contains(c); };
    EXPECT_EQ(zarvo_stringByRemovingCharactersInSet(S("education"), vowels), S("dctn"));
    QString text = S("queue");
    // The deleting form changes its argument in place, while the one above returns a new text.
    zarvo_deleteCharactersInSet(text, vowels);
    EXPECT_EQ(text, S("q"));

    // Decomposed and stripped of marks; letters without a decomposition stay.
    const QString plain = zarvo_stringByRemovingDiacriticalMarks(S("Crème brûlée, Øre, naïve"));
    EXPECT_EQ(plain, S("Creme brulee, Øre, naive"));
    EXPECT_EQ(zarvo_stringByRemovingDiacriticalMarks(S("ﬁ")), S("ﬁ"));  // canonical, not compatibility
    // The result stays decomposed: Hangul syllables come apart into their jamo.
    EXPECT_EQ(zarvo_stringByRemovingDiacriticalMarks(S("한")).size(), 3);
}

TEST(StringHelpers, QuotesAndSpaces) {
    // Quotation marks disappear, and each space between them becomes "&SP&", so splitting the
    // result at spaces keeps a quoted phrase in one piece. A quote that is never closed reaches to
    // the end of the text.
    const std::pair<const char*, const char*> cases[] = {
        {"one two", "one two"},
        {"\"two words\" and \"three more words\"", "two&SP&words and three&SP&more&SP&words"},
        {"\"unclosed quote here", "unclosed&SP&quote&SP&here"},
        {"\"\"", ""},
        {"say \"a\tb\"", "say a\tb"},  // only the space character is replaced
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(zarvo_stringByRemovingQuotesAndSpaces(S(text)), S(expected)) << text;
}

TEST(StringHelpers, PrefixesSuffixesAndSpaces) {
    // The text comes back unchanged when it does not begin with the prefix or end with the suffix,
    // and an empty prefix removes nothing.
    EXPECT_EQ(zarvo_stringByRemovingPrefix(S("prefix-body"), S("prefix-")), S("body"));
    EXPECT_EQ(zarvo_stringByRemovingPrefix(S("body"), S("prefix-")), S("body"));
    EXPECT_EQ(zarvo_stringByRemovingPrefix(S("body"), S("")), S("body"));
    EXPECT_EQ(zarvo_stringByRemovingSuffix(S("file.txt"), S(".txt")), S("file"));
    EXPECT_EQ(zarvo_stringByRemovingSuffix(S("file.txt"), S(".md")), S("file.txt"));
    EXPECT_EQ(zarvo_stringByRemovingSuffix(S(".txt"), S(".txt")), S(""));

    // The first flag strips the front and the second the end; with both false the text must come
    // back untouched.
    const std::tuple<const char*, bool, bool, const char*> spaces[] = {
        {"  a b  ", true, true, "a b"},
        {"  a b  ", true, false, "a b  "},
        {"  a b  ", false, true, "  a b"},
        {"  a b  ", false, false, "  a b  "},
        {" \ta\n ", true, true, "\ta\n"},  // tabs and line ends stay
        {"    ", true, true, ""},
    };
    for (const auto& [text, leading, trailing, expected] : spaces) {
        EXPECT_EQ(zarvo_stringByDeletingLeadingSpaces(S(text), leading, trailing), S(expected)) << text;
        QString mutableText = S(text);
        // The in-place form runs over the same rows, so the two forms cannot drift apart.
        zarvo_deleteLeadingSpaces(mutableText, leading, trailing);
        EXPECT_EQ(mutableText, S(expected)) << text;
    }

    // One whole pad is added per missing character, whatever the pad's own length, so the result
    // can be longer than asked: "ab" at length 4 lacks two characters and gets "xy" twice, making
    // six. A missing pad means a space, while an empty one adds nothing. A length at or below the
    // current one, even a negative one, changes nothing.
    const std::tuple<const char*, qsizetype, const char*, bool, const char*> pads[] = {
        {"ab", 3, "xy", true, "xyab"},  // one missing character adds the whole pad
        {"ab", 4, "xy", false, "abxyxy"},
        {"ab", 4, nullptr, true, "  ab"},
        {"abc", 2, "-", true, "abc"},
        {"", 2, "0", true, "00"},
        {"ab", 4, "", true, "ab"},
        {"ab", -1, "-", true, "ab"},
    };
    for (const auto& [text, length, pad, left, expected] : pads)
        EXPECT_EQ(zarvo_stringWithMinimumLength(S(text), length, pad ? S(pad) : none, left), S(expected)) << text << length;
}

TEST(StringHelpers, WrapsLinesAtWordBoundaries) {
    // Spaces stay with the word before them, so the pieces of one line join back into that line.
    // At 10, "aaa bbb " has 8 characters and "ccc" would make 11, so it starts a new piece. A word
    // longer than the limit is kept whole in its own piece, and even a limit of 0 moves on word by
    // word. Line breaks end a piece and are dropped.
    const std::tuple<const char*, qsizetype, QStringList> cases[] = {
        {"aaa bbb ccc", 10, {S("aaa bbb "), S("ccc")}},
        {"aaa bbb ccc", 11, {S("aaa bbb ccc")}},
        {"aaa bbb ccc", 3, {S("aaa "), S("bbb "), S("ccc")}},
        {"averyveryverylongword and more", 8, {S("averyveryverylongword "), S("and more")}},
        {"short averyveryverylongword", 8, {S("short "), S("averyveryverylongword")}},
        {"one\ntwo three", 5, {S("one"), S("two "), S("three")}},
        {"a\n\nb", 5, {S("a"), S(""), S("b")}},  // an empty line gives an empty piece
        {"", 5, {S("")}},
        {"  indented text", 9, {S("  "), S("indented "), S("text")}},  // leading space is a piece of its own
        {"x  y", 0, {S("x  "), S("y")}},
    };
    for (const auto& [text, length, expected] : cases)
        EXPECT_EQ(zarvo_componentsSeparatedByLength(S(text), length), expected) << text << " / " << length;
}

TEST(StringHelpers, ReverseAndReplace) {
    EXPECT_EQ(zarvo_reverse(S("abc")), S("cba"));
    EXPECT_EQ(zarvo_reverse(S("")), S(""));
    // The emoji is stored as a high and then a low surrogate. Reversing single code units would
    // swap the two and leave an invalid pair.
    EXPECT_EQ(zarvo_reverse(S("a😀b")), S("b😀a"));  // the surrogate pair stays valid
    EXPECT_TRUE(zarvo_reverse(S("x😀")).toUtf8() == S("😀x").toUtf8());

    QString text = S("a.b.c..");
    // Works in place. The two later calls find nothing to replace and must leave this result as it
    // is.
    zarvo_replaceAllOccurrencesOf(text, S("."), S("::"));
    EXPECT_EQ(text, S("a::b::c::::"));
    zarvo_replaceAllOccurrencesOf(text, S(""), S("X"));  // an empty target matches nothing
    EXPECT_EQ(text, S("a::b::c::::"));
    zarvo_replaceAllOccurrencesOf(text, S("A"), S("z"));  // literal, case matters
    EXPECT_EQ(text, S("a::b::c::::"));

    QString mixed = S("Break break BREAK");
    // The target matches in any letter case, but the replacement goes in exactly as given.
    zarvo_caseInsensitiveReplaceAllOccurrencesOf(mixed, S("break"), S("rest"));
    EXPECT_EQ(mixed, S("rest rest rest"));
    zarvo_caseInsensitiveReplaceAllOccurrencesOf(mixed, S(""), S("X"));
    EXPECT_EQ(mixed, S("rest rest rest"));
}

// ---- Substrings ---------------------------------------------------------------------------------

TEST(StringHelpers, SubstringsByCount) {
    const QString text = S("abcdef");
    // A positive count says how many characters to take, a negative one how many to leave out at
    // the other end: for -2, left drops "ef" and right drops "ab". Counts beyond the six
    // characters take everything or nothing. The smallest qint64 is included because negating it
    // would overflow.
    const std::tuple<qint64, const char*, const char*> cases[] = {
        // n, left, right
        {0, "", ""},
        {2, "ab", "ef"},
        {6, "abcdef", "abcdef"},
        {9, "abcdef", "abcdef"},
        {-2, "abcd", "cdef"},
        {-5, "a", "f"},
        {-6, "", ""},
        {-9, "", ""},
        {std::numeric_limits<qint64>::min(), "", ""},
    };
    for (const auto& [n, left, right] : cases) {
        EXPECT_EQ(zarvo_left(text, n), S(left)) << n;
        EXPECT_EQ(zarvo_right(text, n), S(right)) << n;
    }
    EXPECT_EQ(zarvo_left(S("ab"), -2), S(""));
    EXPECT_EQ(zarvo_right(S(""), 0), S(""));

    // The arguments are a start and a length, and whatever runs past the end is cut off. In the
    // last row start plus length wraps around to 0, so the end cannot be found by plain addition.
    const std::tuple<quint64, quint64, const char*> from[] = {
        {0, 3, "abc"}, {2, 2, "cd"}, {4, 10, "ef"}, {6, 1, ""}, {5, 0, ""}, {1, std::numeric_limits<quint64>::max(), "bcdef"},
    };
    for (const auto& [start, length, expected] : from) EXPECT_EQ(zarvo_from(text, start, length), S(expected)) << start;

    // Here the second number is the index of the last character and is included, so 1 to 3 gives
    // "bcd". An end before the start gives an empty text. For 0 to the largest quint64, the length
    // to - start + 1 would wrap to 0, yet the whole text is expected.
    const std::tuple<quint64, quint64, const char*> fromTo[] = {
        {0, 0, "a"}, {1, 3, "bcd"}, {3, 1, ""}, {4, 99, "ef"}, {0, std::numeric_limits<quint64>::max(), "abcdef"},
    };
    for (const auto& [start, to, expected] : fromTo) EXPECT_EQ(zarvo_fromTo(text, start, to), S(expected)) << start;
}

TEST(StringHelpers, SubstringsBetweenMarkers) {
    const QString text = S("key=[value] and [more]");
    // The marker belongs to neither part, and a marker that does not occur leaves the whole text
    // in both directions.
    EXPECT_EQ(zarvo_substringFromString(text, S("=")), S("[value] and [more]"));
    EXPECT_EQ(zarvo_substringFromString(text, S("#")), text);
    EXPECT_EQ(zarvo_substringToString(text, S("=")), S("key"));
    EXPECT_EQ(zarvo_substringToString(text, S("#")), text);
    EXPECT_EQ(zarvo_substringToString(text, S("")), text);  // an empty marker never occurs

    // A TextRange holds a start and a length. The brackets stand at 4 and 10, so the text between
    // them starts at 5 and has 5 characters; with the last argument true the markers are included,
    // giving start 4 and length 7.
    EXPECT_EQ(zarvo_rangeFromString(text, S("["), S("]")), (TextRange{5, 5}));
    EXPECT_EQ(zarvo_rangeFromString(text, S("["), S("]"), true), (TextRange{4, 7}));
    EXPECT_FALSE(zarvo_rangeFromString(text, S("{"), S("]")).found());
    EXPECT_FALSE(zarvo_rangeFromString(text, S("more"), S("[")).found());  // the end marker only before
    // Takes the first "<", at 0, and the first ">" after it, at 2, which leaves the inner "<" as
    // the text between them.
    EXPECT_EQ(zarvo_rangeFromString(S("<<>>"), S("<"), S(">")), (TextRange{1, 1}));
    // Markers side by side give a range of length 0 that still has its place.
    EXPECT_EQ(zarvo_rangeFromString(S("ab"), S("a"), S("b")), (TextRange{1, 0}));

    // The default answers for a range that was not found, not for an empty one: "[]" gives "".
    // When both markers are the same text, as in "a--b--c", the search for the second has to begin
    // after the first, or it would find the same place again.
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"key=[value] and [more]", "[", "]", "value"},
        {"x]y[z", "[", "]", "default"},  // the second marker only before the first
        {"no markers", "[", "]", "default"},
        {"[]", "[", "]", ""},
        {"a--b--c", "--", "--", "b"},
    };
    for (const auto& [haystack, from, to, expected] : cases)
        EXPECT_EQ(zarvo_substringFromString(S(haystack), S(from), S(to), S("default")), S(expected)) << haystack;
}

// ---- Mapping written as text --------------------------------------------------------------------

TEST(StringHelpers, TwoWayMapping) {
    const QString mapping = S("0=none;1=short;2=long");
    // Each entry can be read from either side: 1 gives "short", and "long" gives "2".
    EXPECT_EQ(zarvo_mappedFromValue(mapping, QVariant(qint64(1)), QVariant()), S("short"));
    EXPECT_EQ(zarvo_mappedFromValue(mapping, QVariant(S("long")), QVariant()), S("2"));
    EXPECT_EQ(zarvo_mappedFromValue(mapping, QVariant(S("huge")), QVariant(S("fallback"))), S("fallback"));
    // The answer is a text whatever type goes in, so a default of 7 comes back as "7".
    EXPECT_EQ(zarvo_mappedFromValue(mapping, QVariant(S("huge")), QVariant(7)), S("7"));
    EXPECT_TRUE(zarvo_mappedFromValue(mapping, QVariant(S("huge")), QVariant()).isNull());
    EXPECT_TRUE(zarvo_mappedFromValue(mapping, QVariant(), QVariant()).isNull());
    // "b" stands on the right of the first entry and on the left of the second, so both "a" and
    // "c" would fit. The order of the entries therefore matters.
    EXPECT_EQ(zarvo_mappedFromValue(S("a=b;b=c"), QVariant(S("b")), QVariant()), S("c"));  // the later entry wins
    // An entry without an equals sign maps to itself.
    EXPECT_EQ(zarvo_mappedFromValue(S("solo;x=y"), QVariant(S("solo")), QVariant()), S("solo"));
    EXPECT_EQ(zarvo_mappedFromValue(S("1.5=one and a half"), QVariant(1.5), QVariant()), S("one and a half"));
    // A true value matches the entry written as "1".
    EXPECT_EQ(zarvo_mappedFromValue(S("1=yes;0=no"), QVariant(true), QVariant()), S("yes"));

    EXPECT_EQ(zarvo_integerMappedFromString(mapping, S("long"), 9), 2);
    EXPECT_EQ(zarvo_integerMappedFromString(mapping, S("huge"), 9), 9);
    // The entry for "0" is found and gives "none", which reads as the integer 0. The default 9 is
    // for inputs without an entry, not for answers that fail to be numbers.
    EXPECT_EQ(zarvo_integerMappedFromString(mapping, S("0"), 9), 0);  // "none" is no number
    EXPECT_EQ(zarvo_integerMappedFromString(mapping, none, 9), 9);
    EXPECT_EQ(zarvo_stringMappedFromInteger(mapping, 0, S("?")), S("none"));
    EXPECT_EQ(zarvo_stringMappedFromInteger(mapping, 5, S("?")), S("?"));
    EXPECT_TRUE(zarvo_stringMappedFromInteger(mapping, 5, none).isNull());
}

// ---- Versions -----------------------------------------------------------------------------------

TEST(StringHelpers, VersionComponents) {
    // General ends before the first character that is neither a digit nor a full stop. That
    // character becomes Kind, and all that follows is Stage, unchecked: "1.2a3b4" gives "1.2", "a"
    // and "3b4". Parts that do not occur are left out of the object, but a Kind with nothing after
    // it has an empty Stage. IsGeneral is a number while the rest are texts, and a fourth number
    // shows up in General alone.
    struct Case {
        const char* version;
        QJsonObject expected;
    };
    const Case cases[] = {
        {"3.0.1b2",
         {{"Version", "3.0.1b2"}, {"General", "3.0.1"}, {"IsGeneral", 0}, {"Major", "3"}, {"Minor", "0"}, {"Bug", "1"},
          {"Kind", "b"}, {"Stage", "2"}}},
        {"4.2", {{"Version", "4.2"}, {"General", "4.2"}, {"IsGeneral", 1}, {"Major", "4"}, {"Minor", "2"}}},
        {"5.1.2.9", {{"Version", "5.1.2.9"}, {"General", "5.1.2.9"}, {"IsGeneral", 1}, {"Major", "5"}, {"Minor", "1"},
                     {"Bug", "2"}}},
        {"2.0d", {{"Version", "2.0d"}, {"General", "2.0"}, {"IsGeneral", 0}, {"Major", "2"}, {"Minor", "0"},
                  {"Kind", "d"}, {"Stage", ""}}},
        {"1.0β3", {{"Version", "1.0β3"}, {"General", "1.0"}, {"IsGeneral", 0}, {"Major", "1"}, {"Minor", "0"},
                   {"Kind", "β"}, {"Stage", "3"}}},
        {"1.2a3b4", {{"Version", "1.2a3b4"}, {"General", "1.2"}, {"IsGeneral", 0}, {"Major", "1"}, {"Minor", "2"},
                     {"Kind", "a"}, {"Stage", "3b4"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(zarvo_dictionaryWithVersionComponents(S(c.version)), c.expected) << c.version;
}

TEST(StringHelpers, VersionFromParts) {
    // The minor number is written even when 0, the bug number only when it is not. Without a kind
    // the stage is dropped, so 4 with an empty kind still gives "3.1"; with a kind, even stage 0
    // is written.
    EXPECT_EQ(zarvo_versionWithMajor(3, 0, 0, none, 0), S("3.0"));
    EXPECT_EQ(zarvo_versionWithMajor(3, 0, 1, S("b"), 2), S("3.0.1b2"));
    EXPECT_EQ(zarvo_versionWithMajor(3, 1, 0, S("a"), 0), S("3.1a0"));
    EXPECT_EQ(zarvo_versionWithMajor(3, 1, 0, S(""), 4), S("3.1"));

    // A Version that is not empty is answered as it stands, and the parts are ignored. Otherwise
    // the parts may be numbers or texts, and fractions are cut, not rounded: 5.9 counts as 5.
    // Major and Minor default to 0, which is why an empty object gives "0.0".
    const std::pair<QJsonObject, const char*> cases[] = {
        {{{"Version", "9.9"}, {"Major", 1}}, "9.9"},
        {{{"Version", ""}, {"Major", 1}, {"Minor", 2}}, "1.2"},
        {{{"Major", "3"}, {"Minor", "0"}, {"Bug", "1"}, {"Kind", "b"}, {"Stage", "2"}}, "3.0.1b2"},
        {{{"Major", 4}, {"Minor", 5.9}}, "4.5"},
        {{}, "0.0"},
        {{{"Major", "x"}, {"Kind", 7}}, "0.0"},  // unreadable parts count as missing
    };
    for (const auto& [dictionary, expected] : cases) EXPECT_EQ(zarvo_versionWithDictionary(dictionary), S(expected));

    // A version survives the way through its parts.
    for (const char* version : {"3.0.1b2", "2.5", "1.0.7", "10.4a1"}) {
        QJsonObject parts = zarvo_dictionaryWithVersionComponents(S(version));
        // With Version still present it would be answered directly, and the parts would go
        // untested.
        parts.remove(QStringLiteral("Version"));
        EXPECT_EQ(zarvo_versionWithDictionary(parts), S(version));
    }
}

// ---- Encodings and identifiers ------------------------------------------------------------------

TEST(StringHelpers, Base64InATextEncoding) {
    EXPECT_EQ(zarvo_encodeAsBase64UsingEncoding(S("Hello"), QStringConverter::Utf8), S("SGVsbG8="));
    EXPECT_EQ(zarvo_encodeAsBase64UsingEncoding(S("é"), QStringConverter::Utf8), S("w6k="));
    // The letter is two bytes in UTF-8 and the single byte E9 in Latin-1, so the same text has two
    // Base64 forms.
    EXPECT_EQ(zarvo_encodeAsBase64UsingEncoding(S("é"), QStringConverter::Latin1), S("6Q=="));
    EXPECT_EQ(zarvo_encodeAsBase64UsingEncoding(S(""), QStringConverter::Utf8), S(""));
    EXPECT_TRUE(zarvo_encodeAsBase64UsingEncoding(S("5 €"), QStringConverter::Latin1).isNull());  // no silent "?"

    EXPECT_EQ(zarvo_decodeFromBase64UsingEncoding(S("SGVsbG8="), QStringConverter::Utf8), S("Hello"));
    EXPECT_EQ(zarvo_decodeFromBase64UsingEncoding(S(" SGVs\nbG8=\r\n"), QStringConverter::Utf8), S("Hello"));
    // Characters outside the standard alphabet are skipped, not refused. That includes "-", which
    // is not read as a digit of the URL variant.
    EXPECT_EQ(zarvo_decodeFromBase64UsingEncoding(S("SG*Vs-bG8="), QStringConverter::Utf8), S("Hello"));
    EXPECT_EQ(zarvo_decodeFromBase64UsingEncoding(S("6Q=="), QStringConverter::Latin1), S("é"));
    // The byte E9 opens a three-byte sequence in UTF-8, and nothing follows it.
    EXPECT_TRUE(zarvo_decodeFromBase64UsingEncoding(S("6Q=="), QStringConverter::Utf8).isNull());  // not UTF-8
    // Padding ends the data, so more characters after it make the text invalid.
    EXPECT_TRUE(zarvo_decodeFromBase64UsingEncoding(S("SGVsbG8=SGVs"), QStringConverter::Utf8).isNull());
    // A character left over after whole groups cannot make a byte: that is a failure, not "".
    for (const char* text : {"a", "SGVsb", "*a*"})
        EXPECT_TRUE(zarvo_decodeFromBase64UsingEncoding(S(text), QStringConverter::Utf8).isNull()) << text;
    // The four characters "SGVs" give "Hel". The two left over hold 12 bits, enough for one more
    // byte, "l".
    EXPECT_EQ(zarvo_decodeFromBase64UsingEncoding(S("SGVsbA"), QStringConverter::Utf8), S("Hell"));  // unpadded
    const QString empty = zarvo_decodeFromBase64UsingEncoding(S(""), QStringConverter::Utf8);
    // An empty input decodes successfully, and only isNull() can tell that from a failure.
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(empty, S(""));

    // Encoding and decoding must agree on the byte order for these texts to come back, including
    // the emoji, which needs two UTF-16 units.
    for (const char* text : {"plain", "Grüße 😀", "a\nb\tc"}) {
        const QString encoded = zarvo_encodeAsBase64UsingEncoding(S(text), QStringConverter::Utf16);
        EXPECT_EQ(zarvo_decodeFromBase64UsingEncoding(encoded, QStringConverter::Utf16), S(text)) << text;
    }
}

TEST(StringHelpers, UuidIsThirtyTwoUpperCaseHexDigits) {
    const QString a = zarvo_uuid(), b = zarvo_uuid();
    // The pattern is anchored at both ends, so hyphens, braces or lowercase digits would fail.
    const QRegularExpression shape(QStringLiteral("^[0-9A-F]{32}$"));
    EXPECT_TRUE(shape.match(a).hasMatch()) << a.toStdString();
    EXPECT_TRUE(shape.match(b).hasMatch()) << b.toStdString();
    EXPECT_NE(a, b);
}

TEST(StringHelpers, NumbersFormatAsPrintfDoes) {
    // Rounding works on the stored binary value. 0.125 is stored exactly, so it is a true tie and
    // goes to the even "0.12", while 1.05 is stored slightly above its decimal value and rounds up
    // to "1.1". A negative precision counts as none given, which means six digits.
    const std::tuple<double, int, const char*> fixed[] = {
        {2.5, 0, "2"}, {3.5, 0, "4"}, {0.125, 2, "0.12"}, {1.05, 1, "1.1"}, {-0.0, 1, "-0.0"}, {1e20, 0, "100000000000000000000"},
        {1.5, -1, "1.500000"},
    };
    for (const auto& [value, precision, expected] : fixed) EXPECT_EQ(formatFixed(value, precision), S(expected)) << value;

    // Six significant digits are kept, without zeros at the end. The exponent form starts below
    // 0.0001 and from a million up, so 0.0001 is written out, while 1e-5 and 123456789 are not.
    const std::pair<double, const char*> general[] = {
        {0, "0"}, {1, "1"}, {0.2, "0.2"}, {0.0001, "0.0001"}, {1e-5, "1e-05"}, {123456789, "1.23457e+08"}, {1.0f / 3, "0.333333"},
    };
    for (const auto& [value, expected] : general) EXPECT_EQ(formatGeneral(value), S(expected)) << value;

    // Translated formats are filled without ever reading an argument that is not there.
    const std::tuple<const char*, std::vector<FormatArgument>, const char*> formats[] = {
        {"%ld bytes", {qint64(5)}, "5 bytes"},
        {"%@: %.2f%%", {S("ratio"), 0.125}, "ratio: 0.12%"},
        {"%.1f KB", {1.25}, "1.2 KB"},
        {"%ld %ld", {qint64(1)}, "1 %ld"},
        {"%s %n %x %ld", {qint64(7)}, "%s %n %x 7"},
        {"%@ %ld", {qint64(3), S("12 apples")}, "3 12"},
        {"100%", {}, "100%"},
    };
    // Known placeholders use up the arguments in order. Unknown ones such as %s, %n and %x stay in
    // the text and use none, so the %ld after them still gets 7, and a placeholder with no
    // argument left stays as well. The placeholder decides how an argument is read: %ld turns "12
    // apples" into 12.
    for (const auto& [format, arguments, expected] : formats) EXPECT_EQ(fillFormat(S(format), arguments), S(expected)) << format;
}

TEST(StringHelpers, LenientNumberReading) {
    // Reads leading spaces, a sign and digits, then stops at the first other character: "12.9"
    // gives 12. Numbers beyond the range stop at its limits and do not wrap around. Text without a
    // leading number gives 0, which cannot be told from a real 0.
    const std::pair<const char*, qint64> integers[] = {
        {"42", 42}, {"  -17 apples", -17}, {"+8", 8}, {"abc", 0}, {"", 0}, {"12.9", 12},
        {"99999999999999999999", std::numeric_limits<qint64>::max()},
        {"-99999999999999999999", std::numeric_limits<qint64>::min()},
    };
    for (const auto& [text, expected] : integers) EXPECT_EQ(leadingIntegerValue(S(text)), expected) << text;

    // An "e" without digits after it is not part of the number, so "1e" reads as 1. The comparison
    // has no tolerance, so "0.1" must give the very float that the literal 0.1f stands for.
    const std::pair<const char*, float> floats[] = {
        {"0.5", 0.5f}, {" -2.25x", -2.25f}, {"+1e2", 100.0f}, {".25", 0.25f}, {"1e", 1.0f}, {"x1", 0.0f}, {"", 0.0f},
        {"0.1", 0.1f},
    };
    for (const auto& [text, expected] : floats) EXPECT_EQ(leadingFloatValue(S(text)), expected) << text;
}

}  // namespace
