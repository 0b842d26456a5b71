#include "settings-ui/base/TabLeavesText.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>

namespace lumivex {

namespace {

bool isCtrlTab(const QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->key() == Qt::Key_Tab && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

// Qt types no text for a key with Ctrl held; this types the tab itself.
class CtrlTabTypesTab final : public QObject {
public:
    explicit CtrlTabTypesTab(QPlainTextEdit* field) : QObject(field), field_(field) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != field_ || !isCtrlTab(event) || field_->isReadOnly()) return false;
        // Ahead of any shortcut of the window on the same keys: the field has the keyboard.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        field_->insertPlainText(QStringLiteral("\t"));
        return true;
    }

private:
    QPlainTextEdit* field_;
};

}  // namespace

void letTabLeave(QPlainTextEdit* field, TabAsText tabs) {
    field->setTabChangesFocus(true);
    if (tabs == TabAsText::ctrlTab) field->installEventFilter(new CtrlTabTypesTab(field));
}

}  // namespace lumivex
