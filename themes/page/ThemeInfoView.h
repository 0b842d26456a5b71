#pragma once

#include "themes/LibraryTheme.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace lumivex {

class ThemeThumbnail;

// The sheet with what is known of one theme: its name, picture and description, and its creator,
// site, type, version and date, shown as they are stored.
class ThemeInfoView final : public QDialog {
    Q_OBJECT
public:
    explicit ThemeInfoView(LibraryTheme theme, QWidget* parent = nullptr);

    const LibraryTheme& theme() const { return theme_; }
    ThemeThumbnail* thumbnail() const { return thumbnail_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* descriptionLabel() const { return description_; }
    // The value beside the label ("Creator", "Original Site", "Type", "Version", "Updated"); none
    // for a row left out because it has nothing to show.
    QLabel* valueLabel(const QString& label) const;
    // A theme's kind (or type) as a user reads it: "Web Site" for "website".
    static QString typeName(const QString& raw);
    QPushButton* doneButton() const { return done_; }

private:
    LibraryTheme theme_;
    ThemeThumbnail* thumbnail_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* description_ = nullptr;
    QPushButton* done_ = nullptr;
};

}  // namespace lumivex
