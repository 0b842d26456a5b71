#pragma once

#include "themes/LibraryTheme.h"
#include "themes/page/ThemeInfoView.h"

#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace lumivex {

class SettingsHighlighter;
class ThemeAssignmentRow;
class ThemeBackgroundHost;
class ThemeDisplaysView;
class ThemeEditorService;
class ThemeRow;
class ThemesPageModel;

// The content of the Themes page, top to bottom: the testing badge, the display picker, the theme
// list ("None", "Blank" and the library after the filters) or the loading indicator, the
// background controls and the library's error with "Retry". It also shows a theme's information
// sheet and asks before a theme is removed.
class ThemesView final : public QWidget {
    Q_OBJECT
public:
    ThemesView(ThemesPageModel* model, std::function<void(const QString& name)> edit, ThemeEditorService* editor,
               std::shared_ptr<SettingsHighlighter> highlighter, QWidget* parent = nullptr);
    ~ThemesView() override;

    ThemesPageModel* model() const { return model_; }
    QLabel* testingBadge() const { return testingBadge_; }
    ThemeDisplaysView* displayPicker() const { return displays_; }
    bool showsLoading() const;
    QWidget* loadingIndicator() const { return loading_; }
    QWidget* list() const { return list_; }
    QList<ThemeAssignmentRow*> pseudoRows() const { return pseudoRows_; }
    // The library rows in list order.
    QList<ThemeRow*> rows() const;
    ThemeRow* rowForTheme(const QString& themeID) const { return rows_.value(themeID); }
    ThemeBackgroundHost* backgroundHost() const { return background_; }
    QWidget* errorRow() const { return errorRow_; }
    QLabel* errorLabel() const { return errorLabel_; }
    QPushButton* retryButton() const { return retry_; }

    const std::optional<LibraryTheme>& infoTheme() const { return infoTheme_; }
    ThemeInfoView* infoSheet() const { return infoSheet_; }
    const std::optional<LibraryTheme>& removingTheme() const { return removingTheme_; }
    QMessageBox* removalAlert() const { return removalAlert_; }

    void showInfo(const LibraryTheme& theme);
    void askToRemove(const LibraryTheme& theme);

private:
    void rebuildRows();
    void refreshState();
    void confirmRemoval();

    ThemesPageModel* model_;
    std::function<void(const QString&)> edit_;
    ThemeEditorService* editor_;
    QLabel* testingBadge_ = nullptr;
    ThemeDisplaysView* displays_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    QList<ThemeAssignmentRow*> pseudoRows_;
    QHash<QString, ThemeRow*> rows_;
    QList<QString> order_;
    ThemeBackgroundHost* background_ = nullptr;
    QWidget* errorRow_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QPushButton* retry_ = nullptr;
    std::optional<LibraryTheme> infoTheme_;
    QPointer<ThemeInfoView> infoSheet_;
    std::optional<LibraryTheme> removingTheme_;
    QPointer<QMessageBox> removalAlert_;
};

}  // namespace lumivex
