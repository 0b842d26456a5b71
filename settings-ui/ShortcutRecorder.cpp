#include "settings-ui/ShortcutRecorder.h"

#include "platform/gui/ShortcutKeys.h"

#include <QLineEdit>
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

ShortcutRecorder::ShortcutRecorder(QWidget* parent)
    : QKeySequenceEdit(parent), ring_(new RecordingRing(this)), line_(findChild<QLineEdit*>()) {
    setClearButtonEnabled(true);
    connect(this, &QKeySequenceEdit::keySequenceChanged, this, [this](const QKeySequence& keys) {
        if (keys.isEmpty()) emit shortcutRecorded(keys);
    });
    // A shortcut shown by its text alone holds no key sequence: emptying the field (the clear
    // button, a new recording) is what clears it.
    if (line_)
        connect(line_, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (!text.isEmpty() || !showsUnknownKey_) return;
            showsUnknownKey_ = false;
            emit shortcutRecorded(QKeySequence());
        });
}

QString ShortcutRecorder::storedText(qint64 keyCode, qint64 modifierFlags) {
    if (keyCode == 0) return {};
    const QKeySequence keys = keySequenceForShortcut(keyCode, modifierFlags);
    if (!keys.isEmpty()) return keys.toString(QKeySequence::NativeText);
    // The modifiers as Qt names them (those of a known key), then the key by its code.
    const QKeyCombination known = keySequenceForShortcut(1, modifierFlags)[0];
    QString modifiers = QKeySequence(known).toString(QKeySequence::NativeText);
    modifiers.chop(QKeySequence(known.key()).toString(QKeySequence::NativeText).size());
    return modifiers + QStringLiteral("Key %1").arg(keyCode);
}

void ShortcutRecorder::showStored(qint64 keyCode, qint64 modifierFlags) {
    const QKeySequence keys = keyCode == 0 ? QKeySequence() : keySequenceForShortcut(keyCode, modifierFlags);
    showsUnknownKey_ = false;
    {
        // Showing is no recording: what the field showed before is not cleared from the settings.
        const QSignalBlocker blocker(this);
        setKeySequence(keys);
    }
    if (keys.isEmpty() && keyCode != 0 && line_) {
        line_->setText(storedText(keyCode, modifierFlags));
        showsUnknownKey_ = true;
    }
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
    // The recording is over: the field shows the chord alone, not as the start of a sequence
    // ("Ctrl+Alt+P, ..."), and the next press records anew.
    setKeySequence(first);
    if (line_) line_->setText(first.toString(QKeySequence::NativeText));
    clearFocus();
    emit shortcutRecorded(first);
}

}  // namespace lumivex
