#include "settings-ui/ShortcutRecorder.h"

#include "platform/gui/ShortcutKeys.h"

#include <QKeyEvent>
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
    // Emptied from outside a key press (the clear button): the empty shortcut. A key press empties
    // the sequence too, as a recording starts, which clears nothing.
    connect(this, &QKeySequenceEdit::keySequenceChanged, this, [this](const QKeySequence& keys) {
        if (keys.isEmpty() && !pressing_) emit shortcutRecorded(keys);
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
    if (!keys.isEmpty() && !isUsableGlobalShortcut(keyCode, modifierFlags))
        return QStringLiteral("%1 (not in use)").arg(keys.toString(QKeySequence::NativeText));
    if (!keys.isEmpty()) return keys.toString(QKeySequence::NativeText);
    // The modifiers as Qt names them (those of a known key), then the key by its code.
    const QKeyCombination known = keySequenceForShortcut(1, modifierFlags)[0];
    QString modifiers = QKeySequence(known).toString(QKeySequence::NativeText);
    modifiers.chop(QKeySequence(known.key()).toString(QKeySequence::NativeText).size());
    return modifiers + QStringLiteral("Key %1").arg(keyCode);
}

QString ShortcutRecorder::refusalText(QKeyCombination chord) {
    return QStringLiteral("%1 alone is not taken: a shortcut works in every program, so it needs Ctrl, Alt or "
                          "Super (a function key may stand alone).")
        .arg(QKeySequence(chord).toString(QKeySequence::NativeText));
}

void ShortcutRecorder::showStored(qint64 keyCode, qint64 modifierFlags) {
    shownKeyCode_ = keyCode;
    shownModifierFlags_ = keyCode == 0 ? 0 : modifierFlags;
    // A bare key is shown by its text alone: it holds no key sequence, so nothing uses it.
    const QKeySequence keys = keyCode == 0 || !isUsableGlobalShortcut(keyCode, modifierFlags)
                                  ? QKeySequence()
                                  : keySequenceForShortcut(keyCode, modifierFlags);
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
    // A recording left unfinished (a modifier alone pressed) leaves the field as it stood.
    restoreShown();
    ring_->hide();
    emit recordingChanged(false);
}

void ShortcutRecorder::resizeEvent(QResizeEvent* event) {
    QKeySequenceEdit::resizeEvent(event);
    ring_->setGeometry(rect());
}

void ShortcutRecorder::restoreShown() { showStored(shownKeyCode_, shownModifierFlags_); }

void ShortcutRecorder::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool modifierKey = key == 0 || key == Qt::Key_unknown || key == Qt::Key_Shift || key == Qt::Key_Control ||
                             key == Qt::Key_Meta || key == Qt::Key_Alt || key == Qt::Key_AltGr ||
                             key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_Hyper_L ||
                             key == Qt::Key_Hyper_R || key == Qt::Key_CapsLock || key == Qt::Key_NumLock ||
                             key == Qt::Key_ScrollLock;
    const bool bare = !(modifiers & ~Qt::ShiftModifier);
    if (!modifierKey && bare) {
        if (key == Qt::Key_Escape && !modifiers) {
            // Given up: the field keeps what it had.
            restoreShown();
            clearFocus();
            return;
        }
        if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && !modifiers) {
            showStored(0, 0);
            clearFocus();
            emit shortcutRecorded(QKeySequence());
            return;
        }
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            restoreShown();
            focusNextPrevChild(key == Qt::Key_Tab && !modifiers);
            return;
        }
        const QKeyCombination chord(modifiers, Qt::Key(key));
        if (!isUsableGlobalShortcut(chord)) {
            restoreShown();
            emit refused(refusalText(chord));
            return;
        }
    }
    // The key of a recording replaces a shortcut shown by its text alone: that is no clearing.
    showsUnknownKey_ = false;
    pressing_ = true;
    QKeySequenceEdit::keyPressEvent(event);
    pressing_ = false;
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
    const StoredShortcut recorded = shortcutForKeySequence(first);
    shownKeyCode_ = recorded.keyCode;
    shownModifierFlags_ = recorded.modifierFlags;
    clearFocus();
    emit shortcutRecorded(first);
}

}  // namespace lumivex
