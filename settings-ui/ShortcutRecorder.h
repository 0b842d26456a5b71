#pragma once

#include <QKeySequenceEdit>

class QLineEdit;

namespace lumivex {

// Records one chord: the first combination typed ends the recording. Escape leaves what was there,
// Backspace and Delete (and the clear button) clear it (the empty shortcut), and a key without
// Ctrl, Alt or Super (but a function key) or one the settings cannot keep is not taken: the field
// says why through `refused`. Nothing else changes what is stored: a modifier alone, leaving the
// field or only clicking into it records nothing, and the field shows what is stored once left.
class ShortcutRecorder final : public QKeySequenceEdit {
    Q_OBJECT
public:
    explicit ShortcutRecorder(QWidget* parent = nullptr);

    // Shows a stored shortcut (key code and modifier flags as the settings keep them). One whose key
    // has no Qt equivalent is shown as its modifiers and key code, one that cannot be a global
    // shortcut (a bare key of an earlier version) as not in use; either stays stored until the user
    // records another or clears it.
    void showStored(qint64 keyCode, qint64 modifierFlags);
    // The text a stored shortcut is shown with; empty for the empty shortcut.
    static QString storedText(qint64 keyCode, qint64 modifierFlags);
    // Why a combination typed into the field is not taken: a bare key, or a key the settings
    // have no code for.
    static QString refusalText(QKeyCombination chord);
    static QString unstorableText(QKeyCombination chord);

signals:
    void shortcutRecorded(const QKeySequence& keys);
    // A combination typed was not taken; the field still shows what it showed.
    void refused(const QString& why);
    // True while the field has the focus and records: the global shortcuts stand aside meanwhile.
    void recordingChanged(bool recording);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Back to the shortcut shown before the keys of this recording.
    void restoreShown();

    QWidget* ring_;
    QLineEdit* line_;
    // Inside showStored or the base class ending its editing, whose emptying of the text clears nothing.
    bool showing_ = false;
    // Inside a key press, which may empty the sequence as a recording starts.
    bool pressing_ = false;
    // The shortcut the field stands for: what it shows when a recording is given up.
    qint64 shownKeyCode_ = 0;
    qint64 shownModifierFlags_ = 0;
};

}  // namespace lumivex
