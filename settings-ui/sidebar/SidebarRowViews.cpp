/*
 * Shows the sidebar's list in two ways: a delegate paints headings and page rows straight onto the
 * list, while a break row is a live widget with labels and buttons over its place. Both take their
 * state from the same SidebarContentModel, and both ask rowSelected() whether to draw the selected
 * look. A break row is refilled through update() when another break or newer values stand at its
 * place, so its handlers read the current identifier when they run. Clicks leave through the
 * model's action handler, hovering goes back into the model, and a press followed by enough
 * movement becomes a drag request.
 */
#include "settings-ui/sidebar/SidebarRowViews.h"

#include "core/widgets/SymbolIcons.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakState.h"
#include "model/break/Schedule.h"
#include "settings-ui/interval/IntervalPickerField.h"
#include "settings-ui/sidebar/SidebarItemModel.h"

#include <QApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace lumivex {

namespace {

// In the status view the hovered row counts as selected; otherwise the stored selection does. With
// no identifier set, no row is selected. The delegate and the break rows share this test, so a
// change here alters both looks together.
bool rowSelected(const SidebarContentModel& model, const QString& id) {
    const auto& current = model.statusView() ? model.hoveredIdentifier() : model.selectedIdentifier();
    return current && *current == id;
}

void paintSelection(QPainter* painter, const QRect& rect, const QPalette& palette, bool active) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter->fillPath(path, palette.brush(active ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
}

// The keyboard's place in the list: a ring inside the selected row while the list has the focus
// (Up and Down move the selection itself).
void paintFocusRing(QPainter* painter, const QRect& rect, const QPalette& palette) {
    QPainterPath path;
    // Inset by 2 px with a radius of 8, the ring follows the selection's 10 px corner from inside,
    // and its 2 px pen, centred on the path, stays within the row's edge.
    path.addRoundedRect(QRectF(rect).adjusted(2, 2, -2, -2), 8, 8);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->strokePath(path, QPen(palette.color(QPalette::Active, QPalette::HighlightedText), 2));
}

}  // namespace

// ---- Delegate ----

SidebarRowDelegate::SidebarRowDelegate(SidebarContentModel* model, SidebarItemModel* items, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), items_(items) {}

QString SidebarRowDelegate::badgeText(qint64 count) {
    if (count < 1) return {};
    return count <= 99 ? QLocale().toString(count) : QStringLiteral("99+");
}

int SidebarRowDelegate::rowHeight(const SidebarContentRow* row) {
    // The null test comes first, as the caller may have no row for an index. With the 2 px of
    // spacing a heading takes 27 px, a page row 29 and a break row 76.
    return (!row ? pageHeight : row->isHeading ? headingHeight : row->isBreak ? breakHeight : pageHeight) + spacing;
}

QSize SidebarRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return {option.rect.width(), rowHeight(items_->rowFor(index))};
}

void SidebarRowDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // Returning without a call to the base keeps the widget alive, as the base would delete it.
    // Other editors still go the usual way.
    if (qobject_cast<SidebarBreakRowView*>(editor)) return;
    QStyledItemDelegate::destroyEditor(editor, index);
}

void SidebarRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const SidebarContentRow* row = items_->rowFor(index);
    // model_ is a guarded pointer that turns null when the model is destroyed, so a late repaint
    // draws nothing. This return comes before save(); the returns after it have to restore the
    // painter.
    if (!row || !model_) return;
    painter->save();
    // Half of the spacing comes off the top and half off the bottom, so neighbouring rows stand 2
    // px apart: a break row's 76 px become the 74 of its widget.
    const QRect rect = option.rect.adjusted(0, spacing / 2, 0, -spacing / 2);
    const QPalette& palette = option.palette;
    if (row->isHeading) {
        QFont font = option.font;
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 0.92);
        painter->setFont(font);
        painter->setPen(palette.color(QPalette::PlaceholderText));
        const QRect text = rect.adjusted(7, 0, -7, 0);
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, row->title);
        const bool collapsed = model_->collapsedGroups().contains(row->id);
        const bool hovered = option.state & QStyle::State_MouseOver;
        // An open group shows its chevron only under the pointer, a collapsed one at any time,
        // since nothing else in the heading tells that its rows are hidden.
        if (collapsed || hovered) {
            const QIcon chevron = zarvo_symbolImage(collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down"));
            const QRect box(text.right() - 12, text.center().y() - 6, 12, 12);
            if (!chevron.isNull()) chevron.paint(painter, box);
            else painter->drawText(box, Qt::AlignCenter, collapsed ? QStringLiteral("›") : QStringLiteral("⌄"));
        }
        painter->restore();
        return;
    }
    const bool selected = rowSelected(*model_, row->id);
    const bool active = option.state & QStyle::State_Active;
    if (selected) paintSelection(painter, rect, palette, active);
    if (selected && option.widget && option.widget->hasFocus()) paintFocusRing(painter, rect, palette);
    if (row->isBreak) {
        painter->restore();
        return;
    }
    QRect content = rect.adjusted(11, 0, -11, 0);
    if (row->icon && !row->icon->isNull()) {
        row->icon->paint(painter, QRect(content.left(), content.center().y() - 8, 16, 16));
        content.setLeft(content.left() + 16 + 5);
    }
    const QString badge = badgeText(row->badge);
    QRect badgeRect;
    if (!badge.isEmpty()) {
        QFont font = option.font;
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 0.85);
        // The capsule is at least as wide as it is high, so a single narrow digit gets a circle;
        // longer texts get 4 px on either side. A text 20 px wide makes it 28.
        const int width = std::max(16, QFontMetrics(font).horizontalAdvance(badge) + 8);
        badgeRect = QRect(content.right() - width, content.center().y() - 8, width, 16);
        QPainterPath capsule;
        capsule.addRoundedRect(badgeRect, 8, 8);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(capsule, QColor(255, 59, 48));
        painter->setFont(font);
        painter->setPen(Qt::white);
        painter->drawText(badgeRect, Qt::AlignCenter, badge);
        content.setRight(badgeRect.left() - 5);
    }
    painter->setFont(option.font);
    painter->setPen(palette.color(active ? QPalette::Active : QPalette::Inactive,
                                  selected ? QPalette::HighlightedText : QPalette::WindowText));
    painter->drawText(content, Qt::AlignVCenter | Qt::AlignLeft,
                      QFontMetrics(option.font).elidedText(row->title, Qt::ElideRight, content.width()));
    painter->restore();
}

// ---- A line of a break row ----

QSize SidebarElidingLabel::minimumSizeHint() const {
    const QSize hint = QLabel::minimumSizeHint();
    // A width of 0 lets the layout shrink the label below its text, where the label's own hint
    // would hold the row open at the full text's width.
    return {0, hint.height()};
}

QSize SidebarElidingLabel::sizeHint() const {
    const QSize hint = QLabel::sizeHint();
    return {0, hint.height()};
}

void SidebarElidingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, int(alignment()) | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

// ---- Break row ----

void SidebarBreakRowView::setText(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}

void SidebarBreakRowView::setToolTip(QWidget* widget, const QString& toolTip) {
    if (widget->toolTip() != toolTip) widget->setToolTip(toolTip);
}

void SidebarBreakRowView::setRole(QWidget* widget, QPalette::ColorRole role) {
    if (widget->foregroundRole() != role) widget->setForegroundRole(role);
}

SidebarBreakRowView::SidebarBreakRowView(SidebarContentModel* model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setFixedHeight(SidebarRowDelegate::breakHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(11, 6, 11, 0);
    layout->setSpacing(5);
    icon_ = new QLabel(this);
    icon_->setFixedSize(17, 17);
    layout->addWidget(icon_, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    lines->setContentsMargins(0, 0, 0, 0);
    name_ = new SidebarElidingLabel(this);
    name_->setToolTip(QStringLiteral("Edit the name of the break on the Break Name page."));
    next_ = new SidebarElidingLabel(this);
    next_->setToolTip(QStringLiteral("This is when the break will next occur."));
    last_ = new SidebarElidingLabel(this);
    last_->setToolTip(QStringLiteral("This is when the break last occurred."));
    status_ = new SidebarElidingLabel(this);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    for (QLabel* line : {next_, last_, status_}) {
        line->setFont(small);
        line->setForegroundRole(QPalette::PlaceholderText);
    }
    name_->setFixedHeight(16);
    // The shortcut sits at the end of the name's line, so the lines below have the row's whole width.
    shortcut_ = new QToolButton(this);
    shortcut_->setAutoRaise(true);
    shortcut_->setForegroundRole(QPalette::PlaceholderText);
    shortcut_->setFixedHeight(16);
    shortcut_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* nameLine = new QHBoxLayout;
    nameLine->setContentsMargins(0, 0, 0, 0);
    nameLine->setSpacing(5);
    nameLine->addWidget(name_, 1);
    nameLine->addWidget(shortcut_);
    lines->addLayout(nameLine);
    lines->addSpacing(3);
    for (QLabel* line : {next_, last_, status_}) {
        line->setFixedHeight(14);
        lines->addWidget(line);
    }
    lines->addStretch();
    layout->addLayout(lines, 1);
    // The labels let mouse events through, so a press, move or release over them reaches the row's
    // own handlers, and selecting and dragging work from the text too.
    for (QLabel* label : {icon_, name_, next_, last_, status_}) label->setAttribute(Qt::WA_TransparentForMouseEvents);

    column_ = new QWidget(this);
    column_->setFixedWidth(78);
    auto* column = new QVBoxLayout(column_);
    column->setContentsMargins(0, 1, 0, 0);
    column->setSpacing(9);
    start_ = new QPushButton(QStringLiteral("Start"), column_);
    start_->setToolTip(QStringLiteral("Manually start this break."));
    start_->setFixedHeight(24);
    options_ = new QPushButton(QStringLiteral("Options"), column_);
    options_->setIcon(zarvo_symbolImage(QStringLiteral("chevron.down")));
    options_->setLayoutDirection(Qt::RightToLeft);
    options_->setToolTip(QStringLiteral("Additional options for this break."));
    options_->setFixedHeight(24);
    column->addWidget(start_);
    column->addWidget(options_);
    column->addStretch();
    layout->addWidget(column_, 0, Qt::AlignTop);

    connect(start_, &QPushButton::clicked, this, [this] {
        // identifier_ is read at the click and not captured beforehand, as the same widget may
        // show another break by then.
        if (model_ && model_->actionHandler()) model_->actionHandler()(QStringLiteral("start"), identifier_, nullptr);
    });
    // Acts on press, so the menu opens while the button is held.
    connect(options_, &QPushButton::pressed, this, [this] {
        if (model_ && model_->actionHandler()) model_->actionHandler()(QStringLiteral("defer"), identifier_, options_);
    });
    connect(shortcut_, &QToolButton::clicked, this, [this] {
        // The tool button keeps its clicks from the row, so it sends the same "select" action that
        // a release on the row sends.
        if (model_ && model_->actionHandler() && !identifier_.isEmpty())
            model_->actionHandler()(QStringLiteral("select"), identifier_, nullptr);
    });
    connect(model, &SidebarContentModel::hoveredIdentifierChanged, this, [this] {
        const bool hovered = model_->hoveredIdentifier() == identifier_;
        column_->setVisible(hovered || manual_);
        shortcut_->setVisible(!column_->isVisible() && !shortcut_->text().isEmpty());
        // The row's own update(row) hides QWidget's update(), so a plain repaint has to be asked
        // for by its full name.
        QWidget::update();
    });
    // Both signals are needed: rowSelected() follows the hovered identifier in the status view and
    // the selected one otherwise.
    connect(model, &SidebarContentModel::selectedIdentifierChanged, this, &SidebarBreakRowView::applySelectionLook);
    connect(model, &SidebarContentModel::hoveredIdentifierChanged, this, &SidebarBreakRowView::applySelectionLook);
}

void SidebarBreakRowView::update(const SidebarContentRow& row) {
    if (identifier_ != row.id) {
        identifier_ = row.id;
        setObjectName(row.id);
        setProperty("identifier", row.id);
        options_->setProperty("identifier", row.id);
    }
    manual_ = row.manualBreak != nullptr;
    const qint64 iconKey = row.icon && !row.icon->isNull() ? row.icon->cacheKey() : 0;
    if (iconKey != iconKey_ || (iconKey == 0 && !icon_->pixmap().isNull())) {
        iconKey_ = iconKey;
        icon_->setPixmap(iconKey ? row.icon->pixmap(17, 17) : QPixmap());
    }
    setToolTip(icon_, row.iconHelp);
    setText(name_, row.title);
    // A manual break shows no next-due text: the line stays empty and grows from 14 to 22 px to
    // make room for the duration picker, which is laid over it.
    setText(next_, manual_ ? QString() : row.next);
    if (next_->height() != (manual_ ? 22 : 14) || next_->minimumHeight() != next_->maximumHeight())
        next_->setFixedHeight(manual_ ? 22 : 14);
    setText(last_, row.last);
    setText(status_, row.status);
    setToolTip(status_, row.status.size() < 30
                            ? QStringLiteral("This is the status of the break. If a break didn't occur when you expected "
                                             "it, this should indicate the reason.")
                            : QString());
    if (shortcut_->text() != row.shortcut) shortcut_->setText(row.shortcut);
    const bool hovered = model_ && model_->hoveredIdentifier() == identifier_;
    column_->setVisible(hovered || manual_);
    shortcut_->setVisible(!column_->isVisible() && !row.shortcut.isEmpty());
    // Only a manual break can have its Start button disabled, namely while its state is not
    // enabled. On other rows manualBreak is null, so manual_ must be tested first.
    start_->setEnabled(!manual_ || row.manualBreak->state()->isEnabled());
    updateDurationPicker(row.manualBreak);
    applySelectionLook();
    // The row is the anchor of its status line's highlight.
    if (model_ && model_->actionHandler()) model_->actionHandler()(QStringLiteral("statusAnchor"), identifier_, status_);
}

void SidebarBreakRowView::updateDurationPicker(const std::shared_ptr<BreakBridge>& manualBreak) {
    // Stored before anything else, because the picker's binding reads this member and not the
    // argument. On a row that is no longer manual the picker is hidden but kept for the next
    // manual break.
    manualBreak_ = manualBreak;
    if (!manualBreak_) {
        if (duration_) duration_->hide();
        return;
    }
    if (!duration_) {
        IntervalPickerFieldOptions options;
        options.includedUnits = {Interval::Units::second, Interval::Units::minute, Interval::Units::hour};
        // A break of no length would be counted done without a window.
        options.minimumAmount = 1;
        options.maximumAmount = 999;
        options.onFocusChange = [this](bool focused) {
            if (model_) model_->setFocusedInterval(focused, identifier_);
        };
        // The row shows whichever break stands at its place: the binding reads the current one.
        IntervalBinding binding{[this] { return manualBreak_->document()->schedule()->durationInterval(); },
                                [this](std::shared_ptr<Interval> interval) {
                                    if (model_ && model_->durationHandler())
                                        model_->durationHandler()(manualBreak_, std::move(interval));
                                    else
                                        manualBreak_->document()->schedule()->setDurationInterval(std::move(interval));
                                }};
        duration_ = new IntervalPickerField(std::move(binding), std::move(options), this);
        duration_->setObjectName(QStringLiteral("durationPicker"));
        duration_->setToolTip(QStringLiteral("Duration to use when starting this break."));
        // Under the name, where a manual row leaves the next-due line empty.
        duration_->move(11 + 22, 24);
    }
    // The picker may now stand for another break than at the last pass, so it is read again each
    // time; raise() keeps it above the labels it overlaps.
    duration_->refresh();
    duration_->setEnabled(manualBreak_->state()->isEnabled());
    duration_->show();
    duration_->raise();
}

void SidebarBreakRowView::applySelectionLook() {
    const bool selected = model_ && rowSelected(*model_, identifier_);
    bool changed = false;
    for (QLabel* label : {name_, next_, last_, status_}) {
        const auto role = selected ? QPalette::HighlightedText : label == name_ ? QPalette::WindowText
                                                                                 : QPalette::PlaceholderText;
        // The roles are compared before setRole() changes them, so that this flag tells whether
        // the row itself has to be redrawn. Unselected, the name goes back to the normal text
        // colour and the other lines to the placeholder one.
        changed = changed || label->foregroundRole() != role;
        setRole(label, role);
    }
    if (changed) QWidget::update();
}

void SidebarBreakRowView::paintEvent(QPaintEvent*) {
    if (!model_ || !rowSelected(*model_, identifier_)) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSelection(&painter, rect(), palette(), isActiveWindow());
}

void SidebarBreakRowView::setHovered(bool hovered) {
    if (!model_) return;
    // Entering is ignored while a row is dragged, so the hover does not follow the pointer then.
    // Leaving clears the hover only if it is still this row's: once another row has taken it, a
    // late leave must not wipe it out.
    if (hovered && !model_->draggedIdentifier()) model_->setHoveredIdentifier(identifier_);
    else if (!hovered && model_->hoveredIdentifier() == identifier_) model_->setHoveredIdentifier(std::nullopt);
}

void SidebarBreakRowView::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QWidget::enterEvent(event);
}

void SidebarBreakRowView::leaveEvent(QEvent* event) {
    setHovered(false);
    QWidget::leaveEvent(event);
}

void SidebarBreakRowView::mousePressEvent(QMouseEvent* event) {
    // The press is kept in row coordinates to measure the distance moved and in window coordinates
    // for the drag. The base class is not called, as it would ignore the event and pass it on to
    // the parent.
    pressPoint_ = event->position().toPoint();
    pressInWindow_ = mapTo(window(), pressPoint_.value());
    frameAtPress_ = QRect(mapTo(window(), QPoint(0, 0)), size());
    pressScrollOffset_ = model_ ? model_->scrollOffset() : 0;
}

void SidebarBreakRowView::mouseReleaseEvent(QMouseEvent* event) {
    // A release selects the row only if the press began here and the pointer is still inside, so
    // letting go outside the row cancels the click.
    if (pressPoint_ && rect().contains(event->position().toPoint()) && model_ && !identifier_.isEmpty() &&
        model_->actionHandler())
        model_->actionHandler()(QStringLiteral("select"), identifier_, nullptr);
    pressPoint_.reset();
    pressInWindow_.reset();
}

void SidebarBreakRowView::forgetPress() {
    pressPoint_.reset();
    pressInWindow_.reset();
}

void SidebarBreakRowView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressPoint_ || !model_) return;
    const QPointF moved = event->position() - QPointF(*pressPoint_);
    // The straight distance counts: 3 px across and 3 down give about 4.24 and ask for a drag,
    // while 3 px across alone does not. pressPoint_ is kept, so further moves ask again until
    // forgetPress() or a release clears it.
    if (std::hypot(moved.x(), moved.y()) < dragThreshold) return;
    emit dragRequested(this);
}

}  // namespace lumivex
