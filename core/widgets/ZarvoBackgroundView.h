#pragma once
// A plain view that fills itself with a background colour, strokes a one-pixel border along the
// inside of its bounds, and can let a drag that starts in it move its window.

#include <QColor>
#include <QPoint>
#include <QWidget>

#include <optional>

namespace lumivex {

class ZarvoBackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit ZarvoBackgroundView(QWidget* parent = nullptr);

    bool allowMouseDownToMoveWindow() const { return allowMouseDownToMoveWindow_; }
    void setAllowMouseDownToMoveWindow(bool allow) { allowMouseDownToMoveWindow_ = allow; }
    bool mouseDownCanMoveWindow() const { return allowMouseDownToMoveWindow_; }

    bool drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(bool draws);
    bool drawsBorder() const { return drawsBorder_; }
    void setDrawsBorder(bool draws);

    // Unset colours read as the defaults (and keep them from then on); setting none brings the
    // default back on the next read.
    QColor backgroundColor();
    void setBackgroundColor(const std::optional<QColor>& color);
    QColor borderColor();
    void setBorderColor(const std::optional<QColor>& color);

    static QColor defaultBackgroundColor() { return QColor::fromRgbF(0.906f, 0.929f, 0.965f, 1.0f); }
    static QColor defaultBorderColor() { return QColor(Qt::lightGray); }

    // The background is painted and fully opaque.
    bool isOpaque();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateOpaqueness();

    bool allowMouseDownToMoveWindow_ = false;
    bool drawsBackground_ = true;
    bool drawsBorder_ = true;
    std::optional<QColor> backgroundColor_;
    std::optional<QColor> borderColor_;
    std::optional<QPoint> dragOffset_;  // from the window's top-left to the press, while dragging
};

}  // namespace lumivex
