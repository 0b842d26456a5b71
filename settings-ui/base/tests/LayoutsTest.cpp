// The two layouts that keep settings pages inside a narrow pane: a row of controls that goes on
// over further lines, and labelled rows whose labels go above their controls when the pane is too
// narrow for both side by side.
#include "settings-ui/base/FlowLayout.h"
#include "settings-ui/base/FormRowsLayout.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace lumivex;

namespace layouts_test {

QWidget* fixed(QWidget* parent, int width, int height = 20) {
    auto* widget = new QWidget(parent);
    widget->setFixedSize(width, height);
    return widget;
}

TEST(WrappingRow, wrapsWhereTheLineIsFullAndGivesTheRestToAFieldThatGrows) {
    QWidget row;
    auto* layout = new FlowLayout(&row, 6, 4);
    QWidget* a = fixed(&row, 100);
    QWidget* b = fixed(&row, 100);
    QWidget* hidden = fixed(&row, 500);
    hidden->hide();
    auto* field = new QLineEdit(&row);
    field->setMinimumWidth(80);
    for (QWidget* w : {a, b, hidden, static_cast<QWidget*>(field)}) layout->addWidget(w);
    struct Case {
        int width, lines, fieldTop, fieldWidth;
    };
    // 100 + 6 + 100 + 6 + field; the hidden control takes no room.
    const Case cases[] = {{400, 1, 0, 400 - 212}, {250, 2, 24, 250}, {150, 3, 48, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const int height = layout->heightForWidth(c.width);
        layout->setGeometry(QRect(0, 0, c.width, height));
        EXPECT_EQ(layout->lineCount(), c.lines);
        EXPECT_EQ(field->geometry().top(), c.fieldTop);
        EXPECT_EQ(field->width(), c.fieldWidth) << "a field that grows takes what its line leaves";
        EXPECT_EQ(b->geometry().left(), c.lines == 3 ? 0 : 106);
        EXPECT_EQ(height, field->geometry().bottom() + 1);
    }
    EXPECT_EQ(layout->minimumSize().width(), 100) << "as narrow as its widest control";
}

TEST(FormRows, labelsStandBesideTheirControlsUntilTheWidestControlNoLongerFits) {
    QWidget page;
    auto* form = new FormRowsLayout(&page, 8, 10);
    auto* first = new QLabel(QStringLiteral("First:"), &page);
    auto* second = new QLabel(QStringLiteral("A longer label:"), &page);
    QWidget* narrow = fixed(&page, 50);
    QWidget* wide = fixed(&page, 200);
    QWidget* under = fixed(&page, 60);
    auto* spanning = new QPushButton(QStringLiteral("Show More Options"), &page);
    form->addRow(first, narrow);
    form->addRow(second, wide);
    form->addRow(nullptr, under);
    form->addSpanningRow(spanning);
    const int column = second->sizeHint().width();
    const int sideBySide = column + 8 + 200;
    for (const int width : {sideBySide + 40, sideBySide, sideBySide - 1}) {
        SCOPED_TRACE(width);
        form->setGeometry(QRect(0, 0, width, form->heightForWidth(width)));
        const bool stacked = width < sideBySide;
        EXPECT_EQ(form->isStacked(), stacked);
        const int fieldLeft = stacked ? 0 : column + 8;
        for (QWidget* field : {narrow, wide, under}) EXPECT_EQ(field->geometry().left(), fieldLeft);
        // Labels right-aligned in their column, or above their controls.
        EXPECT_EQ(first->geometry().right() + 1, stacked ? first->sizeHint().width() : column);
        EXPECT_EQ(first->geometry().top() < narrow->geometry().top(), stacked);
        EXPECT_EQ(spanning->geometry().left(), 0);
        EXPECT_EQ(spanning->width(), width);
        for (QWidget* w : page.findChildren<QWidget*>()) EXPECT_LE(w->geometry().right() + 1, width);
    }
    // A hidden row takes no room, and no longer holds the labels above their controls.
    second->hide();
    wide->hide();
    form->setGeometry(QRect(0, 0, sideBySide - 1, form->heightForWidth(sideBySide - 1)));
    EXPECT_FALSE(form->isStacked());
    EXPECT_EQ(under->geometry().top(), narrow->geometry().bottom() + 1 + 10);
    EXPECT_EQ(form->minimumSize().width(), std::max({first->sizeHint().width(), 60, spanning->minimumSizeHint().width()}));
}

// An item that counts how often it is measured and whether it was deleted.
struct CountedItem final : QLayoutItem {
    CountedItem(QSize size, int* deleted, int* measured) : size(size), deleted(deleted), measured(measured) {}
    ~CountedItem() override { ++*deleted; }
    QSize sizeHint() const override { return ++*measured, size; }
    QSize minimumSize() const override { return size; }
    QSize maximumSize() const override { return size; }
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect& r) override { placed = r; }
    QRect geometry() const override { return placed; }
    bool isEmpty() const override { return false; }
    QSize size;
    int* deleted;
    int* measured;
    QRect placed;
};

TEST(FlowLayout, keepsTheLayoutContractOnItsItems) {
    int deleted = 0, measured = 0;
    auto layout = std::make_unique<FlowLayout>();
    QList<CountedItem*> items;
    for (int i = 0; i < 4; ++i) {
        items << new CountedItem(QSize(40, 20), &deleted, &measured);
        layout->addItem(items.last(), i == 0 ? FlowLayout::Role::lead : i == 3 ? FlowLayout::Role::trailing : FlowLayout::Role::body);
    }
    // Qt's own loops walk itemAt() until it answers null: they must see count() items, in order.
    int walked = 0;
    while (layout->itemAt(walked)) ++walked;
    EXPECT_EQ(walked, layout->count());
    ASSERT_EQ(layout->count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(layout->itemAt(i), items[i]);
    EXPECT_EQ(layout->itemAt(-1), nullptr);
    EXPECT_EQ(layout->itemAt(4), nullptr);
    EXPECT_EQ(layout->role(3), FlowLayout::Role::trailing);

    // Taken: the caller's, not deleted, and the others move up.
    QLayoutItem* taken = layout->takeAt(1);
    EXPECT_EQ(taken, items[1]);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(layout->count(), 3);
    EXPECT_EQ(layout->itemAt(1), items[2]);
    EXPECT_EQ(layout->role(1), FlowLayout::Role::body);
    EXPECT_EQ(layout->takeAt(3), nullptr);
    delete taken;
    EXPECT_EQ(deleted, 1);

    // A widget removed by Qt's own removeWidget goes with its item; the widget stays.
    QWidget parent;
    auto* widget = new QWidget(&parent);
    layout->addWidget(widget);
    EXPECT_EQ(layout->indexOf(widget), 3);
    layout->removeWidget(widget);
    EXPECT_EQ(layout->count(), 3);
    EXPECT_EQ(layout->indexOf(widget), -1);

    // What the layout still holds goes with it, and only that.
    layout.reset();
    EXPECT_EQ(deleted, 4);
}

TEST(FlowLayout, keepsItsHeightForAWidthUntilInvalidated) {
    int deleted = 0, measured = 0;
    FlowLayout layout(nullptr, 6, 4);
    auto* first = new CountedItem(QSize(100, 20), &deleted, &measured);
    layout.addItem(first);
    layout.addItem(new CountedItem(QSize(100, 30), &deleted, &measured));
    EXPECT_EQ(layout.heightForWidth(300), 30);
    EXPECT_EQ(layout.heightForWidth(150), 20 + 4 + 30);
    measured = 0;
    EXPECT_EQ(layout.heightForWidth(300), 30);
    EXPECT_EQ(layout.heightForWidth(150), 54);
    EXPECT_EQ(measured, 0) << "a height asked again is not measured again";
    // An item that changed tells its layout through invalidate(): the next answer is new.
    first->size = QSize(100, 40);
    layout.invalidate();
    EXPECT_EQ(layout.heightForWidth(300), 40);
    EXPECT_GT(measured, 0);
}

// The roles of a rule's line and an action's header: the lead and the trailing items stay on
// the first line, further lines start after the lead, what fills never pushes what follows onto
// another line, and only what is too wide for a line of its own is squeezed.
TEST(FlowLayout, wrapsItsRolesWhereTheLineIsFull) {
    QWidget row;
    auto* layout = new FlowLayout(&row, 5, 4);
    layout->setTrailingSpacing(10);
    QWidget* lead = fixed(&row, 30);
    auto* title = new QLabel(QStringLiteral("A title of some length"), &row);
    title->setMinimumWidth(40);
    QWidget* a = fixed(&row, 80);
    QWidget* b = fixed(&row, 80);
    QWidget* trailing = fixed(&row, 20);
    layout->addWidget(lead, FlowLayout::Role::lead);
    layout->addWidget(title, FlowLayout::Role::fill);
    layout->addWidget(a, FlowLayout::Role::body);
    layout->addWidget(b, FlowLayout::Role::body);
    layout->addWidget(trailing, FlowLayout::Role::trailing);
    const int body = 35;  // the lead and its spacing
    const int end = 30;   // the trailing gap and item
    struct Case {
        int width, lines, aLeft, aTop, bLeft, bTop, titleWidth;
    };
    const int wide = body + 40 + 5 + 80 + 5 + 80 + end;  // everything on one line, the title at its least
    const Case cases[] = {
        {wide + 100, 1, body + 140 + 5, 0, body + 140 + 90, 0, 140},
        {wide, 1, body + 45, 0, body + 130, 0, 40},
        {wide - 1, 2, body + 124 + 5, 0, body, 24, 124},
        {body + 80 + end, 3, body, 24, body, 48, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const int height = layout->heightForWidth(c.width);
        layout->setGeometry(QRect(0, 0, c.width, height));
        EXPECT_EQ(layout->lineCount(), c.lines);
        EXPECT_EQ(lead->geometry().topLeft(), QPoint(0, 0));
        EXPECT_EQ(trailing->geometry().topLeft(), QPoint(c.width - 20, 0));
        EXPECT_EQ(title->geometry().left(), body);
        EXPECT_EQ(title->width(), c.titleWidth);
        EXPECT_EQ(a->geometry().topLeft(), QPoint(c.aLeft, c.aTop));
        EXPECT_EQ(b->geometry().topLeft(), QPoint(c.bLeft, c.bTop));
        for (QWidget* w : row.findChildren<QWidget*>()) EXPECT_LE(w->geometry().x() + w->width(), c.width);
        EXPECT_EQ(height, b->geometry().bottom() + 1);
    }
    EXPECT_EQ(layout->minimumSize().width(), body + 80 + end);
}

}  // namespace layouts_test
