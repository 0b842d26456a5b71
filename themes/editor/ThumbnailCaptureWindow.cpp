/*
 * Shows a rendered theme in a scroll area, lets the user zoom and pan it, and writes the framed
 * part to a PNG file. The constructor builds the controls and starts the load last; the load
 * handler then enables capturing. The scroll bars hold the pan position and magnification_ the
 * zoom, and both the framed area and the snapshot are worked out from them. Two flags guard the
 * sequence: capturing_ blocks changes while a picture is taken, and finished_ marks the end, after
 * which input and load answers are ignored. Capture and cancel both end in finish(), which shuts
 * the renderer down before it reports the outcome.
 */
#include "themes/editor/ThumbnailCaptureWindow.h"

#include "model/break/Display.h"
#include "themes/ThemeFiles.h"
#include "themes/editor/ThumbnailImage.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lumivex {
namespace {

constexpr int previewWidth = 800;
constexpr int previewHeight = 450;
// The theme is laid out at twice the preview's size, as on a 1600 × 900 screen.
constexpr double pageZoom = 0.5;

// The web engine's view inside the renderer's container; reached by its zoom property so that
// this program needs no link to the engine.
QWidget* zoomableView(QWidget* container) {
    // The container itself is tried before its descendants. A null answer means nothing offers the
    // property, and applyZoom() then resizes the page without setting a zoom.
    if (!container) return nullptr;
    if (container->metaObject()->indexOfProperty("zoomFactor") >= 0) return container;
    for (QWidget* child : container->findChildren<QWidget*>())
        if (child->metaObject()->indexOfProperty("zoomFactor") >= 0) return child;
    return nullptr;
}

}  // namespace

ThumbnailCaptureWindow::ThumbnailCaptureWindow(const QString& themeName, QString destination,
                                               const ThemeContentControllerFactory& renderers, Completion completion,
                                               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      destination_(std::move(destination)),
      completion_(std::move(completion)) {
    setWindowTitle(QStringLiteral("Capture Thumbnail"));
    setWindowModality(Qt::WindowModal);
    setObjectName(QStringLiteral("captureThumbnail"));
    setFixedSize(800, 540);

    auto breakItem = std::make_shared<Break>();
    auto display = std::make_shared<Break::Display>();
    display->setThemeName(Break::Display::defaultTheme);
    display->updateThemeNames({themeName});
    renderer_ = renderers(breakItem, std::make_shared<Settings>(), display, false);
    // What a break window paints behind the page (its opacity aside), here and in the thumbnail.
    const ColorComponents& tint = display->background();
    // Brings each component into 0 to 1, the range QColor accepts: 1.2 becomes 1, and NaN or
    // infinity becomes 0.
    const auto unit = [](double v) { return static_cast<float>(std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1.0)); };
    // Going through rgb() drops alpha, so the colour is opaque.
    background_ = QColor(QColor::fromHsvF(unit(tint.hue()), unit(tint.saturation()), unit(tint.brightness())).rgb());

    preview_ = new QScrollArea(this);
    preview_->setGeometry(0, 0, previewWidth, previewHeight);
    preview_->setFrameShape(QFrame::NoFrame);
    // The hidden bars still work as the store of the pan offset, which framedArea() and snapshot()
    // read back.
    preview_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    preview_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // applyZoom() sets the page's size, so the scroll area must not stretch the page to its
    // viewport.
    preview_->setWidgetResizable(false);
    QPalette behind = preview_->palette();
    behind.setColor(QPalette::Window, background_);
    preview_->setPalette(behind);
    preview_->setBackgroundRole(QPalette::Window);
    preview_->setAutoFillBackground(true);
    preview_->viewport()->setPalette(behind);
    preview_->viewport()->setAutoFillBackground(true);

    // The page is drawn afresh over the background at every frame, so that an item the theme has
    // moved on from leaves nothing behind.
    page_ = new QWidget();
    page_->setObjectName(QStringLiteral("capturedPage"));
    page_->setPalette(behind);
    page_->setAutoFillBackground(true);
    page_->resize(previewWidth, previewHeight);
    auto* pageLayout = new QVBoxLayout(page_);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    if (renderer_ && renderer_->webView()) pageLayout->addWidget(renderer_->webView());
    preview_->setWidget(page_);
    // Drags pan the frame; the page itself takes no input here.
    panSurface_ = new QWidget(preview_);
    // A child of the scroll area rather than of the page, so it stays over the frame while the
    // page scrolls beneath it.
    panSurface_->setObjectName(QStringLiteral("panSurface"));
    panSurface_->setGeometry(0, 0, previewWidth, previewHeight);
    panSurface_->setAttribute(Qt::WA_TranslucentBackground);
    panSurface_->setCursor(Qt::OpenHandCursor);
    panSurface_->installEventFilter(this);
    panSurface_->raise();

    // Rows from the bottom of the 540-point window, as laid out there.
    auto* zoomTitle = new QLabel(QStringLiteral("Zoom"), this);
    // Each y is 540 less the distance from the bottom less the control's height, here 540 - 59 -
    // 20 = 461.
    zoomTitle->setGeometry(16, 540 - 59 - 20, 45, 20);
    zoomSlider_ = new QSlider(Qt::Horizontal, this);
    zoomSlider_->setObjectName(QStringLiteral("zoom"));
    zoomSlider_->setAccessibleName(QStringLiteral("Thumbnail zoom"));
    zoomSlider_->setGeometry(65, 540 - 56 - 24, 200, 24);
    zoomSlider_->setRange(100, 400);
    zoomSlider_->setValue(100);
    // Connected after the starting value is set, because setMagnification() uses zoomLabel_, which
    // doesn't exist until the next line. The slider counts in percent, so 150 becomes 1.5.
    connect(zoomSlider_, &QSlider::valueChanged, this, [this](int percent) { setMagnification(percent / 100.0); });
    zoomLabel_ = new QLabel(QStringLiteral("100%"), this);
    zoomLabel_->setObjectName(QStringLiteral("zoomLabel"));
    zoomLabel_->setGeometry(275, 540 - 59 - 20, 55, 20);
    auto* reset = new QPushButton(QStringLiteral("Reset"), this);
    reset->setAutoDefault(false);
    reset->setGeometry(335, 540 - 54 - 30, 75, 30);
    connect(reset, &QPushButton::clicked, this, &ThumbnailCaptureWindow::resetFraming);
    auto* hint = new QLabel(QStringLiteral("Drag the preview to pan."), this);
    hint->setForegroundRole(QPalette::PlaceholderText);
    hint->setGeometry(425, 540 - 59 - 20, 350, 20);
    status_ = new QLabel(QStringLiteral("Loading theme\u2026"), this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setTextFormat(Qt::PlainText);
    status_->setGeometry(16, 540 - 16 - 20, 545, 20);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    cancel->setGeometry(570, 540 - 10 - 30, 90, 30);
    connect(cancel, &QPushButton::clicked, this, &ThumbnailCaptureWindow::cancelCapture);
    captureButton_ = new QPushButton(QStringLiteral("Capture"), this);
    captureButton_->setObjectName(QStringLiteral("capture"));
    captureButton_->setAutoDefault(false);
    captureButton_->setGeometry(680, 540 - 10 - 30, 100, 30);
    captureButton_->setEnabled(false);
    connect(captureButton_, &QPushButton::clicked, this, &ThumbnailCaptureWindow::capture);

    if (renderer_) {
        // The renderer is shared and could outlive this window, so the handler checks a guarded
        // pointer instead of relying on this. It is set before loadTheme() so that an early answer
        // isn't missed, and the load comes last because the answer uses the status line and the
        // Capture button.
        QPointer<ThumbnailCaptureWindow> guard(this);
        renderer_->setLoadFinishedHandler([guard](bool ok) {
            if (guard) guard->loadFinished(ok);
        });
        renderer_->loadTheme();
    } else {
        status_->setText(QStringLiteral("Unable to capture the thumbnail."));
    }
}

// Covers a window destroyed before it was captured or cancelled; otherwise finish() has already
// shut the renderer down.
ThumbnailCaptureWindow::~ThumbnailCaptureWindow() {
    if (renderer_ && !finished_) {
        renderer_->setLoadFinishedHandler({});
        renderer_->tearDown();
    }
}

QString ThumbnailCaptureWindow::statusText() const { return status_->text(); }

bool ThumbnailCaptureWindow::canCapture() const { return captureButton_->isEnabled(); }

// Applies the current zoom to the freshly loaded page first. The renderer's own error text takes
// precedence over the plain failure flag, and either one leaves Capture disabled.
void ThumbnailCaptureWindow::loadFinished(bool ok) {
    if (finished_) return;
    applyZoom();
    if (const auto error = renderer_->loadingError()) {
        status_->setText(*error);
        captureButton_->setEnabled(false);
        return;
    }
    if (!ok) {
        status_->setText(QStringLiteral("The theme could not be loaded."));
        captureButton_->setEnabled(false);
        return;
    }
    status_->setText(QStringLiteral("Frame the theme, then capture an 800 \u00D7 450 thumbnail."));
    // A load that ends during a capture must not make the button available again.
    captureButton_->setEnabled(!capturing_);
}

void ThumbnailCaptureWindow::applyZoom() {
    // Magnifying grows the page and its zoom alike, so its layout stays that of 1600 × 900.
    page_->resize(static_cast<int>(std::lround(previewWidth * magnification_)),
                  static_cast<int>(std::lround(previewHeight * magnification_)));
    // At magnification 2 the page is 1600 pixels wide at zoom 1.0, and at magnification 1 it is
    // 800 wide at 0.5. Both give a layout width of 1600.
    if (QWidget* view = zoomableView(renderer_ ? renderer_->webView() : nullptr))
        view->setProperty("zoomFactor", pageZoom * magnification_);
}

// The old frame has to be read before magnification_ changes, since framedArea() divides by it,
// and the page resized before scrolling, since its size sets the scroll range. Going from 1 to 2
// with the whole page framed, the centre (400, 225) becomes (800, 450), and taking off half the
// preview scrolls to (400, 225).
void ThumbnailCaptureWindow::setMagnification(double magnification) {
    if (capturing_ || finished_) return;
    magnification = std::clamp(magnification, 1.0, 4.0);
    // Zoom about the middle of what is framed now.
    const QRectF before = framedArea();
    magnification_ = magnification;
    applyZoom();
    const QPointF centre = before.center() * magnification_;
    preview_->horizontalScrollBar()->setValue(static_cast<int>(std::lround(centre.x() - previewWidth / 2.0)));
    preview_->verticalScrollBar()->setValue(static_cast<int>(std::lround(centre.y() - previewHeight / 2.0)));
    zoomLabel_->setText(QLocale().toString(static_cast<int>(std::lround(magnification_ * 100))) + QLatin1Char('%'));
    if (zoomSlider_->value() != static_cast<int>(std::lround(magnification_ * 100))) {
        // Calls that don't come from the slider still move it; blocking its signal keeps that from
        // re-entering this method.
        const QSignalBlocker blocker(zoomSlider_);
        zoomSlider_->setValue(static_cast<int>(std::lround(magnification_ * 100)));
    }
}

// The page follows the pointer: a positive x moves it right, so the scroll value falls. The scroll
// bars clamp the result to the page's edges.
void ThumbnailCaptureWindow::panBy(const QPoint& delta) {
    if (capturing_ || finished_) return;
    preview_->horizontalScrollBar()->setValue(preview_->horizontalScrollBar()->value() - delta.x());
    preview_->verticalScrollBar()->setValue(preview_->verticalScrollBar()->value() - delta.y());
}

void ThumbnailCaptureWindow::resetFraming() {
    if (capturing_ || finished_) return;
    setMagnification(1.0);
    preview_->horizontalScrollBar()->setValue(0);
    preview_->verticalScrollBar()->setValue(0);
}

// Divides the scroll offset and preview size by the magnification. At 2, scrolled to (400, 225),
// the area starts at (200, 112.5) and measures 400 × 225.
QRectF ThumbnailCaptureWindow::framedArea() const {
    const QPointF origin(preview_->horizontalScrollBar()->value(), preview_->verticalScrollBar()->value());
    return QRectF(origin / magnification_, QSizeF(previewWidth, previewHeight) / magnification_);
}

// Grabs the page's view directly, so the pan surface above it isn't in the picture. The result is
// a null image when there is no view, which capture() reports as an error.
QImage ThumbnailCaptureWindow::snapshot() const {
    QWidget* view = renderer_ ? renderer_->webView() : nullptr;
    if (!view) return {};
    const QRect visible(preview_->horizontalScrollBar()->value(), preview_->verticalScrollBar()->value(), previewWidth,
                        previewHeight);
    return view->grab(visible.intersected(view->rect())).toImage();
}

// Sets capturing_ before the snapshot so that zoom, pan and cancel calls return early. The file is
// written before finish() runs, so success is reported only once the thumbnail is stored. On
// failure the flag is cleared, the message is shown and the window stays open for another try.
void ThumbnailCaptureWindow::capture() {
    if (capturing_ || finished_ || !renderer_) return;
    capturing_ = true;
    captureButton_->setEnabled(false);
    status_->setText(QStringLiteral("Capturing thumbnail\u2026"));
    const QImage image = snapshot();
    const auto png = image.isNull() ? std::variant<QByteArray, ThemeFeedback>(ThemeFeedback{
                                          ThemeFeedbackKind::error, QStringLiteral("Unable to create the thumbnail image.")})
                                    : thumbnailPNGData(image, background_);
    QString failure;
    // Gathers a failed encoding and a failed write into one text; an empty text means both
    // succeeded.
    if (const auto* feedback = std::get_if<ThemeFeedback>(&png)) failure = feedback->message;
    else if (auto error = ThemeFiles::write(destination_, std::get<QByteArray>(png))) failure = error->description();
    if (!failure.isEmpty()) {
        capturing_ = false;
        captureButton_->setEnabled(true);
        status_->setText(failure);
        return;
    }
    finish(ThemeFeedbackKind::success, QStringLiteral("Thumbnail captured."));
}

// reject() leads here too, so Escape acts like the Cancel button. Nothing is written to the
// destination.
void ThumbnailCaptureWindow::cancelCapture() {
    if (capturing_ || finished_) return;
    finish(ThemeFeedbackKind::info, QStringLiteral("Thumbnail capture cancelled."));
}

// Marks the end first so that calls arriving during shutdown return early, and removes the load
// handler before the teardown so that it can't report back. It doesn't hide the dialog itself.
void ThumbnailCaptureWindow::finish(ThemeFeedbackKind kind, const QString& message) {
    finished_ = true;
    if (renderer_) {
        renderer_->setLoadFinishedHandler({});
        renderer_->tearDown();
    }
    // The completion may delete this window; nothing of it is used afterwards.
    auto completion = std::move(completion_);
    // Held in a local so that the callable stays alive while it runs, even if the window is
    // deleted by it.
    if (completion) completion(kind, message);
}

bool ThumbnailCaptureWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panSurface_ && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Global coordinates are used, and each move is measured from the press rather than from
        // the previous move. With the scroll bar at 400, a drag of 50 to the right gives 350, and
        // a drag pushed past an edge and back lines up with the pointer again.
        dragStart_ = mouse->globalPosition().toPoint();
        panOrigin_ = QPoint(preview_->horizontalScrollBar()->value(), preview_->verticalScrollBar()->value());
        return watched == panSurface_;
    }
    if (watched == panSurface_ && event->type() == QEvent::MouseMove &&
        (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)) {
        if (capturing_ || finished_) return true;
        const QPoint delta = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - dragStart_;
        preview_->horizontalScrollBar()->setValue(panOrigin_.x() - delta.x());
        preview_->verticalScrollBar()->setValue(panOrigin_.y() - delta.y());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// A visible window refuses to close until finish() has run, so a close request can't skip the
// completion. It doesn't count as a cancel either.
void ThumbnailCaptureWindow::closeEvent(QCloseEvent* event) {
    if (isVisible() && !finished_) event->ignore();
}

}  // namespace lumivex
