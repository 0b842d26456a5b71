#pragma once

#include "themes/ThemeContentController.h"
#include "themes/ThemeDraft.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;

namespace lumivex {

// Frames a live rendering of a theme and stores the framed area as the theme's 800 × 450
// thumbnail. The theme is laid out as on a 1600 × 900 screen shown at half size, magnified 1 to 4
// times and panned by dragging. Its completion is called once: captured, or cancelled.
class ThumbnailCaptureWindow final : public QDialog {
    Q_OBJECT

public:
    using Completion = std::function<void(ThemeFeedbackKind kind, const QString& message)>;

    ThumbnailCaptureWindow(const QString& themeName, QString destination, const ThemeContentControllerFactory& renderers,
                           Completion completion, QWidget* parent);
    ~ThumbnailCaptureWindow() override;

    QString statusText() const;
    bool canCapture() const;
    double magnification() const { return magnification_; }
    QColor background() const { return background_; }
    // The framed area in the preview's coordinates at magnification 1 (800 × 450 in all).
    QRectF framedArea() const;

    void setMagnification(double magnification);
    void panBy(const QPoint& delta);
    void resetFraming();
    void capture();
    void cancelCapture();

public slots:
    void reject() override { cancelCapture(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void loadFinished(bool ok);
    void applyZoom();
    void finish(ThemeFeedbackKind kind, const QString& message);
    // The framed area of the rendered page, as it shows now.
    QImage snapshot() const;

    std::shared_ptr<ThemeContentController> renderer_;
    QString destination_;
    Completion completion_;
    QLabel* status_ = nullptr;
    QPushButton* captureButton_ = nullptr;
    QScrollArea* preview_ = nullptr;
    QWidget* page_ = nullptr;
    QWidget* panSurface_ = nullptr;
    QSlider* zoomSlider_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
    QPoint panOrigin_;
    QPoint dragStart_;
    double magnification_ = 1.0;
    // The break's background behind the page, in the preview and the thumbnail.
    QColor background_;
    bool capturing_ = false;
    bool finished_ = false;
};

}  // namespace lumivex
