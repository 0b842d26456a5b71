#pragma once

#include <QHash>
#include <QLayout>
#include <QList>

namespace lumivex {

// A row of controls that reads as one line when there is room and goes on over further lines when
// there is not, so that a narrow pane never cuts a control off or scrolls sideways. The controls
// keep their order; each line is centred vertically (or sits at its top).
//
// It keeps QLayout's contract: count(), itemAt() and takeAt() agree on the same items, the layout
// owns what addItem() gives it and deletes it only in its destructor, and takeAt() hands an item
// back to the caller. Heights for a width are kept until invalidate().
class FlowLayout : public QLayout {
public:
    // How an item takes part in the flow.
    enum class Role {
        // At its preferred width; goes to the next line when its line has no room for it. One that
        // grows sideways (its size policy expands) also takes a share of its line's spare width.
        body,
        // At its least while the lines are filled, so it never pushes what follows onto another
        // line, then it takes its line's spare width (a title shortened only when the line is full).
        fill,
        // As a filling one, for a field with no natural width of its own.
        stretch,
        // At the start of the first line; further lines start after it.
        lead,
        // At the end of the first line.
        trailing,
    };

    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 6, int lineSpacing = 6);
    ~FlowLayout() override;

    using QLayout::addWidget;
    void addWidget(QWidget* widget, Role role);
    void addItem(QLayoutItem* item, Role role);
    Role role(int index) const { return index >= 0 && index < entries_.size() ? entries_[index].role : Role::body; }

    // The gap before each trailing item (the spacing when not set).
    void setTrailingSpacing(int spacing);
    // Items sit at the top of their line instead of its middle.
    void setAlignTop(bool top);
    // A further line with nothing to grow keeps to the right, so that controls that wrap stand in
    // one column at the end of the row.
    void setWrappedLinesToTheRight(bool right);
    // Further lines reach under the trailing items instead of ending where the first line's
    // others end.
    void setWrappedLinesUnderTrailing(bool under);

    int horizontalSpacing() const { return spacing_; }
    // The gap between items on a line.
    int spacing() const override { return spacing_; }
    void setSpacing(int spacing) override;
    // How many lines the row takes at its current geometry.
    int lineCount() const { return lines_; }
    // The height of the first line at the width, with the top margin: what a label beside the row
    // lines up with.
    int firstLineHeight(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

private:
    struct Entry {
        QLayoutItem* item;
        Role role;
    };
    struct Measure {
        int height = 0;
        int firstLine = 0;
        int lines = 0;
    };
    // Lays the items out in the rectangle, or only measures it.
    Measure arrange(const QRect& rect, bool apply) const;
    const Measure& measured(int width) const;

    QList<Entry> entries_;
    int spacing_;
    int lineSpacing_;
    int trailingSpacing_ = -1;
    bool alignTop_ = false;
    bool wrappedRight_ = false;
    bool wrappedUnderTrailing_ = false;
    int lines_ = 0;
    mutable QHash<int, Measure> byWidth_;
    mutable QSize sizeHint_;
    mutable QSize minimumSize_;
};

}  // namespace lumivex
