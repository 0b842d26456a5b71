#pragma once

#include <QLayout>
#include <QList>

namespace lumivex {

// A row of controls that reads as one line when the pane is wide enough and goes on over further
// lines when it is not, so that a narrow pane never cuts a control off or scrolls sideways. The
// controls keep their order and their preferred widths; each line is centred vertically.
class WrappingRowLayout final : public QLayout {
public:
    explicit WrappingRowLayout(QWidget* parent = nullptr, int spacing = 6, int lineSpacing = 6);
    ~WrappingRowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

    int horizontalSpacing() const { return spacing_; }
    // How many lines the row takes at its current width.
    int lineCount() const { return lines_; }
    // The height of the first line at the width: what a label beside the row lines up with.
    int firstLineHeight(int width) const;

private:
    // Lays the items out in the rectangle (or only measures it) and returns the height used.
    int arrange(const QRect& rect, bool apply, int* firstLine = nullptr) const;

    QList<QLayoutItem*> items_;
    int spacing_;
    int lineSpacing_;
    mutable int lines_ = 0;
};

}  // namespace lumivex
