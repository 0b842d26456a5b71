#include "settings-ui/ShortcutRecorder.h"

#include <QPainter>
#include <QResizeEvent>

namespace lumivex {

namespace {

// The recorder keeps the keyboard itself, not its line: a style that shows focus on the line's
// frame alone (Windows) shows nothing. A ring over it shows it records.
class RecordingRing final : public QWidget {
public:
    explicit RecordingRing(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
    }
};

}  // namespace

ShortcutRecorder::ShortcutRecorder(QWidget* parent) : QKeySequenceEdit(parent), ring_(new RecordingRing(this)) {
    setClearButtonEnabled(true);
    connect(this, &QKeySequenceEdit::keySequenceChanged, this, [this](const QKeySequence& keys) {
        if (keys.isEmpty()) emit shortcutRecorded(keys);
    });
}

void ShortcutRecorder::focusInEvent(QFocusEvent* event) {
    QKeySequenceEdit::focusInEvent(event);
    ring_->setGeometry(rect());
    ring_->raise();
    ring_->show();
    emit recordingChanged(true);
}

void ShortcutRecorder::focusOutEvent(QFocusEvent* event) {
    QKeySequenceEdit::focusOutEvent(event);
    ring_->hide();
    emit recordingChanged(false);
}

void ShortcutRecorder::resizeEvent(QResizeEvent* event) {
    QKeySequenceEdit::resizeEvent(event);
    ring_->setGeometry(rect());
}

void ShortcutRecorder::keyPressEvent(QKeyEvent* event) {
    QKeySequenceEdit::keyPressEvent(event);
    const QKeySequence keys = keySequence();
    if (keys.isEmpty()) return;
    const QKeySequence first(keys[0]);
    if (keys.count() > 1) setKeySequence(first);
    // Only a combination with a key ends the recording, not a modifier alone.
    if (first[0].key() == Qt::Key_unknown || first[0].key() == 0) return;
    clearFocus();
    emit shortcutRecorded(first);
}

}  // namespace lumivex
