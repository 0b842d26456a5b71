#include "settings-ui/ShortcutRecorder.h"

#include "platform/gui/ShortcutKeys.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QScopedValueRollback>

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
    // The field's text emptied from outside a key press and outside showing (the clear button):
    // the empty shortcut. The sequence the base class reports as its editing ends (leaving the
    // field, a modifier let go) is no change: only a recorded chord or a clearing changes what
    // is stored.
    if (line_)
        connect(line_, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (!text.isEmpty() || pressing_ || showing_ || shownKeyCode_ == 0) return;
            shownKeyCode_ = 0;
            shownModifierFlags_ = 0;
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

QString ShortcutRecorder::unstorableText(QKeyCombination chord) {
    // A key Qt has no name for shows as its modifiers alone ("Ctrl+"): it is not named then.
    const QString shown = chord.key() == 0 || chord.key() == Qt::Key_unknown
                              ? QStringLiteral("That key")
                              : QKeySequence(chord).toString(QKeySequence::NativeText);
    return QStringLiteral("%1 cannot be kept as a shortcut: choose another combination.").arg(shown);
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
    // Showing is no recording: what the field showed before is not cleared from the settings.
    const QSignalBlocker blocker(this);
    const QScopedValueRollback showing(showing_, true);
    setKeySequence(keys);
    if (line_) line_->setText(keys.isEmpty() ? storedText(keyCode, modifierFlags) : keys.toString(QKeySequence::NativeText));
}

void ShortcutRecorder::focusInEvent(QFocusEvent* event) {
    QKeySequenceEdit::focusInEvent(event);
    ring_->setGeometry(rect());
    ring_->raise();
    ring_->show();
    emit recordingChanged(true);
}

void ShortcutRecorder::focusOutEvent(QFocusEvent* event) {
    {
        // The base class ends its editing by writing its own sequence into the text: no clearing.
        const QScopedValueRollback showing(showing_, true);
        QKeySequenceEdit::focusOutEvent(event);
    }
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

namespace {

// Keys that only change the others: pressed alone they record nothing.
bool isModifierKey(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Meta: case Qt::Key_Alt: case Qt::Key_AltGr:
    case Qt::Key_Super_L: case Qt::Key_Super_R: case Qt::Key_Hyper_L: case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock: case Qt::Key_NumLock: case Qt::Key_ScrollLock:
        return true;
    case 0: case Qt::Key_unknown: {
        // A key Qt has no name for: a modifier of the keyboard's layout (the X keysyms of the
        // ISO level shifts and of Shift to Hyper), or else a key that cannot be stored.
        const quint32 keysym = event.nativeVirtualKey();
        return (keysym >= 0xfe01 && keysym <= 0xfe13) || (keysym >= 0xffe1 && keysym <= 0xffee);
    }
    default:
        return false;
    }
}

}  // namespace

void ShortcutRecorder::keyPressEvent(QKeyEvent* event) {
    event->accept();
    // A modifier alone starts nothing: the field goes on showing what is stored.
    if (isModifierKey(*event)) return;
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool bare = !(modifiers & ~Qt::ShiftModifier);
    if (bare) {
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
    }
    const QKeyCombination chord(modifiers, Qt::Key(key));
    // A key with no name (Ctrl+Pause gives one on X11) has no stored code either.
    if (key == 0 || key == Qt::Key_unknown) {
        restoreShown();
        emit refused(unstorableText(chord));
        return;
    }
    if (bare && !isUsableGlobalShortcut(chord)) {
        restoreShown();
        emit refused(refusalText(chord));
        return;
    }
    pressing_ = true;
    QKeySequenceEdit::keyPressEvent(event);
    pressing_ = false;
    const QKeySequence keys = keySequence();
    if (keys.isEmpty() || keys[0].key() == 0 || keys[0].key() == Qt::Key_unknown) {
        restoreShown();
        return;
    }
    const QKeySequence first(keys[0]);
    const StoredShortcut recorded = shortcutForKeySequence(first);
    // A key the settings have no code for (Insert, Print, Menu, the keypad's Enter, F16 and up):
    // refused, what is stored stays.
    if (recorded.keyCode == 0) {
        restoreShown();
        emit refused(unstorableText(first[0]));
        return;
    }
    // The recording is over: the field shows the chord alone, not as the start of a sequence
    // ("Ctrl+Alt+P, ..."), and the next press records anew.
    shownKeyCode_ = recorded.keyCode;
    shownModifierFlags_ = recorded.modifierFlags;
    restoreShown();
    clearFocus();
    emit shortcutRecorded(first);
}

}  // namespace lumivex
