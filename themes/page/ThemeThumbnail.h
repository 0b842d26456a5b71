#pragma once

#include "themes/LibraryTheme.h"

#include <QImage>
#include <QWidget>

#include <optional>

namespace lumivex {

// A theme's preview picture, scaled to fit or to fill the frame its caller gives, on a faint
// background with rounded corners; the "paintpalette" placeholder when there is no theme or its
// picture cannot be read. The picture is read when the theme is set, never while painting.
class ThemeThumbnail final : public QWidget {
    Q_OBJECT
public:
    enum class ContentMode { fit, fill };

    ThemeThumbnail(std::optional<LibraryTheme> theme, ContentMode mode, QWidget* parent = nullptr);

    // Reads the picture again only when the theme's picture path changed.
    void setTheme(std::optional<LibraryTheme> theme);
    const std::optional<LibraryTheme>& theme() const { return theme_; }
    ContentMode contentMode() const { return mode_; }
    bool showsPlaceholder() const { return image_.isNull(); }
    // Where the picture is drawn in the widget (it may reach outside, where it is clipped); empty
    // for the placeholder.
    QRectF imageRect() const;

    static constexpr double cornerRadius = 8.0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void load();

    std::optional<LibraryTheme> theme_;
    ContentMode mode_;
    std::optional<QString> loadedPath_;
    QImage image_;
};

}  // namespace lumivex
