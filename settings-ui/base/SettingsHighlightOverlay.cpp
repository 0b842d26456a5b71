/*
 * Paints rounded outlines over the parent widget at one shared opacity. The pulse and the fade
 * both drive that opacity through setOutlineOpacity, which repaints, so only one of them should
 * run at a time. startFade stops the pulse itself, but startPulse leaves a running fade alone:
 * call stopAnimations before it.
 */
#include "settings-ui/base/SettingsHighlightOverlay.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace lumivex {

namespace {
const QColor green(52, 199, 89);
}

SettingsHighlightOverlay::SettingsHighlightOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Highlighted setting"));
    if (parent) {
        // Takes the parent's size at once, as the event filter only hears of later resizes.
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    }
}

bool SettingsHighlightOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void SettingsHighlightOverlay::setRectangles(QList<QRectF> rectangles) {
    rectangles_ = std::move(rectangles);
    update();
}

void SettingsHighlightOverlay::setOutlineOpacity(double opacity) {
    opacity_ = opacity;
    update();
}

// Six loops of 1300 ms last 7.8 s, the same as SettingsHighlighter::pulseSeconds; change them
// together. Each loop ends at the 0.25 it starts from, so the loops join without a jump.
void SettingsHighlightOverlay::startPulse() {
    if (!pulse_) {
        pulse_ = new QVariantAnimation(this);
        pulse_->setDuration(1300);
        pulse_->setKeyValueAt(0.0, 0.25);
        pulse_->setKeyValueAt(0.5, 1.0);
        pulse_->setKeyValueAt(1.0, 0.25);
        pulse_->setLoopCount(6);
        connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setOutlineOpacity(v.toDouble()); });
        // The last loop ends at 0.25; this brings the outline back to full strength.
        connect(pulse_, &QVariantAnimation::finished, this, [this] { setOutlineOpacity(1.0); });
    }
    pulse_->stop();
    pulse_->start();
}

bool SettingsHighlightOverlay::isPulsing() const { return pulse_ && pulse_->state() == QAbstractAnimation::Running; }

// Starts from the current opacity, so cutting into a pulse causes no jump. Seconds become whole
// milliseconds: 22.2 gives 22200.
void SettingsHighlightOverlay::startFade(double seconds) {
    const double from = opacity_;
    if (pulse_) pulse_->stop();
    if (!fade_) {
        fade_ = new QVariantAnimation(this);
        fade_->setEasingCurve(QEasingCurve::InOutQuad);
        connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setOutlineOpacity(v.toDouble()); });
    }
    fade_->stop();
    fade_->setDuration(int(seconds * 1000));
    fade_->setStartValue(from);
    fade_->setEndValue(0.0);
    fade_->start();
}

bool SettingsHighlightOverlay::isFading() const { return fade_ && fade_->state() == QAbstractAnimation::Running; }

void SettingsHighlightOverlay::stopAnimations() {
    if (pulse_) pulse_->stop();
    if (fade_) fade_->stop();
}

void SettingsHighlightOverlay::paintEvent(QPaintEvent*) {
    if (rectangles_.isEmpty() || opacity_ <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplies with the colours' own alpha: at opacity 0.25 the stroke's 0.9 becomes 0.225 and
    // the fill's 0.14 becomes 0.035.
    painter.setOpacity(opacity_);
    QPainterPath path;
    for (const QRectF& rect : rectangles_) path.addRoundedRect(rect, cornerRadius, cornerRadius);
    QColor fill = green;
    fill.setAlphaF(0.14f);
    QColor stroke = green;
    stroke.setAlphaF(0.9f);
    painter.fillPath(path, fill);
    painter.setPen(QPen(stroke, lineWidth));
    painter.drawPath(path);
}

}  // namespace lumivex
