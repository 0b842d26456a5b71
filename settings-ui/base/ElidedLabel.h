#pragma once

#include <QLabel>

namespace lumivex {

// A one-line label that shortens its text with an ellipsis to the width it is given; its full
// text stays its text and its preferred width, so it is shortened only where a layout gives it
// less than that.
class ElidedLabel final : public QLabel {
    Q_OBJECT
public:
    ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent = nullptr);

    // What the label shows at its present width.
    QString shownText() const;
    bool isShortened() const { return shownText() != text(); }
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode mode_;
};

}  // namespace lumivex
