/*
 * Runs the pop-up button helpers on real QComboBox objects: items and separators go in, then tags,
 * represented objects and the selection are read back. Two readers turn a box into string lists,
 * so one comparison checks rows, order and separators together. The path cases come from a table,
 * and each gets a fresh box, so no selection carries over from one case to the next.
 */
#include "core/PathHelpers.h"
#include "core/widgets/PopUpButtonHelpers.h"
#include "WidgetPrinters.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace lumivex;

namespace {

// Qt marks a separator with the string "separator" under the accessible description role, so that
// role and not the text tells the two apart. A separator becomes "-" and keeps its place, so list
// positions equal box indexes.
QStringList titles(const QComboBox& box) {
    QStringList result;
    for (int i = 0; i < box.count(); ++i) {
        const bool separator = box.itemData(i, Qt::AccessibleDescriptionRole).toString() == "separator";
        result << (separator ? QStringLiteral("-") : box.itemText(i));
    }
    return result;
}

// itemData without a role reads Qt::UserRole. A row without an object gives an empty string and is
// not skipped, so this list lines up with the one from titles().
QStringList objects(const QComboBox& box) {
    QStringList result;
    for (int i = 0; i < box.count(); ++i) result << box.itemData(i).toString();
    return result;
}

}  // namespace

TEST(PopUpButton, TagsObjectsAndSelection) {
    QComboBox box;
    // With nothing selected, the tag reads as 0 and the object as an invalid variant.
    EXPECT_EQ(zarvo_tagOfSelectedItem(&box), 0);
    EXPECT_FALSE(zarvo_representedObjectOfSelectedItem(&box).isValid());

    EXPECT_EQ(zarvo_addItemWithTitle(&box, "Low", 10, "low"), 0);
    zarvo_addSeparatorItem(&box);
    // Separators count as rows: "Low" is 0, the separator 1, so "High" lands at 2.
    EXPECT_EQ(zarvo_addItemWithTitle(&box, "High", 30, "high"), 2);
    EXPECT_EQ(zarvo_addItemWithTitle(&box, "Plain", 40), 3);
    EXPECT_EQ(titles(box), (QStringList{"Low", "-", "High", "Plain"}));

    EXPECT_EQ(box.currentIndex(), 0);  // the first item shows once there is one
    EXPECT_EQ(zarvo_itemWithTag(&box, 30), 2);
    EXPECT_EQ(zarvo_itemWithTag(&box, 0), -1);  // the separator has no tag to find

    EXPECT_EQ(zarvo_selectItemWithRepresentedObject(&box, "high"), 2);
    EXPECT_EQ(zarvo_tagOfSelectedItem(&box), 30);
    EXPECT_EQ(zarvo_representedObjectOfSelectedItem(&box).toString(), "high");

    // A search that finds nothing clears the selection; it does not leave "High" current.
    EXPECT_EQ(zarvo_selectItemWithRepresentedObject(&box, "missing"), -1);
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(zarvo_tagOfSelectedItem(&box), 0);
    EXPECT_FALSE(zarvo_representedObjectOfSelectedItem(&box).isValid());
}

TEST(PopUpButton, ASeparatorFirstNeverStaysSelected) {
    QComboBox box;
    zarvo_addSeparatorItem(&box);
    EXPECT_EQ(box.currentIndex(), -1);
    zarvo_addItemWithTitle(&box, "First", 1);
    // The separator holds row 0, so the first real item is row 1 and becomes current on its own.
    EXPECT_EQ(box.currentIndex(), 1);
    EXPECT_EQ(zarvo_tagOfSelectedItem(&box), 1);
}

TEST(PopUpButton, ItemsForPaths) {
    // Read at run time, so the "~" cases hold for whichever account runs the test.
    const QString home = QDir::homePath();
    struct Case {
        const char* name;
        QStringList paths;
        bool divider;
        bool abbreviated;
        QString defaultPath;
        QStringList titles;
        QStringList objects;
    };
    const Case cases[] = {
        {"absolute paths stay", {"/sounds/Bell.aiff", "/sounds/Gong.mp3"}, false, false, "/other",
         {"Bell", "Gong"}, {"/sounds/Bell.aiff", "/sounds/Gong.mp3"}},
        {"relative paths get the default folder", {"Bell.aiff", "sub/Gong"}, true, false, "/sounds",
         {"-", "Bell", "Gong"}, {"", "/sounds/Bell.aiff", "/sounds/sub/Gong"}},
        {"no default folder", {"Bell.aiff"}, false, false, "", {"Bell"}, {"Bell.aiff"}},
        {"abbreviated under home", {home + "/Music/Bell.aiff", "/opt/Gong.wav"}, false, true, "",
         {"Bell", "Gong"}, {"~/Music/Bell.aiff", "/opt/Gong.wav"}},
        {"abbreviated in the program's folder", {mainBundlePath() + "/Sounds/Chime.wav"}, false, true, "",
         {"Chime"}, {"<APP>/Sounds/Chime.wav"}},
        {"relative then abbreviated", {"Bell.aiff"}, false, true, home + "/Sounds", {"Bell"},
         {"~/Sounds/Bell.aiff"}},
        {"empty list adds no separator", {}, true, false, "", {}, {}},
    };
    for (const Case& c : cases) {
        QComboBox box;
        zarvo_addItemsWithPaths(&box, c.paths, c.divider, 5, c.abbreviated, c.defaultPath);
        EXPECT_EQ(titles(box), c.titles) << c.name;
        EXPECT_EQ(objects(box), c.objects) << c.name;
        // An empty list leaves the box without a selection, so there is no tag 5 to read back.
        if (!c.paths.isEmpty()) {
            EXPECT_EQ(zarvo_tagOfSelectedItem(&box), 5) << c.name;
            // The first path is selected, never the divider.
            EXPECT_EQ(zarvo_representedObjectOfSelectedItem(&box).toString(), c.objects.value(c.divider ? 1 : 0))
                << c.name;
        }
    }
}
