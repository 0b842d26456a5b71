#pragma once

#include <QPushButton>
#include <QString>

namespace lumivex {

class ThemesPageModel;

// One of the two rows above the library themes that stand for "[NONE]" and "[BLANK]": a button
// across the row's width whose mark shows whether the selected display uses the name, and whose
// click toggles it.
class ThemeAssignmentRow final : public QPushButton {
    Q_OBJECT
public:
    ThemeAssignmentRow(const QString& title, const QString& name, ThemesPageModel* model, QWidget* parent = nullptr);

    const QString& name() const { return name_; }
    // Follows the selected display.
    void refresh();

private:
    QString name_;
    ThemesPageModel* model_;
};

}  // namespace lumivex
