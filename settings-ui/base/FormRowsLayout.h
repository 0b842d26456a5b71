#pragma once

#include <QHash>
#include <QLayout>
#include <QList>

namespace lumivex {

// The rows of a settings page: a label column on the left, right-aligned, and the controls beside
// it, while the pane is wide enough for the label column and its widest control; in a narrower pane
// each label goes above its controls and the controls take the pane's whole width. A row may also
// span both columns (a divider, a note, a button bar). Hidden rows take no room.
class FormRowsLayout final : public QLayout {
public:
    explicit FormRowsLayout(QWidget* parent = nullptr, int horizontalSpacing = 8, int verticalSpacing = 10);
    ~FormRowsLayout() override;

    // The label may be null (the controls then line up under the controls above) or any widget (a
    // pop-up that stands for the row's label).
    void addRow(QWidget* label, QWidget* field);
    void addSpanningRow(QWidget* widget);
    // Extra space above a row, in both arrangements.
    void setRowTopSpacing(int row, int spacing);
    int rowCount() const { return int(rows_.size()); }
    QWidget* label(int row) const;
    QWidget* field(int row) const;
    // Whether the labels stand above their controls at the layout's current width.
    bool isStacked() const { return stacked_; }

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
    void invalidate() override;

private:
    struct Row {
        QLayoutItem* label = nullptr;
        QLayoutItem* field = nullptr;
        bool spans = false;
        int topSpacing = 0;
    };
    bool shown(const Row& row) const;
    bool labelShown(const Row& row) const;
    int labelColumnWidth() const;
    bool stackedAt(int width) const;
    int arrange(const QRect& rect, bool apply) const;

    QList<Row> rows_;
    // Heights for a width, kept until invalidate().
    mutable QHash<int, int> heights_;
    int horizontalSpacing_;
    int verticalSpacing_;
    mutable bool stacked_ = false;
};

}  // namespace lumivex
