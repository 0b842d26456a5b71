/*
 * Draws the card-shaped panel shown during a break and turns clicks on it into calls on the shared
 * BreakSession. The session holds the state: the button handlers change no widget themselves, and
 * the view redraws from the session when an observer fires. The constructor builds the widgets
 * once, subscribes, then runs a refresh that fills texts, shows or hides rows and finally measures
 * heights, which go back to the session. The refreshing_ flag keeps those reported heights from
 * starting another refresh. Mouse events on the panel's bare surface drag its whole window.
 */
#include "breakhelper/windows/ControlPanelView.h"

#include "breakhelper/BreakSession.h"
#include "breakhelper/TeaserImage.h"
#include "breakhelper/windows/ActionButtonsLayout.h"
#include "core/widgets/SymbolIcons.h"
#include "messages/MessageIconColor.h"
#include "model/break/Controls.h"
#include "model/break/State.h"

#include <QBitmap>
#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace lumivex {
namespace {

// Shared by the waiting row, the preview button, the running row and the row of break buttons, so
// a change of mode swaps one progress row for another without moving what lies above or below.
constexpr int controlHeight = 34;
// The teaser card and the line that replaces it sit in one area of this height, so acknowledging a
// message does not resize the panel.
constexpr int messageHeight = 62;
const char* const actionIdProperty = "actionIdentifier";

// Fixed colours, whatever the desktop's theme. The view sets them on itself for its children to
// inherit, and build() reads them again for the style sheets, which need the colours spelled out.
QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(38, 38, 40));
    p.setColor(QPalette::WindowText, QColor(235, 235, 235));
    p.setColor(QPalette::Text, QColor(235, 235, 235));
    p.setColor(QPalette::Button, QColor(72, 72, 76));
    p.setColor(QPalette::ButtonText, QColor(240, 240, 240));
    p.setColor(QPalette::Base, QColor(30, 30, 32));
    p.setColor(QPalette::Highlight, QColor(64, 140, 255));
    // Secondary texts (the waiting break's times): lighter than the panel by a readable margin.
    p.setColor(QPalette::PlaceholderText, QColor(170, 170, 176));
    // These two come after the general colours because setColor without a group writes the
    // disabled group too; set earlier, they would be overwritten and disabled buttons would look
    // enabled.
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(130, 130, 130));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(130, 130, 130));
    return p;
}

// Digits of equal width keep a running time from shifting sideways as it changes. The style hint
// guides the font match where no family of that name is found.
QLabel* timeLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setStyleHint(QFont::Monospace);
    font.setFamily(QStringLiteral("monospace"));
    label->setFont(font);
    return label;
}

QWidget* row(QWidget* parent, int height) {
    auto* widget = new QWidget(parent);
    widget->setFixedHeight(height);
    return widget;
}

}  // namespace

ControlPanelView::ControlPanelView(std::shared_ptr<BreakSession> session, QWidget* parent, int panelWidth)
    : QWidget(parent), session_(std::move(session)), panelWidth_(panelWidth) {
    // Set before build(), so the widgets made there, and the symbol's fallback tint read from the
    // icon's palette, start from the dark colours.
    setPalette(darkPalette());
    setAttribute(Qt::WA_TranslucentBackground);
    build();
    // The name of what changed is ignored: a change in the session, the controls or the state
    // leads to a full refresh, so no table of names has to be kept in step with the widgets.
    const auto onChange = [this](const QString&) { changed(); };
    observations_.push_back(session_->observe(onChange));
    observations_.push_back(session_->breakItem()->controls()->observe(onChange));
    observations_.push_back(session_->breakItem()->state()->observe(onChange));
    // The observers report later changes only to what is already shown, so the first filling is
    // asked for here. It needs build() to have run, as the refresh methods use the widgets without
    // checking them.
    refresh();
}

ControlPanelView::~ControlPanelView() = default;

// Makes the widgets of all modes at once; the refresh methods then choose which are visible.
// Hidden widgets take no room in the column, and the stretch at its top takes up spare height, so
// the visible rows gather at the bottom. The order of creation also gives the order of the focus
// chain, on which focusFirstButton() relies.
void ControlPanelView::build() {
    auto* column = new QVBoxLayout(this);
    // The margin lies outside the painted card (see cardRect); the 20 and 15 are padding inside
    // it. contentWidth() repeats the horizontal sum, so the two must change together or the
    // measured heights will not fit the real width.
    column->setContentsMargins(margin + 20, margin + 15, margin + 20, margin + 15);
    column->setSpacing(8);
    column->addStretch(1);

    // The teaser card, or the line that says its message waits for the end of the break.
    messageArea_ = row(this, messageHeight);
    auto* messageLayout = new QVBoxLayout(messageArea_);
    messageLayout->setContentsMargins(0, 0, 0, 0);
    card_ = new QWidget(messageArea_);
    card_->installEventFilter(this);
    auto* cardLayout = new QHBoxLayout(card_);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardIcon_ = new QLabel(card_);
    cardIcon_->setFixedSize(38, 38);
    cardLayout->addWidget(cardIcon_);
    openButton_ = new QPushButton(card_);
    openButton_->setFlat(true);
    // A style sheet takes the button out of the panel's palette: its text colour is set with it.
    // Its focus mark is drawn by the style sheet too, as a flat button has none of its own.
    openButton_->setStyleSheet(QStringLiteral("QPushButton { text-align: left; color: %1; border: 2px solid transparent; "
                                              "border-radius: 6px; padding: 2px; } QPushButton:focus { border-color: %2; }")
                                   .arg(darkPalette().color(QPalette::ButtonText).name(),
                                        darkPalette().color(QPalette::Highlight).name()));
    // The card takes the keyboard only when Tab brings it there: Space or Return right after the
    // panel shows must reach a break button, not queue the message.
    openButton_->setFocusPolicy(Qt::TabFocus);
    openButton_->setToolTip(tr("Opens the complete Message after the break"));
    openButton_->setAccessibleDescription(tr("Opens the complete Message after the break"));
    openButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    cardLayout->addWidget(openButton_, 1);
    dismissButton_ = new QToolButton(card_);
    dismissButton_->setText(QStringLiteral("✕"));
    dismissButton_->setAccessibleName(tr("Dismiss Message"));
    dismissButton_->setToolTip(tr("Dismiss Message"));
    dismissButton_->setAutoRaise(true);
    dismissButton_->setFocusPolicy(Qt::TabFocus);
    dismissButton_->setStyleSheet(QStringLiteral("QToolButton { border: 2px solid transparent; border-radius: 6px; } "
                                                 "QToolButton:focus { border-color: %1; }")
                                      .arg(darkPalette().color(QPalette::Highlight).name()));
    dismissButton_->setVisible(false);
    cardLayout->addWidget(dismissButton_);
    messageLayout->addWidget(card_);
    acknowledged_ = new QLabel(QStringLiteral("✔ ") + tr("Message ready after your break"), messageArea_);
    acknowledged_->setAlignment(Qt::AlignCenter);
    acknowledged_->setStyleSheet(QStringLiteral("color: #34c759;"));
    messageLayout->addWidget(acknowledged_);
    column->addWidget(messageArea_);
    connect(openButton_, &QPushButton::clicked, this, [this] { session_->acknowledgeMessage(); });
    connect(dismissButton_, &QToolButton::clicked, this, [this] { session_->dismissMessage(); });

    // The progress: waiting for the user, a preview's stop button, or the bar with the times.
    const auto startOrStop = [this] {
        // Asked at the click, not when the button is made, so one handler serves both the start
        // button and the preview's button and follows the session's present mode.
        if (session_->isPreview())
            session_->end(BreakSession::previewEnded);
        else
            session_->startBreak();
    };
    waiting_ = row(this, controlHeight);
    auto* waitingLayout = new QHBoxLayout(waiting_);
    waitingLayout->setContentsMargins(0, 0, 0, 0);
    waitingElapsed_ = timeLabel(waiting_);
    waitingRemaining_ = timeLabel(waiting_);
    waitingElapsed_->setForegroundRole(QPalette::PlaceholderText);
    waitingRemaining_->setForegroundRole(QPalette::PlaceholderText);
    startButton_ = new QPushButton(waiting_);
    startButton_->setDefault(true);
    waitingLayout->addWidget(waitingElapsed_);
    waitingLayout->addStretch(1);
    waitingLayout->addWidget(startButton_);
    waitingLayout->addStretch(1);
    waitingLayout->addWidget(waitingRemaining_);
    column->addWidget(waiting_);
    connect(startButton_, &QPushButton::clicked, this, startOrStop);

    previewButton_ = new QPushButton(this);
    previewButton_->setFixedHeight(controlHeight);
    column->addWidget(previewButton_);
    connect(previewButton_, &QPushButton::clicked, this, startOrStop);

    running_ = row(this, controlHeight);
    auto* runningLayout = new QVBoxLayout(running_);
    runningLayout->setContentsMargins(0, 0, 0, 0);
    runningLayout->setSpacing(2);
    progress_ = new QProgressBar(running_);
    // The bar counts in thousandths, as it takes whole numbers only; refreshProgress() scales the
    // session's fraction to match.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(8);
    runningLayout->addWidget(progress_);
    auto* times = new QHBoxLayout;
    elapsed_ = timeLabel(running_);
    remaining_ = timeLabel(running_);
    times->addWidget(elapsed_);
    times->addStretch(1);
    times->addWidget(remaining_);
    runningLayout->addLayout(times);
    column->addWidget(running_);

    // Postpone, postpone, and end or skip.
    buttonRow_ = row(this, controlHeight);
    auto* buttons = new QHBoxLayout(buttonRow_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(12);
    buttons->addStretch(1);
    postpone1_ = new QPushButton(buttonRow_);
    postpone2_ = new QPushButton(buttonRow_);
    endButton_ = new QPushButton(buttonRow_);
    for (QPushButton* b : {postpone1_, postpone2_, endButton_}) buttons->addWidget(b);
    buttons->addStretch(1);
    column->addWidget(buttonRow_);
    connect(postpone1_, &QPushButton::clicked, this,
            [this] { session_->end(session_->breakItem()->controls()->postponeMinutes1()); });
    connect(postpone2_, &QPushButton::clicked, this,
            [this] { session_->end(session_->breakItem()->controls()->postponeMinutes2()); });
    connect(endButton_, &QPushButton::clicked, this, [this] {
        // Whether the break counts as finished or skipped is decided at the moment of the click,
        // not from the title the button had when it was last refreshed.
        session_->end(session_->readyToEndBreak() ? BreakSession::finished : BreakSession::skipped);
    });

    divider_ = new QFrame(this);
    divider_->setFrameShape(QFrame::HLine);
    divider_->setFrameShadow(QFrame::Plain);
    divider_->setForegroundRole(QPalette::Mid);
    column->addWidget(divider_);

    actionsArea_ = new QScrollArea(this);
    actionsArea_->setFrameShape(QFrame::NoFrame);
    actionsArea_->setWidgetResizable(true);
    actionsArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    actionsArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    actionsArea_->viewport()->setAutoFillBackground(false);
    // Made without a parent: setWidget() below hands it to the scroll area, which then owns it.
    actionsContent_ = new QWidget;
    actionsContent_->setAutoFillBackground(false);
    actionsLayout_ = new ActionButtonsLayout(actionsSpacing, actionsContent_);
    actionsArea_->setWidget(actionsContent_);
    column->addWidget(actionsArea_);

    counters_ = new QLabel(this);
    QFont small = counters_->font();
    // Four fifths of the usual size, but at least 6 points: 10 becomes 8, while 7 would give 5.6
    // and becomes 6. A font sized in pixels reports -1 here and also ends at 6.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
    counters_->setFont(small);
    counters_->setAlignment(Qt::AlignCenter);
    // A long line (a long name, both limits spelled out) wraps rather than being cut at both ends;
    // the panel grows by what the wrapping adds.
    counters_->setWordWrap(true);
    column->addWidget(counters_);
}

void ControlPanelView::changed() {
    // The heights this view measures come back as changes while it refreshes; it applies them itself.
    if (!refreshing_) refresh();
}

void ControlPanelView::refresh() {
    refreshing_ = true;
    refreshMessage();
    refreshProgress();
    refreshButtons();
    refreshActions();
    measure();
    refreshing_ = false;
}

// Shows the card, the acknowledged line, or neither. The line needs the message to be gone from
// the session, so while a message is being dismissed both are hidden and the whole area gives up
// its height.
void ControlPanelView::refreshMessage() {
    const auto& message = session_->message();
    const bool showCard = message && !session_->messageDismissing();
    const bool showAcknowledged = !showCard && !message && session_->messageAcknowledged();
    card_->setVisible(showCard);
    acknowledged_->setVisible(showAcknowledged);
    messageArea_->setVisible(showCard || showAcknowledged);
    // The texts of a message that has gone stay in the hidden card; what follows reads the message
    // and needs one.
    if (!message) return;
    const QString text = message->title + QLatin1Char('\n') + message->subtitle;
    // Refreshes come with many changes that have nothing to do with the message. Comparing the
    // text keeps them from resetting the picture to the symbol and loading it again each time.
    if (openButton_->text() != text) {
        openButton_->setText(text);
        cardIcon_->clear();
        // The message's symbol in its colour until (and unless) its picture is read.
        const QColor tint = messageIconColor(message->iconColor).value_or(cardIcon_->palette().color(QPalette::WindowText));
        cardIcon_->setPixmap(tintedSymbolPixmap(zarvo_symbolImage(message->symbolName), tint, 28, cardIcon_->devicePixelRatioF()));
        cardIcon_->setAlignment(Qt::AlignCenter);
        if (message->imageURL) {
            TeaserImage::load(*message->imageURL, TeaserImage::iconFolder(), cardIcon_, [this](QImage image) {
                if (!image.isNull())
                    cardIcon_->setPixmap(QPixmap::fromImage(image.scaled(38, 38, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
            });
        }
    }
}

// The three rows belong to different modes, so at most one shows. Without a title the preview row
// is hidden altogether, while the waiting row keeps its times and loses just its button. Both
// pairs of time labels are filled in whatever the mode, so a row is up to date when it appears.
void ControlPanelView::refreshProgress() {
    const auto mode = session_->mode();
    const auto title = session_->startButtonTitle();
    waiting_->setVisible(mode == BreakSession::Mode::waitingToStart);
    previewButton_->setVisible(mode == BreakSession::Mode::preview && title.has_value());
    running_->setVisible(mode == BreakSession::Mode::normal);
    startButton_->setVisible(title.has_value());
    if (title) {
        startButton_->setText(*title);
        previewButton_->setText(*title);
    }
    waitingElapsed_->setText(session_->elapsedText());
    waitingRemaining_->setText(session_->remainingText());
    elapsed_->setText(session_->elapsedText());
    remaining_->setText(session_->remainingText());
    // QProgressBar ignores a value outside its range and would keep the old one, so the fraction
    // is limited first: 1.2 becomes 1.0 and shows as 1000, and 0.3337 is rounded to 334.
    const double value = std::clamp(session_->progress(), 0.0, 1.0);
    progress_->setValue(static_cast<int>(std::lround(value * 1000)));
}

void ControlPanelView::refreshButtons() {
    const auto& controls = *session_->breakItem()->controls();
    buttonRow_->setVisible(session_->showsControlButtons());
    // Both postpone buttons share this condition; the end button follows the session's separate
    // answer, so it can be enabled while postponing is not.
    const bool postponeEnabled = session_->controlsEnabled() && session_->breakItem()->canPostpone();
    postpone1_->setVisible(session_->showsPostpone1());
    postpone1_->setText(BreakSession::postponeButtonTitle(controls.postponeMinutes1()));
    postpone1_->setEnabled(postponeEnabled);
    postpone2_->setVisible(session_->showsPostpone2());
    postpone2_->setText(BreakSession::postponeButtonTitle(controls.postponeMinutes2()));
    postpone2_->setEnabled(postponeEnabled);
    const auto endTitle = session_->endButtonTitle();
    endButton_->setVisible(endTitle.has_value());
    endButton_->setText(endTitle.value_or(QString()));
    endButton_->setEnabled(session_->endButtonEnabled());
    counters_->setVisible(session_->showsDeferCounters());
    counters_->setText(session_->breakItem()->countersString());
}

// Throws away the action buttons and makes them anew in the session's order. actionIdentifiers_ is
// filled in that same order, which lets refreshActions() tell when the list has changed and match
// widgets to actions by position.
void ControlPanelView::rebuildActions() {
    // takeAt() gives up the layout item but leaves its widget alive, so both are deleted. Deleting
    // the widget takes its button, error label and click connection with it.
    while (QLayoutItem* item = actionsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    actionIdentifiers_.clear();
    for (const auto& action : session_->manualActions()) {
        auto* item = new QWidget(actionsContent_);
        auto* itemLayout = new QVBoxLayout(item);
        itemLayout->setContentsMargins(0, 0, 0, 0);
        itemLayout->setSpacing(4);
        auto* button = new QPushButton(item);
        button->setProperty(actionIdProperty, action->identifier());
        itemLayout->addWidget(button);
        auto* error = new QLabel(item);
        error->setWordWrap(true);
        error->setStyleSheet(QStringLiteral("color: orange;"));
        itemLayout->addWidget(error);
        // The button does not keep its action alive: a click after the action has gone finds
        // nothing to lock and does nothing.
        const std::weak_ptr<Break::Action> weak = action;
        connect(button, &QPushButton::clicked, this, [this, weak] {
            if (const auto a = weak.lock()) session_->performManualAction(*a);
        });
        actionsLayout_->addWidget(item);
        actionIdentifiers_ << action->identifier();
    }
}

// Rebuilds the widgets only when the identifiers or their order differ; otherwise it updates them
// in place, so a button keeps the keyboard focus while times and states change.
void ControlPanelView::refreshActions() {
    const auto actions = session_->manualActions();
    QStringList ids;
    for (const auto& action : actions) ids << action->identifier();
    if (ids != actionIdentifiers_) rebuildActions();
    divider_->setVisible(!actions.empty());
    actionsArea_->setVisible(!actions.empty());
    for (int i = 0; i < actionsLayout_->count(); ++i) {
        QWidget* item = actionsLayout_->itemAt(i)->widget();
        auto* button = item->findChild<QPushButton*>();
        auto* error = item->findChild<QLabel*>();
        // The index holds because the layout has one item for each action, in the same order, once
        // the identifiers above agree.
        const auto& action = actions[static_cast<size_t>(i)];
        const QString& id = action->identifier();
        const bool running = session_->runningActions().count(id) > 0;
        const bool done = session_->completedActions().count(id) > 0;
        const auto failure = session_->actionErrors().find(id);
        const bool failed = failure != session_->actionErrors().end();
        QString mark, value;
        // For the mark and the spoken description, running comes before done and done before
        // failed. The error line depends on the failure alone, so an earlier error stays readable
        // under a running action for as long as the session keeps it.
        if (running) {
            mark = QStringLiteral("⏳ ");
            value = tr("Running");
        } else if (done) {
            mark = QStringLiteral("✔ ");
            value = tr("Ran this break");
        } else if (failed) {
            mark = QStringLiteral("⚠ ");
            value = tr("Failed");
        } else {
            value = tr("Not yet run");
        }
        button->setText(mark + action->buttonDisplayTitle());
        button->setAccessibleDescription(value);
        // Disabled while it runs, so a second click cannot start the same action twice, and once
        // the session is ending.
        button->setEnabled(!session_->isEnding() && !running);
        button->setToolTip(failed ? failure->second
                           : done ? tr("Action ran this break. Click to run again.")
                                  : tr("Run this action without ending the break."));
        error->setVisible(failed);
        error->setText(failed ? failure->second : QString());
    }
}

// The width left for the rows inside margin and padding: a panel of 400 leaves 360 less twice the
// margin. A given panel width wins over the view's own, and where nothing is left, as in a view
// not yet sized, the layout's open width stands in.
int ControlPanelView::contentWidth() const {
    const int available = (panelWidth_ > 0 ? panelWidth_ : width()) - 2 * (margin + 20);
    return available > 0 ? available : static_cast<int>(ActionButtonsLayout::openWidth);
}

// Runs last in a refresh, since it depends on the texts and the action widgets set before it. It
// reports the heights to the session first, then reads the actions' height back for the scroll
// area.
void ControlPanelView::measure() {
    // Measured at the panel's width, which no height changes: the session's heights settle here,
    // and every panel of the break measures the same.
    const int w = contentWidth();
    if (!actionIdentifiers_.isEmpty()) session_->updateManualActionsContentHeight(actionsLayout_->heightForWidth(w));
    if (session_->showsDeferCounters()) {
        const int oneLine = counters_->fontMetrics().height();
        // Only the height beyond one line is reported: with lines of 14 and a wrapped height of
        // 42, that is 28. A text that fits on one line gives 0, never less.
        session_->updateCountersOverflowHeight(std::max(0, counters_->heightForWidth(w) - oneLine));
    }
    // Up to the maximum the area is as tall as its buttons; beyond that it stays at the maximum
    // and scrolls.
    actionsArea_->setFixedHeight(static_cast<int>(std::min(session_->manualActionsContentHeight(), actionsMaximumHeight)));
}

void ControlPanelView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A view without a panel's width follows its own.
    if (!refreshing_ && panelWidth_ <= 0) {
        // measure() reports to the session, whose observers may call back into changed(); the flag
        // keeps that from starting a refresh in the middle of a resize.
        refreshing_ = true;
        measure();
        refreshing_ = false;
    }
}

// Gives the keyboard to the first usable break button, in the order build() made them, or to the
// view itself if there is none. The focus chain is a ring through the whole window, so the walk
// stops on coming back to this view and skips widgets outside it. Visibility is asked relative to
// the view, so this also works before the window is on screen.
void ControlPanelView::focusFirstButton() {
    // The focus shows from the start, as it does once Tab was pressed.
    window()->setAttribute(Qt::WA_KeyboardFocusChange);
    // In Tab's order.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        auto* button = qobject_cast<QAbstractButton*>(w);
        // A break button (start, stop preview, postpone, skip, end), never the message card's.
        if (button && isAncestorOf(button) && !card_->isAncestorOf(button) && button->isVisibleTo(this) &&
            button->isEnabled() && (button->focusPolicy() & Qt::TabFocus)) {
            button->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    }
    setFocus(Qt::ActiveWindowFocusReason);
}

void ControlPanelView::keyPressEvent(QKeyEvent* event) {
    // Return and Enter press the focused button, as Space does (buttons outside dialogs leave them).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // With no button focused, or a disabled one, the key goes on to the base class, so it is
        // not swallowed here.
        if (auto* button = qobject_cast<QAbstractButton*>(focusWidget()); button && button->isEnabled()) {
            button->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

bool ControlPanelView::eventFilter(QObject* watched, QEvent* event) {
    // The dismiss button shows only while the pointer is over the card.
    if (watched == card_ && (event->type() == QEvent::Enter || event->type() == QEvent::Leave))
        dismissButton_->setVisible(event->type() == QEvent::Enter);
    // The filter only watches: the base class returns false, so the card still gets its events.
    // Moving from the card onto one of its children sends the card no Leave, so the dismiss button
    // stays while the pointer reaches for it.
    return QWidget::eventFilter(watched, event);
}

// The one place that defines the card's outline, used by both paintEvent() and cardRegion(), so
// the painted shape and the region stay on the same rectangle. A width of 300 gives a card of 300
// less twice the margin.
QRectF ControlPanelView::cardRect(const QSize& size) {
    return QRectF(QPointF(0, 0), QSizeF(size)).adjusted(margin, margin, -margin, -margin);
}

QRegion ControlPanelView::cardRegion(const QSize& size) {
    // A bitmap without pixels cannot be painted on, so an empty size gives an empty region.
    if (size.isEmpty()) return {};
    // Drawn without antialiasing into a bitmap, so the region holds exactly the pixels the card
    // covers, its rounded corners included.
    QBitmap bitmap(size);
    // A new bitmap's contents are undefined; cleared first, only the pixels of the card end up set
    // and thus in the region.
    bitmap.fill(Qt::color0);
    QPainter painter(&bitmap);
    QPainterPath card;
    card.addRoundedRect(cardRect(size), cornerRadius, cornerRadius);
    painter.fillPath(card, Qt::color1);
    // Painting has to be finished before the bitmap is read for the region.
    painter.end();
    return QRegion(bitmap);
}

// Paints the card alone. The translucent background set in the constructor leaves the margin and
// the outside of the rounded corners see-through.
void ControlPanelView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(cardRect(size()), cornerRadius, cornerRadius);
    painter.fillPath(card, cardColour());
}

// Starts a possible drag and clears what an earlier one left, which matters if its release never
// arrived here. Other buttons go to the base class.
void ControlPanelView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Nothing moves yet: a window manager asked to move the panel now would take a release that
    // came with the press (a fast click) for none, and carry the panel along with the pointer.
    pressed_ = true;
    dragging_ = false;
    manualDrag_ = false;
    pressedAt_ = event->globalPosition().toPoint();
    // Where the pointer holds the window, counted from its frame as move() does. Pressed at (500,
    // 300) with the frame at (420, 260), the offset is (80, 40); a pointer at (530, 310) then puts
    // the window at (450, 270), without a jump.
    dragOffset_ = pressedAt_ - window()->frameGeometry().topLeft();
    event->accept();
}

void ControlPanelView::mouseMoveEvent(QMouseEvent* event) {
    // The button is checked as well as the flag, so a move after a release that went elsewhere
    // does not drag the panel.
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint at = event->globalPosition().toPoint();
    if (!dragging_) {
        // A small slip during a click is no drag. With a start distance of 10, a move by (6, 3)
        // adds up to 9 and is ignored, while (6, 4) reaches 10 and starts it.
        if ((at - pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
        dragging_ = true;
        // Called once for each drag, before the window first moves; it may be left unset.
        if (dragStarted) dragStarted();
        // The window manager moves the panel where it can; otherwise the panel follows the drag itself.
        QWindow* handle = window()->windowHandle();
        // Falls back to moving by hand when there is no native window or the platform refuses.
        // Where the system move was accepted, the view must not call move() too, or both would
        // place the window.
        manualDrag_ = !(handle && handle->startSystemMove());
    }
    if (manualDrag_) window()->move(at - dragOffset_);
}

// Ends the press whether or not it became a drag; the window stays where it was last put.
void ControlPanelView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    dragging_ = false;
    manualDrag_ = false;
    event->accept();
}

}  // namespace lumivex
