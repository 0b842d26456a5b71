#pragma once

#include <QLabel>
#include <QLayout>
#include <QList>

namespace lumivex {

// One rule's line in the rules list. The lead (checkbox and "If") and the trailing remove button
// stay on the first line; the rule's own controls follow the lead and, when the width runs out,
// wrap onto further lines that start under the first of them, so a rule never needs more width
// than its widest control.
class RuleLineLayout final : public QLayout {
public:
    // A body control takes the width it would like; a filling one too, or what its line has left
    // down to its least, and then the line's spare width; a stretching one starts at its least
    // and takes the line's spare width.
    enum class Role { lead, body, fill, stretch, trailing };

    static constexpr int spacing = 3;
    static constexpr int lineSpacing = 4;
    static constexpr int trailingGap = 10;

    explicit RuleLineLayout(QWidget* parent = nullptr);
    ~RuleLineLayout() override;

    void addWidget(QWidget* widget, Role role);
    // Items of a line sit at its top (an application's two-line title) instead of its middle.
    void setAlignTop(bool top) { alignTop_ = top; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Entry {
        QLayoutItem* item;
        Role role;
    };
    // Lays the items out in `rect` (when `apply`) and answers the height they take.
    int arrange(const QRect& rect, bool apply) const;

    QList<Entry> entries_;
    bool alignTop_ = false;
};

// A one-line label that shortens its text with an ellipsis to the width it is given; its full
// text stays its text and its preferred width.
class ElidedLabel final : public QLabel {
    Q_OBJECT
public:
    ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent = nullptr);

    // What the label shows at its present width.
    QString shownText() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode mode_;
};

}  // namespace lumivex
