#pragma once

#include <QList>
#include <QRectF>
#include <QWidget>

class QVariantAnimation;

namespace lumivex {

// The transparent layer over the settings window's content on which the highlighter draws its
// green outline. It never takes a click and follows its parent's size.
class SettingsHighlightOverlay final : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 7.0;
    static constexpr double lineWidth = 2.0;

    explicit SettingsHighlightOverlay(QWidget* parent);

    const QList<QRectF>& rectangles() const { return rectangles_; }
    void setRectangles(QList<QRectF> rectangles);
    double outlineOpacity() const { return opacity_; }
    void setOutlineOpacity(double opacity);

    // Opacity 0.25 to 1 and back, 0.65 s each way, six times.
    void startPulse();
    bool isPulsing() const;
    // From the opacity shown now to 0 over the duration; the outline then stays invisible until
    // the next animated update.
    void startFade(double seconds);
    bool isFading() const;
    void stopAnimations();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QRectF> rectangles_;
    double opacity_ = 1.0;
    QVariantAnimation* pulse_ = nullptr;
    QVariantAnimation* fade_ = nullptr;
};

}  // namespace lumivex
