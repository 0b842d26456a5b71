/*
 * Pins down helpers that search, pick, insert, move, sort and remove elements of Qt lists. Two
 * kinds of equality run through them: matching ignores letter case and lets a number match its
 * text, while the copies without elements compare strictly. Some helpers edit the list they are
 * given and others return a new one, so the tests of in-place edits work on their own copy. An
 * index out of range or an empty list leads to a fallback or an empty answer, not to a failure.
 */
#include "core/ArrayHelpers.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumivex {
namespace {

QVariantMap named(const QVariant& name) { return {{"name", name}}; }

TEST(ArrayHelpers, MatchingByKeyLooksOnlyAtDictionaries) {
    // Index 0 is plain text and index 3 lacks the key, so only 1, 2 and 4 can match. Looking for
    // "alpha" finds 1 and 4, which gives the first index 1 and the count 2.
    const QVariantList list{QStringLiteral("ALPHA"), named(QStringLiteral("Alpha")), named(5),
                            QVariantMap{{"other", QStringLiteral("alpha")}}, named(QStringLiteral("alpha"))};
    const struct {
        QVariant value;
        qsizetype index;
        qsizetype count;
    } cases[] = {
        {QStringLiteral("alpha"), 1, 2},  // letter case ignored; the plain text element is skipped
        {QStringLiteral("5"), 2, 1},      // a number matches its text
        {5.0, 2, 1},
        {QStringLiteral("beta"), -1, 0},
        {QVariant(), -1, 0},              // nothing never matches
    };
    for (const auto& c : cases) {
        const QString label = zarvo_description(c.value);
        EXPECT_EQ(zarvo_indexOfObjectMatching(list, c.value, "name"), c.index) << label.toStdString();
        EXPECT_EQ(zarvo_arrayWithObjectsMatching(list, c.value, "name").size(), c.count) << label.toStdString();
        const auto match = zarvo_objectMatching(list, c.value, "name");
        // An index of -1 goes with an empty optional. The branch also keeps list[-1] from being
        // evaluated.
        if (c.index < 0) EXPECT_FALSE(match) << label.toStdString();
        else EXPECT_EQ(match, list[c.index]) << label.toStdString();
    }

    QVariantList copy = list;
    // Both dictionaries named alpha go, at 1 and 4. The plain text "ALPHA" at 0 stays, although it
    // equals the value looked for.
    zarvo_removeObjectsMatching(copy, QStringLiteral("ALPHA"), "name");
    EXPECT_EQ(copy, (QVariantList{list[0], list[2], list[3]}));

    // The same call must also work on a list typed as maps, where the elements are not wrapped in
    // QVariant.
    const QList<QVariantMap> maps{named(1), named(2)};
    EXPECT_EQ(zarvo_objectMatching(maps, 2, "name"), named(2));
}

TEST(ArrayHelpers, MatchingBySelector) {
    const QStringList words{"apple", "Banana", "cherry", "banana"};
    // The selector is applied to the elements and not to the value looked for. "banana" still
    // meets "BANANA" because the comparison ignores case.
    const auto upper = [](const QString& s) { return s.toUpper(); };
    EXPECT_EQ(zarvo_objectMatching(words, QStringLiteral("banana"), upper), QStringLiteral("Banana"));
    // The original elements come back, not the selector's upper-case results.
    EXPECT_EQ(zarvo_arrayWithObjectsMatching(words, QStringLiteral("BANANA"), upper),
              (QStringList{"Banana", "banana"}));
    EXPECT_FALSE(zarvo_objectMatching(words, QStringLiteral("kiwi"), upper));
    const auto lengths = zarvo_arrayUsingSelector(words, [](const QString& s) { return s.size(); });
    EXPECT_EQ(lengths, (QList<qsizetype>{5, 6, 6, 6}));
}

TEST(ArrayHelpers, MatchingWithDefaultAndFirstFallbacks) {
    const QStringList list{"a", "b", "c", "b2"};
    // Elements are matched by their first letter, so "b" and "b2" share the key "b" and can show
    // which of two equals is taken.
    const auto first = [](const QString& s) { return s.left(1); };
    // The value is tried first, then the default, then the first element if the flag asks for it.
    // With "x" and default "B", nothing matches "x", and of "b" and "b2" the last one is taken.
    const struct {
        const char* name;
        QVariant value, orDefault;
        bool orFirst;
        std::optional<QString> expected;
    } cases[] = {
        {"match wins over default", QStringLiteral("c"), QStringLiteral("a"), true, "c"},
        {"last default element", QStringLiteral("x"), QStringLiteral("B"), false, "b2"},
        {"first element when asked", QStringLiteral("x"), QVariant(), true, "a"},
        {"nothing without the first flag", QStringLiteral("x"), QVariant(), false, std::nullopt},
        {"no value and no default", QVariant(), QVariant(), false, std::nullopt},
        {"no value and no default, first", QVariant(), QVariant(), true, "a"},
        {"default with no value", QVariant(), QStringLiteral("c"), false, "c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zarvo_objectMatching(list, c.value, c.orDefault, c.orFirst, first), c.expected) << c.name;
    // With no elements there is no first one to fall back to, so the flag changes nothing.
    EXPECT_FALSE(zarvo_objectMatching(QStringList{}, QStringLiteral("a"), QVariant(), true, first));
}

TEST(ArrayHelpers, InsertingAtAnIndexOrAnEnd) {
    // For a list of two, places 0 to 2 are valid and 2 appends. Other places go to the front, or
    // to the end when orEnd is set, and the call returns the place really used.
    const struct {
        qsizetype index;
        bool orEnd;
        qsizetype used;
        QStringList expected;
    } cases[] = {
        {1, false, 1, {"a", "x", "b"}},
        {2, false, 2, {"a", "b", "x"}},  // the count itself is a valid place
        {3, false, 0, {"x", "a", "b"}},  // beyond the end: to the front
        {3, true, 2, {"a", "b", "x"}},   // beyond the end: to the end
        {-1, true, 2, {"a", "b", "x"}},  // negative counts as beyond the end
    };
    for (const auto& c : cases) {
        QStringList list{"a", "b"};
        EXPECT_EQ(zarvo_insertObject(list, QStringLiteral("x"), c.index, c.orEnd), c.used) << c.index;
        EXPECT_EQ(list, c.expected) << c.index;
    }
    QStringList list{"a", "b"};
    // The group goes in as one block, with its first element landing on the index.
    zarvo_insertObjectsFromArray(list, {"x", "y"}, 1);
    EXPECT_EQ(list, (QStringList{"a", "x", "y", "b"}));
    // A place beyond the end appends here without a flag, unlike the single insertion above, which
    // goes to the front unless orEnd is set.
    zarvo_insertObjectsFromArray(list, {"z"}, 99);
    EXPECT_EQ(list, (QStringList{"a", "x", "y", "b", "z"}));
}

TEST(ArrayHelpers, InsertOrMove) {
    // The index counts places in the list as it was before the moved elements were taken out.
    // Moving "a" to 2 in a, b, c removes one element before that place, so it goes in at 1 and
    // gives b, a, c.
    const struct {
        const char* name;
        QStringList list, moved;
        qsizetype index;
        QStringList expected;
        qsizetype answer;
    } cases[] = {
        {"first element before the third", {"a", "b", "c"}, {"a"}, 2, {"b", "a", "c"}, 1},
        {"last element to the front", {"a", "b", "c"}, {"c"}, 0, {"c", "a", "b"}, 0},
        {"to the very end", {"a", "b", "c"}, {"a"}, 3, {"b", "c", "a"}, 1},
        {"far beyond the end", {"a", "b", "c"}, {"b"}, 99, {"a", "c", "b"}, 1},
        {"new element", {"a", "b", "c"}, {"d"}, 1, {"a", "d", "b", "c"}, 1},
        {"group keeps its order", {"a", "b", "c"}, {"c", "a"}, 1, {"c", "a", "b"}, 0},
        {"only the first equal element moves", {"a", "b", "a"}, {"a"}, 3, {"b", "a", "a"}, 1},
        {"into an empty list", {}, {"x"}, 0, {"x"}, 1},
    };
    for (const auto& c : cases) {
        QStringList list = c.list;
        EXPECT_EQ(zarvo_insertOrMoveObjectsFromArray(list, c.moved, c.index), c.answer) << c.name;
        EXPECT_EQ(list, c.expected) << c.name;
    }
    QStringList list{"a", "b", "c"};
    // "a" is already in the list, so it leaves the front and joins the new "d" at the end instead
    // of appearing twice.
    zarvo_addOrMoveObjectsFromArray(list, {"a", "d"});
    EXPECT_EQ(list, (QStringList{"b", "c", "a", "d"}));
}

TEST(ArrayHelpers, FileManagerOrderComparesNumbersAndIgnoresCase) {
    // Runs of digits compare as numbers, which puts 9 before 10 and File2 before file10. The space
    // sorts before digits, so "file 10" still comes ahead of "file1.txt".
    const QStringList names{"file10.txt", "File2.txt", "file1.txt", "b.txt", "A.txt", "file 10", "file 9"};
    EXPECT_EQ(zarvo_sortedArrayUsingFinderOrder(names),
              (QStringList{"A.txt", "b.txt", "file 9", "file 10", "file1.txt", "File2.txt", "file10.txt"}));
}

TEST(ArrayHelpers, SortingDictionariesByKey) {
    // The second entry has no "n", and the first and last tie at 3. They test where a missing
    // value goes and whether equal entries keep their order.
    const QVariantList list{QVariantMap{{"n", 3}, {"id", "c"}}, QVariantMap{{"id", "none"}},
                            QVariantMap{{"n", 1.5}, {"id", "a"}}, QVariantMap{{"n", 3}, {"id", "c2"}}};
    const auto ids = [](const QVariantList& sorted) {
        QStringList result;
        for (const QVariant& v : sorted) result.append(v.toMap().value("id").toString());
        return result;
    };
    EXPECT_EQ(ids(zarvo_sortedArrayUsingKey(list, "n", true)), (QStringList{"none", "a", "c", "c2"}));
    // Descending order is not the ascending list reversed: the entry without a value moves to the
    // end, but "c" stays ahead of "c2".
    EXPECT_EQ(ids(zarvo_sortedArrayUsingKey(list, "n", false)), (QStringList{"c", "c2", "a", "none"}));
    const QVariantList texts{QVariantMap{{"s", "b"}}, QVariantMap{{"s", "B"}}, QVariantMap{{"s", "a"}}};
    // Letter case counts in this sort and capitals come first, giving B, a, b. The file manager
    // order above ignores case.
    EXPECT_EQ(zarvo_sortedArrayUsingKey(texts, "s", true), (QVariantList{texts[1], texts[2], texts[0]}));
}

TEST(ArrayHelpers, CopiesWithoutElementsUseStrictEquality) {
    // Strictly, the whole number 5 and 5.0 are equal, while the text "5" is something else.
    // Removing 5 therefore takes out two elements and leaves both texts.
    const QVariantList list{5, QStringLiteral("5"), 5.0, QStringLiteral("x")};
    EXPECT_EQ(zarvo_arrayByRemovingObject(list, QVariant(5)), (QVariantList{QStringLiteral("5"), QStringLiteral("x")}));
    EXPECT_EQ(zarvo_arrayByRemovingObjectsInArray(list, QVariantList{QStringLiteral("5"), QStringLiteral("x")}),
              (QVariantList{5, 5.0}));
    EXPECT_EQ(zarvo_arrayByRemovingObjectAtIndex(list, 1), (QVariantList{5, 5.0, QStringLiteral("x")}));
    // Index 4 is one past the last element, so the copy comes back with nothing removed.
    EXPECT_EQ(zarvo_arrayByRemovingObjectAtIndex(list, 4), list);
    EXPECT_EQ(zarvo_reverseArray(QStringList{"a", "b", "c"}), (QStringList{"c", "b", "a"}));
    EXPECT_EQ(zarvo_indexOfObjectEquivalentTo(list, QStringLiteral("X")), 3);
    // Matching goes by the number's text: 5.0 reads as "5", so "5.0" finds neither the numbers nor
    // the text "5".
    EXPECT_FALSE(zarvo_containsObjectEquivalentTo(list, QStringLiteral("5.0")));
    EXPECT_TRUE(zarvo_containsObjectEquivalentTo(QList<int>{1, 2}, QStringLiteral("2")));
}

TEST(ArrayHelpers, IndexListsPickAndRemoveElements) {
    QStringList list{"a", "b", "a", "c"};
    // Elements come in the order of the index list, so 3 before 0 gives "c" and then "a". The
    // indexes 9 and -1 are passed over.
    EXPECT_EQ(zarvo_arrayWithIndexEnumerator(list, QList<int>{3, 0, 9, -1}), (QStringList{"c", "a"}));
    zarvo_removeObjectsFromIndexEnumerator(list, QList<qsizetype>{0});
    EXPECT_EQ(list, (QStringList{"b", "c"}));  // every element equal to the picked one goes
}

TEST(ArrayHelpers, QueueAndStackOnEmptyAndFullLists) {
    QStringList list;
    // Taking from an empty list gives an empty optional and leaves the list as it was.
    EXPECT_FALSE(zarvo_dequeue(list));
    EXPECT_FALSE(zarvo_pop(list));
    EXPECT_TRUE(list.isEmpty());
    // Adding happens at the end for both queue and stack. They differ in taking: dequeue removes
    // the oldest element, "a", and pop the newest, "c", which leaves "b".
    zarvo_enqueue(list, QStringLiteral("a"));
    zarvo_push(list, QStringLiteral("b"));
    zarvo_push(list, QStringLiteral("c"));
    EXPECT_EQ(zarvo_penultimateObject(list), QStringLiteral("b"));
    EXPECT_EQ(zarvo_dequeue(list), QStringLiteral("a"));
    EXPECT_EQ(zarvo_pop(list), QStringLiteral("c"));
    EXPECT_EQ(list, QStringList{"b"});
    // A single element has none before it, so there is no penultimate one.
    EXPECT_FALSE(zarvo_penultimateObject(list));
}

TEST(ArrayHelpers, IdentityIsTheObjectNotItsValue) {
    // Two separate objects with equal text: a comparison by value would wrongly find b in a list
    // that holds only a.
    const auto a = std::make_shared<QString>("same");
    const auto b = std::make_shared<QString>("same");
    const QList<std::shared_ptr<QString>> list{a};
    EXPECT_TRUE(zarvo_containsObjectIdenticalTo(list, a));
    EXPECT_FALSE(zarvo_containsObjectIdenticalTo(list, b));
    QString x, y;
    EXPECT_TRUE(zarvo_containsObjectIdenticalTo(QList<QString*>{&x}, &x));
    EXPECT_FALSE(zarvo_containsObjectIdenticalTo(QList<QString*>{&x}, &y));
}

TEST(ArrayHelpers, TestsMayStopEarly) {
    const QList<int> list{1, 4, 6, 8};
    EXPECT_EQ(zarvo_objectPassingTest(list, [](int v, qsizetype, bool&) { return v > 5; }), 6);
    qsizetype visited = 0;
    // Setting stop ends the search after the current element. The values 1 and 4 both fail the
    // test, so the answer is empty although 6 would have passed, and two visits are counted.
    const auto stopAtSecond = [&](int v, qsizetype index, bool& stop) {
        ++visited;
        stop = index == 1;
        return v > 5;
    };
    EXPECT_FALSE(zarvo_objectPassingTest(list, stopAtSecond));
    EXPECT_EQ(visited, 2);
}

TEST(ArrayHelpers, ElementsMayRemoveThemselvesWhilePerforming) {
    QList<int> list{1, 2, 3, 4};
    QList<int> seen;
    // The walk must run over the elements as they were at the start. Each one is still visited
    // although the callback removes it, and the 99 appended on the way stays in the list without
    // being visited.
    zarvo_makeObjectsSafelyPerformSelector(list, [&](int v) {
        seen.append(v);
        list.removeAll(v);
        if (v == 2) list.append(99);
    });
    EXPECT_EQ(seen, (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(list, QList<int>{99});
}

}  // namespace
}  // namespace lumivex
