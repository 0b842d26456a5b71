#include "settings-ui/ShortcutRecorder.h"

namespace lumivex {

ShortcutRecorder::ShortcutRecorder(QWidget* parent) : QKeySequenceEdit(parent) {
    setClearButtonEnabled(true);
    connect(this, &QKeySequenceEdit::keySequenceChanged, this, [this](const QKeySequence& keys) {
        if (keys.isEmpty()) emit shortcutRecorded(keys);
    });
}

void ShortcutRecorder::focusInEvent(QFocusEvent* event) {
    QKeySequenceEdit::focusInEvent(event);
    emit recordingChanged(true);
}

void ShortcutRecorder::focusOutEvent(QFocusEvent* event) {
    QKeySequenceEdit::focusOutEvent(event);
    emit recordingChanged(false);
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
