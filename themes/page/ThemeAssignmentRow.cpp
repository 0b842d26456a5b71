/*
 * A click goes to the model's toggle and changes nothing here; the mark is redrawn when the model
 * reports that its displays or its selection changed, so the row shows what the model holds rather
 * than a state of its own.
 */
#include "themes/page/ThemeAssignmentRow.h"

#include "model/break/Display.h"
#include "themes/page/ThemesPageModel.h"
#include "themes/page/ThemesPageSymbols.h"

namespace lumivex {

ThemeAssignmentRow::ThemeAssignmentRow(const QString& title, const QString& name, ThemesPageModel* model, QWidget* parent)
    : QPushButton(title, parent), name_(name), model_(model) {
    setObjectName(QStringLiteral("assignmentRow ") + name);
    setFlat(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("text-align: left; padding: 4px 6px;"));
    setToolTip(name == Break::Display::noneTheme ? tr("Don’t dim the screen.") : tr("Dim with no theme content."));
    connect(this, &QPushButton::clicked, this, [this] { model_->toggle(name_, true, true); });
    connect(model_, &ThemesPageModel::displaysChanged, this, &ThemeAssignmentRow::refresh);
    connect(model_, &ThemesPageModel::selectionChanged, this, &ThemeAssignmentRow::refresh);
    // The signals above only tell of later changes, so the first mark is set here.
    refresh();
}

void ThemeAssignmentRow::refresh() {
    const bool assigned = model_->isAssignedToSelectedDisplay(name_);
    setProperty("assigned", assigned);
    setThemesPageSymbol(this, assigned ? assignedSymbol : unassignedSymbol);
}

}  // namespace lumivex
