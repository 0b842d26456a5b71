/*
 * Checks the button helpers: radio groups, title colours, pop-up menus and the action sent on a
 * click. The radio tests share a fixture whose pane mixes matching and non-matching children,
 * because a group is found by looking at the siblings' action. Most of them start from one member
 * and expect the call to act on the whole group, whichever member was passed.
 */
#include "core/widgets/ButtonHelpers.h"
#include "Receiver.h"
#include "WidgetPrinters.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumivex;

namespace {

// Three radios sharing "chooseLength" (tags 1-3), one radio of another action, a check box sharing
// the action (tag 4) and a label, all in one pane.
struct RadioPane : ::testing::Test {
    // Owns the widgets made in SetUp. A new fixture is built for each test, so checked and enabled
    // states do not carry over.
    QWidget pane;
    QRadioButton* short_ = nullptr;
    QRadioButton* medium = nullptr;
    QRadioButton* long_ = nullptr;
    QRadioButton* foreign = nullptr;
    QCheckBox* box = nullptr;

    QRadioButton* radio(const char* title, const QByteArray& action, qint64 tag) {
        auto* button = new QRadioButton(title, &pane);
        // There is no target: only the action name matters for grouping.
        setControlTarget(button, nullptr, action);
        setControlTag(button, tag);
        return button;
    }
    void SetUp() override {
        short_ = radio("Short", "chooseLength", 1);
        new QLabel("Length", &pane);
        medium = radio("Medium", "chooseLength", 2);
        // Has the same tag as the medium radio but another action, so a helper that matched by tag
        // alone would be caught.
        foreign = radio("Foreign", "chooseSound", 2);
        long_ = radio("Long", "chooseLength", 3);
        box = new QCheckBox("Box", &pane);
        setControlTarget(box, nullptr, "chooseLength");
        setControlTag(box, 4);
    }
    QList<qint64> onTags() {
        QList<qint64> tags;
        // Collects the tags of all checked members instead of the first, so a second one left on
        // would show up.
        zarvo_enumerateRadiosUsingBlock(short_, [&](QAbstractButton* b, bool&) {
            if (b->isChecked()) tags << controlTag(b);
        });
        return tags;
    }
};

}  // namespace

TEST_F(RadioPane, GroupIsTheSiblingsWithTheSameActionInChildOrder) {
    QList<QAbstractButton*> seen;
    zarvo_enumerateRadiosUsingBlock(medium, [&](QAbstractButton* b, bool&) { seen << b; });
    // Starting from the middle member still gives the group from its first child. The label and
    // the foreign radio are left out, while the check box counts because it shares the action.
    EXPECT_EQ(seen, (QList<QAbstractButton*>{short_, medium, long_, box}));

    seen.clear();
    zarvo_enumerateRadiosUsingBlock(foreign, [&](QAbstractButton* b, bool&) { seen << b; });
    EXPECT_EQ(seen, QList<QAbstractButton*>{foreign});

    seen.clear();
    zarvo_enumerateRadiosUsingBlock(short_, [&](QAbstractButton* b, bool& stop) {
        seen << b;
        // Stopping takes effect after the current button, so the medium one is still seen but the
        // long one and the box are not.
        stop = b == medium;
    });
    EXPECT_EQ(seen, (QList<QAbstractButton*>{short_, medium}));

    // Without a parent there are no siblings to go through, and the button itself is not visited
    // either.
    QRadioButton orphan("Alone");
    setControlTarget(&orphan, nullptr, "chooseLength");
    seen.clear();
    zarvo_enumerateRadiosUsingBlock(&orphan, [&](QAbstractButton* b, bool&) { seen << b; });
    EXPECT_TRUE(seen.isEmpty());
}

TEST_F(RadioPane, RadioPassingTest) {
    // Tags 2, 3 and 4 would all pass; the first in child order is the answer.
    EXPECT_EQ(zarvo_radioPassingTest(short_, [](QAbstractButton* b, bool&) { return controlTag(b) >= 2; }), medium);
    EXPECT_EQ(zarvo_radioPassingTest(short_, [](QAbstractButton* b, bool&) { return controlTag(b) == 9; }), nullptr);
    // Stopped before the match: none.
    EXPECT_EQ(zarvo_radioPassingTest(short_,
                                     [](QAbstractButton* b, bool& stop) {
                                         // The walk ends at the short radio, whose tag is 1, so
                                         // the one with tag 3 is never tested.
                                         stop = true;
                                         return controlTag(b) == 3;
                                     }),
              nullptr);
}

TEST_F(RadioPane, SelectingByTagSetsTheWholeGroup) {
    // The tags in this pane start at 1, so 0 can only mean that nothing is selected.
    EXPECT_EQ(zarvo_selectedRadioTag(short_), 0);  // none on yet

    zarvo_selectRadioWithTag(short_, 2);
    EXPECT_EQ(onTags(), QList<qint64>{2});
    EXPECT_EQ(zarvo_selectedRadioTag(long_), 2);
    EXPECT_FALSE(foreign->isChecked());  // other action, same tag: untouched

    zarvo_selectRadioWithTag(short_, 3);
    EXPECT_EQ(onTags(), QList<qint64>{3});

    // No tag matches: every radio goes off, although exclusive radios refuse that one by one.
    zarvo_selectRadioWithTag(short_, 99);
    // Tag 99 belongs to no member, so the selection made just before has to be cleared as well.
    EXPECT_TRUE(onTags().isEmpty());
    EXPECT_EQ(zarvo_selectedRadioTag(short_), 0);
    EXPECT_TRUE(short_->autoExclusive());  // exclusivity is back afterwards
    // A real click afterwards shows that the group still works by hand.
    medium->click();
    EXPECT_EQ(onTags(), QList<qint64>{2});
}

TEST_F(RadioPane, APartlyCheckedBoxCountsAsOn) {
    box->setTristate(true);
    box->setCheckState(Qt::PartiallyChecked);
    // The box is the only member that is on, so its tag 4 is the answer even though it is only
    // half checked.
    EXPECT_EQ(zarvo_selectedRadioTag(short_), 4);
    zarvo_selectRadioWithTag(short_, 1);
    EXPECT_EQ(box->checkState(), Qt::Unchecked);
    EXPECT_EQ(zarvo_selectedRadioTag(short_), 1);
}

TEST_F(RadioPane, EnablingTheGroup) {
    // Called on one member, this has to reach the other two and the box, but not the radio with
    // the other action.
    zarvo_setRadiosEnabled(medium, false);
    EXPECT_FALSE(short_->isEnabled());
    EXPECT_FALSE(long_->isEnabled());
    EXPECT_FALSE(box->isEnabled());
    EXPECT_TRUE(foreign->isEnabled());
    EXPECT_FALSE(zarvo_radiosEnabled(medium));

    zarvo_setRadiosEnabled(medium, true);
    EXPECT_TRUE(zarvo_radiosEnabled(medium));
    // A disabled pane disables its radios, but the receiver's own flag is what is answered.
    pane.setEnabled(false);
    EXPECT_FALSE(medium->isEnabled());
    EXPECT_TRUE(zarvo_radiosEnabled(medium));
}

TEST(ButtonHelpers, TitleColour) {
    QWidget pane;
    QPushButton button("Start", &pane);
    // A button whose colour was never set answers none, not the colour it inherits.
    EXPECT_EQ(zarvo_textColor(&button), std::nullopt);

    zarvo_setTextColor(&button, QColor(Qt::red));
    EXPECT_EQ(zarvo_textColor(&button), QColor(Qt::red));
    EXPECT_EQ(button.palette().color(QPalette::ButtonText), QColor(Qt::red));

    zarvo_setTextColor(&button, std::nullopt);
    EXPECT_EQ(zarvo_textColor(&button), std::nullopt);
    // Clearing the colour must bring back the inherited palette, not leave the red behind.
    EXPECT_EQ(button.palette().color(QPalette::ButtonText), pane.palette().color(QPalette::ButtonText));

    // Without a title, the red does not come back: the colour read is the application's own button
    // text colour.
    QPushButton untitled(&pane);
    zarvo_setTextColor(&untitled, QColor(Qt::red));
    EXPECT_EQ(zarvo_textColor(&untitled), QApplication::palette().color(QPalette::ButtonText));
}

TEST(ButtonHelpers, MenuPopsUpUnderTheButtonWithTheOffsets) {
    QWidget window;
    window.setGeometry(100, 100, 400, 300);
    QPushButton button("Actions", &window);
    button.setGeometry(20, 30, 80, 24);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct Case {
        double horizontal;
        double vertical;
    };
    // The button sits at (20,30) and is 24 high, so in window coordinates the menu belongs at
    // (20,58), (30,54) and (15,66).
    for (const Case c : {Case{0, 4}, Case{10, 0}, Case{-5, 12}}) {
        QMenu menu;
        menu.addAction("Item");
        zarvo_displayMenu(&button, &menu, c.horizontal, c.vertical);
        EXPECT_TRUE(menu.isVisible());
        const QPoint expected = button.mapToGlobal(QPoint(int(c.horizontal), button.height() + int(c.vertical)));
        EXPECT_EQ(menu.pos(), expected) << c.horizontal << "," << c.vertical;
        menu.hide();
    }

    QMenu menu;
    menu.addAction("Item");
    zarvo_displayMenu(&button, &menu);
    // Left out, the offsets count as 0 across and 4 down.
    EXPECT_EQ(menu.pos(), button.mapToGlobal(QPoint(0, button.height() + 4)));
    menu.hide();
}

TEST(ButtonHelpers, ClickedButtonsSendTheirAction) {
    QWidget pane;
    QPushButton button("Go", &pane);
    testkit::Receiver receiver;
    setControlTarget(&button, &receiver, "pick");
    button.click();
    EXPECT_EQ(receiver.calls, QStringList{"pick"});
    EXPECT_EQ(receiver.lastSender, &button);

    // A second "pick" in the list below would mean that the first connection was still in place.
    setControlTarget(&button, &receiver, "close");  // replaces, does not add
    button.click();
    EXPECT_EQ(receiver.calls, (QStringList{"pick", "close"}));
}
