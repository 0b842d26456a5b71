#pragma once

#include "themes/LibraryTheme.h"

#include <QFrame>
#include <QPointer>

#include <functional>

class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;
class QGraphicsOpacityEffect;

namespace lumivex {

class ThemeEditorService;
class ThemeThumbnail;
class ThemesPageModel;

// One library theme in the page's list: its mark, thumbnail, name and description (each selects
// or deselects it for the selected display), "More", "Get" or "Preview" (a progress indicator while
// it downloads) and the "Options" menu, which is also the row's context menu.
class ThemeRow final : public QFrame {
    Q_OBJECT
    Q_PROPERTY(bool assigned READ isAssigned)
    Q_PROPERTY(bool hovering READ isHovering)
public:
    struct Actions {
        std::function<void()> info;
        std::function<void(const QString& name)> edit;
        std::function<void()> remove;
    };

    ThemeRow(LibraryTheme theme, ThemesPageModel* model, Actions actions, ThemeEditorService* editor,
             QWidget* parent = nullptr);

    const LibraryTheme& theme() const { return theme_; }
    // A new value of the same theme: the thumbnail is read again only when its picture changed.
    void setTheme(LibraryTheme theme);
    bool isAssigned() const { return assigned_; }
    bool isHovering() const { return hovering_; }

    QToolButton* markButton() const { return markButton_; }
    QToolButton* thumbnailButton() const { return thumbnailButton_; }
    ThemeThumbnail* thumbnail() const { return thumbnail_; }
    QPushButton* titleButton() const { return titleButton_; }
    QLabel* nameLabel() const { return nameLabel_; }
    QLabel* descriptionLabel() const { return descriptionLabel_; }
    QPushButton* moreButton() const { return moreButton_; }
    QPushButton* primaryButton() const { return primaryButton_; }
    QProgressBar* progressIndicator() const { return progress_; }
    QToolButton* optionsButton() const { return optionsButton_; }
    QMenu* optionsMenu() const { return optionsMenu_; }
    double optionsOpacity() const;
    // The five menu slots (the "Options" menu and the context menu hold the same).
    void fillMenu(QMenu* menu);

    // The mark and background follow the selected display; the action column the downloads.
    void refreshAssignment();
    void refreshState();

    static constexpr double assignedOpacity = 0.12;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void select();
    void duplicate();
    void setHovering(bool hovering);

    LibraryTheme theme_;
    ThemesPageModel* model_;
    Actions actions_;
    ThemeEditorService* editor_;
    bool assigned_ = false;
    bool hovering_ = false;
    QToolButton* markButton_ = nullptr;
    QToolButton* thumbnailButton_ = nullptr;
    ThemeThumbnail* thumbnail_ = nullptr;
    QPushButton* titleButton_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    QLabel* descriptionLabel_ = nullptr;
    QPushButton* moreButton_ = nullptr;
    QPushButton* primaryButton_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QToolButton* optionsButton_ = nullptr;
    QMenu* optionsMenu_ = nullptr;
    QGraphicsOpacityEffect* optionsEffect_ = nullptr;
};

}  // namespace lumivex
