#pragma once

#include "themes/editor/ThemeEditorController.h"

#include <QDialog>

namespace lumivex {

class ThemeEditorView;

// The editor's window: modal to the Themes page's window. Escape, its close button and the window
// manager's close cancel it as Cancel does, asking first when changes would be lost.
class ThemeEditorSheet final : public QDialog {
    Q_OBJECT

public:
    ThemeEditorSheet(const ThemeDraft& draft, ThemeEditorCallbacks callbacks, QWidget* parent);

    ThemeEditorView* view() const { return view_; }

public slots:
    // Escape: the form decides, and the controller closes the window.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ThemeEditorView* view_ = nullptr;
};

}  // namespace lumivex
