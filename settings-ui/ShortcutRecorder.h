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

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace lumivex
