#pragma once

#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <vector>

namespace lumivex {

// Lays the manual action buttons out left to right in rows, wrapping when the next one does not
// fit, each row centred. Keeps nothing between passes.
class ActionButtonsLayout final : public QLayout {
public:
    // Width used when none is proposed.
    static constexpr double openWidth = 431;

    // What the frames need of a child: its ideal size, and its size when offered a width.
    struct Child {
        std::function<QSizeF()> idealSize;
        std::function<QSizeF(double width)> sizeForWidth;
    };
    // One frame per child, in order, for the width W (origin top-left, y down).
    static std::vector<QRectF> frames(double width, double spacing, const std::vector<Child>& children);
    // The height of those frames (the largest bottom edge), 0 without children.
    static double height(const std::vector<QRectF>& frames);

    explicit ActionButtonsLayout(double spacing, QWidget* parent = nullptr);
    ~ActionButtonsLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    std::vector<Child> children() const;

    double spacing_;
    QList<QLayoutItem*> items_;
};

}  // namespace lumivex
