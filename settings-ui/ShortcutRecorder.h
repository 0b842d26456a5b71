#pragma once

#include <QKeySequenceEdit>

namespace lumivex {

// Records one chord: the first combination typed ends the recording. Clearing records the empty
// shortcut.
class ShortcutRecorder final : public QKeySequenceEdit {
    Q_OBJECT
public:
    explicit ShortcutRecorder(QWidget* parent = nullptr);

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
};

}  // namespace lumivex
