#pragma once

#include "settings-ui/sidebar/SidebarContentModel.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QWidget>

#include <optional>

namespace lumivex {

class IntervalPickerField;
class SidebarItemModel;

// Draws the headings (25 px, with a chevron) and the page rows (27 px, with icon, title and
// badge), 2 px apart; break rows are widgets of their own and only get their 74 px here. The
// selected look follows the model's selection (the hovered row in the status view).
class SidebarRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int headingHeight = 25;
    static constexpr int pageHeight = 27;
    static constexpr int breakHeight = 74;
    static constexpr int spacing = 2;

    SidebarRowDelegate(SidebarContentModel* model, SidebarItemModel* items, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Break rows are only hidden when the list resets: the list keeps them for its next rows.
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    // The badge's text: the count up to 99, then "99+"; empty below 1.
    static QString badgeText(qint64 count);
    // A row's height with its share of the spacing; a row the model does not know is a page row.
    static int rowHeight(const SidebarContentRow* row);

private:
    QPointer<SidebarContentModel> model_;
    SidebarItemModel* items_;
};

// A line of a break row: its whole text stays the label's text, but it is drawn cut short with
// an ellipsis where the row's buttons begin, and it never asks the row for more width.
class SidebarElidingLabel final : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The row of one break: icon, name, next and last times and status on the left; Start and Options
// on the right while hovered or for a manual break, else the shortcut at the end of the name's
// line. It is also where a drag of the break starts, and the anchor of the break's defer menu and
// status highlight.
class SidebarBreakRowView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double dragThreshold = 4.0;
    static inline const QString mimeType = QStringLiteral("com.zarvo.lumivex.sidebar-break");

    explicit SidebarBreakRowView(SidebarContentModel* model, QWidget* parent = nullptr);

    const QString& identifier() const { return identifier_; }
    // Shows the row (a row view shows whichever break stands at its place in the list).
    void update(const SidebarContentRow& row);
    void forgetPress();
    QPushButton* startButton() const { return start_; }
    QPushButton* optionsButton() const { return options_; }
    QToolButton* shortcutButton() const { return shortcut_; }
    // A manual break's duration; none on other rows.
    IntervalPickerField* durationPicker() const { return duration_; }
    QLabel* nameLabel() const { return name_; }
    QLabel* nextLabel() const { return next_; }
    QLabel* statusLabel() const { return status_; }
    // Where the press was, in the window, and the scroll offset then: the drag's geometry starts here.
    std::optional<QPoint> pressInWindow() const { return pressInWindow_; }
    double pressScrollOffset() const { return pressScrollOffset_; }
    QRect frameInWindowAtPress() const { return frameAtPress_; }

signals:
    // The pointer moved 4 px with the button down: the list starts the drag (and its session).
    void dragRequested(SidebarBreakRowView* row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovered(bool hovered);
    void updateDurationPicker(const std::shared_ptr<BreakBridge>& manualBreak);
    // Selected rows draw their texts in the highlight's colours.
    void applySelectionLook();
    // Each setter only when the value differs: a refresh every second of unchanged rows then costs
    // no layout, palette change or repaint.
    static void setText(QLabel* label, const QString& text);
    static void setToolTip(QWidget* widget, const QString& toolTip);
    static void setRole(QWidget* widget, QPalette::ColorRole role);

    QPointer<SidebarContentModel> model_;
    QString identifier_;
    QLabel* icon_;
    QLabel* name_;
    QLabel* next_;
    QLabel* last_;
    QLabel* status_;
    // The icon shown (its cache key): the row's pixmap is made again only for another icon.
    qint64 iconKey_ = 0;
    QWidget* column_;
    QPushButton* start_;
    QPushButton* options_;
    QToolButton* shortcut_;
    IntervalPickerField* duration_ = nullptr;
    std::shared_ptr<BreakBridge> manualBreak_;
    bool manual_ = false;
    std::optional<QPoint> pressPoint_;
    std::optional<QPoint> pressInWindow_;
    QRect frameAtPress_;
    double pressScrollOffset_ = 0;
};

}  // namespace lumivex
