#include "themes/editor/ThemeEditorSheet.h"

#include "core/widgets/WindowHelpers.h"
#include "themes/editor/ThemeEditorView.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace lumivex {

ThemeEditorSheet::ThemeEditorSheet(const ThemeDraft& draft, ThemeEditorCallbacks callbacks, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Theme Editor"));
    setWindowModality(Qt::WindowModal);
    setObjectName(QStringLiteral("themeEditor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new ThemeEditorView(draft, std::move(callbacks), this);
    layout->addWidget(view_);
    setMinimumSize(760, 620);
    resize(760, 620);
    // Centred on the Themes page's window, yet whole on its screen: the editor is taller than
    // the space above and below that window's middle on a small screen.
    zarvo_centerOnParentScreen(this, parent);
}

void ThemeEditorSheet::reject() {
    if (isVisible() && view_) view_->requestCancel();
}

void ThemeEditorSheet::closeEvent(QCloseEvent* event) {
    // Closed only by the controller, which hides it first: a close asked for by the user (the close
    // button, Alt+F4) is a Cancel.
    if (!isVisible()) return;
    event->ignore();
    reject();
}

}  // namespace lumivex
