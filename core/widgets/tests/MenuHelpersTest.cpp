/*
 * Builds menus through the helper functions and checks how an item carries its title, shortcut,
 * data, tag, target and action name, how it is found again by some of these, and what happens when
 * it is triggered. Receiver records the names of the methods called on it and the last sender,
 * which is how a test sees that an action arrived. The fixture's entries repeat actions and tags
 * across two receivers, so a lookup, removal or check mark that ignores one part of the key hits
 * the wrong item.
 */
#include "core/widgets/MenuHelpers.h"
#include "Receiver.h"
#include "WidgetPrinters.h"

#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace lumivex;
using lumivex::testkit::Receiver;

namespace {

QStringList titles(const QMenu& menu) {
    QStringList result;
    // A separator has no useful text, so it is shown as a dash and still takes up an index.
    for (QAction* item : menu.actions()) result << (item->isSeparator() ? QStringLiteral("-") : item->text());
    return result;
}

// open: tags 1 and 2 on the first receiver, close: tag 1, and the same actions on a second receiver.
struct MenuFixture : ::testing::Test {
    QMenu menu;
    Receiver first, second;
    // The order fixes the indexes used below: Open A 0, Open B 1, separator 2, Close 3, Other open
    // 4.
    void SetUp() override {
        zarvo_addItemWithTitle(&menu, "Open A", &first, "open", QVariant(), 1);
        zarvo_addItemWithTitle(&menu, "Open B", &first, "open", QVariant(), 2);
        zarvo_addSeparatorItem(&menu);
        zarvo_addItemWithTitle(&menu, "Close", &first, "close", QVariant(), 1);
        zarvo_addItemWithTitle(&menu, "Other open", &second, "open", QVariant(), 2);
    }
};

}  // namespace

TEST(MenuHelpers, FullItemCarriesEverythingAndSendsItsActionWithTheSender) {
    QMenu menu;
    Receiver receiver;
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::red);
    // The Alt mask replaces the default Ctrl, as the shortcut Alt+O below shows.
    QAction* item = zarvo_addItemWithTitle(&menu, "Open", &receiver, "open", "o", Qt::AltModifier, QIcon(pixmap),
                                           QStringLiteral("/tmp/x"), 7);
    EXPECT_EQ(menu.actions(), QList<QAction*>{item});
    EXPECT_EQ(item->parent(), &menu);
    EXPECT_EQ(item->text(), "Open");
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::ALT | Qt::Key_O));
    EXPECT_FALSE(item->icon().isNull());
    EXPECT_EQ(item->data().toString(), "/tmp/x");
    EXPECT_EQ(controlTag(item), 7);
    EXPECT_EQ(controlTarget(item), &receiver);
    EXPECT_EQ(controlAction(item), "open");

    item->trigger();
    EXPECT_EQ(receiver.calls, QStringList{"open"});
    EXPECT_EQ(receiver.lastSender, item);
}

TEST(MenuHelpers, KeyEquivalentsAndModifierMasks) {
    struct Case {
        QString key;
        Qt::KeyboardModifiers mask;
        QKeySequence expected;
    };
    // An empty mask stands for Ctrl, while a given mask is taken as it is; a capital letter adds
    // Shift.
    const Case cases[] = {
        {QString(), {}, QKeySequence()},                                      // nil key: no shortcut
        {"", Qt::AltModifier, QKeySequence()},                                 // a mask alone is nothing
        {"q", {}, QKeySequence(Qt::CTRL | Qt::Key_Q)},                          // default mask
        {"Q", {}, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q)},              // upper case implies Shift
        {",", {}, QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {"n", Qt::ControlModifier | Qt::AltModifier, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N)},
    };
    for (const Case& c : cases) {
        QMenu menu;
        QAction* item = zarvo_addItemWithTitle(&menu, "x", nullptr, "open", c.key, c.mask, QIcon(), QVariant());
        EXPECT_EQ(item->shortcut(), c.expected) << c.key.toStdString();
        EXPECT_EQ(controlTag(item), 0);
    }
}

TEST(MenuHelpers, ShortFormsFillTheDefaults) {
    QMenu menu;
    Receiver receiver;
    QAction* plain = zarvo_addItemWithTitle(&menu, "Plain", &receiver, "close", "");
    // The last argument of this form is the data, so 42 must not end up as the tag.
    QAction* withObject = zarvo_addItemWithTitle(&menu, "Obj", &receiver, "close", "k", QIcon(), 42);
    QAction* tagged = zarvo_addItemWithTitle(&menu, "Tagged", &receiver, "close", QStringLiteral("path"), 3);
    EXPECT_TRUE(plain->shortcut().isEmpty());
    EXPECT_FALSE(plain->data().isValid());
    EXPECT_EQ(withObject->data().toInt(), 42);
    EXPECT_EQ(controlTag(withObject), 0);
    EXPECT_TRUE(tagged->shortcut().isEmpty());
    EXPECT_EQ(tagged->data().toString(), "path");
    EXPECT_EQ(controlTag(tagged), 3);
    plain->trigger();
    EXPECT_EQ(receiver.calls, QStringList{"close"});  // a method without the sender is called too
}

TEST_F(MenuFixture, FindsItemsByTargetActionAndTag) {
    // Two items match here, and the first in menu order is the answer.
    EXPECT_EQ(zarvo_itemWithTarget(&menu, &first, "open")->text(), "Open A");
    EXPECT_EQ(zarvo_itemWithTarget(&menu, &first, "close")->text(), "Close");
    EXPECT_EQ(zarvo_itemWithTarget(&menu, &second, "open")->text(), "Other open");
    EXPECT_EQ(zarvo_itemWithTarget(&menu, &first, "")->text(), "Open A");  // no action: any of the target's
    EXPECT_EQ(zarvo_itemWithTarget(&menu, &second, "close"), nullptr);

    EXPECT_EQ(zarvo_itemWithTarget(&menu, &first, "open", 2)->text(), "Open B");
    // Open B has the same action and tag, so only the target tells the two apart.
    EXPECT_EQ(zarvo_itemWithTarget(&menu, &second, "open", 2)->text(), "Other open");
    EXPECT_EQ(zarvo_itemWithTarget(&menu, &first, "open", 3), nullptr);
    EXPECT_EQ(zarvo_itemWithTarget(&menu, &first, "", 1), nullptr);  // the exact form wants the action
}

TEST_F(MenuFixture, RemovingAnswersTheFormerIndexOrMinusOne) {
    // Close stands at index 3 because the separator counts; a second removal finds nothing and
    // gives -1.
    EXPECT_EQ(zarvo_removeItemWithTarget(&menu, &first, "close"), 3);
    EXPECT_EQ(titles(menu), (QStringList{"Open A", "Open B", "-", "Other open"}));
    EXPECT_EQ(zarvo_removeItemWithTarget(&menu, &first, "close"), -1);
    EXPECT_EQ(zarvo_removeItemWithTarget(&menu, &second, "pick"), -1);
    EXPECT_EQ(titles(menu), (QStringList{"Open A", "Open B", "-", "Other open"}));

    // Unlike the single removal, this takes out every match, both Open A and Open B.
    zarvo_removeItemsWithTarget(&menu, &first, "open");
    EXPECT_EQ(titles(menu), (QStringList{"-", "Other open"}));
}

TEST_F(MenuFixture, RemovedItemsAreDeletedOnceTheEventLoopRuns) {
    // The item leaves the menu at once but is deleted later, so the QPointer is read only after
    // the deferred deletes are flushed.
    QPointer<QAction> removed = zarvo_itemWithTarget(&menu, &first, "close");
    zarvo_removeItemWithTarget(&menu, &first, "close");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(removed.isNull());
}

TEST_F(MenuFixture, CheckingTouchesOnlyItemsOfThatTargetAndAction) {
    QAction* close = zarvo_itemWithTarget(&menu, &first, "close");
    QAction* other = zarvo_itemWithTarget(&menu, &second, "open");
    close->setCheckable(true);
    close->setChecked(true);

    // Other open has tag 2 as well, so matching by tag and action alone would check it too.
    zarvo_setCheckedItemForTarget(&menu, &first, "open", 2);
    EXPECT_FALSE(zarvo_itemWithTarget(&menu, &first, "open", 1)->isChecked());
    EXPECT_TRUE(zarvo_itemWithTarget(&menu, &first, "open", 2)->isChecked());
    EXPECT_TRUE(close->isChecked());    // same target, other action: untouched
    EXPECT_FALSE(other->isChecked());   // same action, other target: untouched
    EXPECT_FALSE(other->isCheckable());

    // Choosing tag 1 also has to clear tag 2: the items of one target and action act as a single
    // choice.
    zarvo_setCheckedItemForTarget(&menu, &first, "open", 1);
    EXPECT_TRUE(zarvo_itemWithTarget(&menu, &first, "open", 1)->isChecked());
    EXPECT_FALSE(zarvo_itemWithTarget(&menu, &first, "open", 2)->isChecked());
}

TEST(MenuHelpers, ADestroyedTargetIsNoLongerCalledOrFound) {
    QMenu menu;
    auto receiver = std::make_unique<Receiver>();
    QAction* item = zarvo_addItemWithTitle(&menu, "Open", receiver.get(), "open", "");
    // The receiver goes first while the item stays in the menu, so the item has to notice that its
    // target is gone.
    receiver.reset();
    EXPECT_EQ(controlTarget(item), nullptr);
    item->trigger();  // must not reach freed memory
    // A destroyed target counts as null, so a search with a null target finds the item.
    EXPECT_EQ(zarvo_itemWithTarget(&menu, nullptr, "open"), item);
}

TEST(MenuHelpers, ActionsWithoutAMatchingMethodDoNothing) {
    Receiver receiver;
    QPushButton button;
    // The result tells whether a method was called, and calls stays empty when none was.
    EXPECT_FALSE(sendAction(&receiver, "missing", &button));
    // "open" takes a QAction*: a button is not one, and there is no plain form to fall back to.
    EXPECT_FALSE(sendAction(&receiver, "open", &button));
    EXPECT_TRUE(receiver.calls.isEmpty());
    EXPECT_TRUE(sendAction(&receiver, "pick", &button));
    EXPECT_EQ(receiver.lastSender, &button);
}

TEST(MenuHelpers, MenuItemOfTheClassAskedForSeenBySettings) {
    struct Flagged : QAction {
        using QAction::QAction;
        bool flagged = false;
    };
    // The settings function gets a Flagged pointer, so it can set members that QAction lacks,
    // without a cast.
    Flagged* item = zarvo_menuItemWithTitle<Flagged>("Sidebar", [](Flagged* it) { it->flagged = true; });
    // Put in no menu, the item is freed by the test.
    std::unique_ptr<Flagged> owner(item);
    EXPECT_EQ(item->text(), "Sidebar");
    EXPECT_TRUE(item->flagged);
    EXPECT_TRUE(item->shortcut().isEmpty());
    EXPECT_TRUE(controlAction(item).isEmpty());

    std::unique_ptr<QAction> plain(zarvo_menuItemWithTitle("Plain"));
    EXPECT_EQ(plain->text(), "Plain");
}
