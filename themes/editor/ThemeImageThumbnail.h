#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

namespace lumivex {

// The small picture of one image of the theme: the file scaled to fill 48 × 36 with rounded
// corners, or a placeholder when there is no file or it holds no picture.
class ThemeImageThumbnail final : public QWidget {
    Q_OBJECT

public:
    explicit ThemeImageThumbnail(std::optional<QString> path, QWidget* parent = nullptr);

    bool showsPlaceholder() const { return image_.isNull(); }
    // The part of the picture that the frame shows, in the picture's pixels.
    QRect sourceRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

}  // namespace lumivex
