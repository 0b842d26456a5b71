#pragma once

#include "settings-ui/base/AbstractPageController.h"

#include "settings-ui/ShortcutRecorder.h"
#include "settings-ui/ShortcutsDetailController.h"
#include "settings-ui/base/LongTextEdit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace lumivex {

class HotKeys;

// The Break pane's Name page: the break's name, comments, label colour, pie label and its own
// start shortcut.
class NamePageController final : public AbstractPageController {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("breakNamePage"); }

    using AbstractPageController::AbstractPageController;
    // The program's hot keys, which stand aside while the start shortcut records.
    NamePageController(std::shared_ptr<SettingsContext> context, std::shared_ptr<HotKeys> hotKeys,
                       QObject* parent = nullptr);

    QLineEdit* nameField() const { return nameField_; }
    // Empty and hidden, or says that a name typed or pasted was cut to `nameLimit`.
    QLabel* nameNote() const { return nameNote_; }
    // The most characters a name holds.
    static constexpr int nameLimit = 32767;
    LongTextEdit* commentsTextView() const { return commentsTextView_; }
    QToolButton* labelColorWell() const { return labelColorWell_; }
    QCheckBox* labelShowPieCheck() const { return labelShowPieCheck_; }
    ShortcutRecorder* startShortcutView() const;
    // Empty, or why the last combination typed into the start shortcut was not taken.
    QLabel* startShortcutNote() const;

    void controlTextDidChange();
    void textDidChange();
    // The colour well's choice; an unchanged colour does nothing.
    void labelColorChanged(const QColor& color);
    void labelShowPieChanged();
    // The recorder's new chord (empty when cleared), taken as the Shortcuts pane takes it.
    void startShortcutChanged(const QKeySequence& keys);

protected:
    void buildView(QWidget* view) override;
    void viewDidLoad() override;
    void viewDidLayout() override;

private:
    void showColor(const QColor& color);
    void loadStartShortcut();

    QLineEdit* nameField_ = nullptr;
    QLabel* nameNote_ = nullptr;
    LongTextEdit* commentsTextView_ = nullptr;
    QToolButton* labelColorWell_ = nullptr;
    QCheckBox* labelShowPieCheck_ = nullptr;
    std::shared_ptr<HotKeys> hotKeys_;
    QWidget* startShortcutPlace_ = nullptr;
    ShortcutsCellView* startShortcutCell_ = nullptr;
};

}  // namespace lumivex
