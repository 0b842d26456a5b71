#pragma once

#include <QKeySequenceEdit>

class QLineEdit;

namespace lumivex {

// Records one chord: the first combination typed ends the recording. Clearing records the empty
// shortcut.
class ShortcutRecorder final : public QKeySequenceEdit {
    Q_OBJECT
public:
    explicit ShortcutRecorder(QWidget* parent = nullptr);

    // Shows a stored shortcut (key code and modifier flags as the settings keep them). One whose key
    // has no Qt equivalent is shown as its modifiers and key code, and stays stored until the user
    // records another or clears it.
    void showStored(qint64 keyCode, qint64 modifierFlags);
    // The text a stored shortcut is shown with; empty for the empty shortcut.
    static QString storedText(qint64 keyCode, qint64 modifierFlags);

signals:
    void shortcutRecorded(const QKeySequence& keys);
    // True while the field has the focus and records: the global shortcuts stand aside meanwhile.
    void recordingChanged(bool recording);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* ring_;
    QLineEdit* line_;
    // A stored shortcut is shown that no key sequence stands for.
    bool showsUnknownKey_ = false;
};

}  // namespace lumivex
