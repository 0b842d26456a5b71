// The two layouts that keep settings pages inside a narrow pane: a row of controls that goes on
// over further lines, and labelled rows whose labels go above their controls when the pane is too
// narrow for both side by side.
#include "settings-ui/base/FormRowsLayout.h"
#include "settings-ui/base/WrappingRowLayout.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace lumivex;

namespace {

QWidget* fixed(QWidget* parent, int width, int height = 20) {
    auto* widget = new QWidget(parent);
    widget->setFixedSize(width, height);
    return widget;
}

TEST(WrappingRow, wrapsWhereTheLineIsFullAndGivesTheRestToAFieldThatGrows) {
    QWidget row;
    auto* layout = new WrappingRowLayout(&row, 6, 4);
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

}  // namespace
