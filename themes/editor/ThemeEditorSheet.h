#pragma once

#include "themes/editor/ThemeEditorController.h"

#include <QDialog>

namespace lumivex {

class ThemeEditorView;

// The editor's window: modal to the Themes page's window, without a close button; only Save and
// Cancel end it.
class ThemeEditorSheet final : public QDialog {
    Q_OBJECT

public:
    ThemeEditorSheet(const ThemeDraft& draft, ThemeEditorCallbacks callbacks, QWidget* parent);

    ThemeEditorView* view() const { return view_; }

public slots:
    // Escape and the window manager do not close the editor.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ThemeEditorView* view_ = nullptr;
};

}  // namespace lumivex
