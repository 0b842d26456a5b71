/*
 * Shows the delivered messages as a scrolling column of cards, or a centred notice when there is
 * nothing to list. A card is built once from a message and does not follow later changes; reload
 * throws the whole column away and builds a new one from the manager. A click travels from the
 * card's clicked signal to cardClicked with the message's identifier, so receivers need no pointer
 * to a card that may soon be replaced. The scroll area and the notice share one layout, and reload
 * shows one and hides the other.
 */
#include "messages/pane/MessagesIndexView.h"

#include "core/widgets/SymbolIcons.h"
#include "messages/MessageIconColor.h"
#include "messages/MessagesManager.h"
#include "messages/pane/MessageIconView.h"
#include "messages/pane/MessagesPageRules.h"
#include "messages/pane/PaneLabels.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace lumivex {

namespace {

QLabel* plainLabel(const QString& text, QWidget* parent) { return messagePlainLabel(text, parent, false); }
void makeSecondary(QLabel* label) { makeMessageSecondary(label); }

}  // namespace

MessageCard::MessageCard(std::shared_ptr<MessagesManager> manager, const DeliveredMessage& message, QWidget* parent)
    : QWidget(parent), identifier_(message.publication.id) {
    const MessagePublication& publication = message.publication;
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(4);
    row->addLayout(grid, 1);

    // The constructor's last use of the manager, so the pointer is moved on to the icon.
    icon_ = new MessageIconView(std::move(manager), 38, this);
    icon_->setMessage(message);
    grid->addWidget(icon_, 0, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = plainLabel(publication.title.value_or(QStringLiteral("Message")), this);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    title_->setWordWrap(true);
    subtitle_ = plainLabel(publication.cardSubtitle(), this);
    subtitle_->setWordWrap(true);
    makeSecondary(subtitle_);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    grid->addLayout(texts, 0, 1);
    // A missing and an empty preview are treated alike: no label is made and preview_ stays null,
    // so code that uses previewLabel has to check it.
    if (publication.preview && !publication.preview->isEmpty()) {
        preview_ = plainLabel(*publication.preview, this);
        preview_->setWordWrap(true);
        // Longer text is cut off by height: with a line spacing of 16 the label may grow to 48.
        // Top alignment keeps the first lines in view.
        makeSecondary(preview_);
        // Three lines at most.
        preview_->setMaximumHeight(preview_->fontMetrics().lineSpacing() * 3);
        preview_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(preview_, 1, 1);
    }
    grid->setColumnStretch(1, 1);

    if (message.isUnread()) {
        auto* dot = new QLabel(this);
        dot->setPixmap(tintedSymbolPixmap(zarvo_symbolImage(QStringLiteral("circle.fill")), Qt::red, 10, devicePixelRatioF()));
        dot->setFixedSize(10, 10);
        dot->setToolTip(tr("Unread"));
        dot->setAccessibleName(tr("Unread"));
        unread_ = dot;
        // The dot goes into the outer row and not the grid, so it is centred against the whole
        // card, preview included.
        row->addWidget(dot, 0, Qt::AlignVCenter);
    }
}

bool MessageCard::showsUnreadMark() const { return unread_ != nullptr; }

void MessageCard::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the card that was pressed even when the pointer has left it, so the
    // position is tested: dragging off the card before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // The receiver may rebuild the list, which puts this card up for deletion, so nothing of
        // the card is touched after the signal.
        emit clicked(identifier_);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

MessagesIndexView::MessagesIndexView(std::shared_ptr<MessagesManager> manager, QWidget* parent)
    : QWidget(parent), manager_(std::move(manager)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scroll_);

    empty_ = new QWidget(this);
    auto* emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->addStretch();
    emptyIcon_ = new QLabel(empty_);
    emptyIcon_->setAlignment(Qt::AlignCenter);
    emptyTitle_ = plainLabel(QString(), empty_);
    emptyTitle_->setAlignment(Qt::AlignCenter);
    QFont big = emptyTitle_->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.4);
    emptyTitle_->setFont(big);
    emptyDescription_ = plainLabel(QString(), empty_);
    emptyDescription_->setAlignment(Qt::AlignCenter);
    emptyDescription_->setWordWrap(true);
    makeSecondary(emptyDescription_);
    emptyLayout->addWidget(emptyIcon_);
    emptyLayout->addWidget(emptyTitle_);
    emptyLayout->addWidget(emptyDescription_);
    emptyLayout->addStretch();
    layout->addWidget(empty_);
    // Comes last because reload uses the scroll area and the notice's labels created above.
    reload();
}

// Without a manager the list counts as empty and the notice is shown. Pointers from an earlier
// cards() call must not be kept across this, since every card is replaced.
void MessagesIndexView::reload() {
    const QList<DeliveredMessage> listed = manager_ ? filteredMessages(*manager_) : QList<DeliveredMessage>();
    // Read before the rows are swapped and put back afterwards, so a refresh does not throw the
    // reader to the top. The scroll bar limits the value to its range when the new list is
    // shorter.
    const int position = scroll_->verticalScrollBar()->value();
    rows_ = new QWidget;
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    for (const DeliveredMessage& message : listed) {
        auto* card = new MessageCard(manager_, message, rows_);
        connect(card, &MessageCard::clicked, this, &MessagesIndexView::cardClicked);
        rowsLayout_->addWidget(card);
        auto* divider = new QFrame(rows_);
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Sunken);
        rowsLayout_->addWidget(divider);
    }
    rowsLayout_->addStretch();
    // The old rows go later: a click on one of them may be what got us here.
    if (QWidget* old = scroll_->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    scroll_->setWidget(rows_);
    scroll_->verticalScrollBar()->setValue(position);

    // Tells the two kinds of empty list apart: a query without a match suggests another search,
    // while an empty query means that nothing has been delivered.
    const bool searching = manager_ && !manager_->searchQuery().isEmpty();
    emptySymbol_ = searching ? QStringLiteral("magnifyingglass") : QStringLiteral("message");
    emptyTitle_->setText(searching ? tr("No Messages Found") : tr("No Messages Yet"));
    emptyDescription_->setText(searching ? tr("Try a different title, subtitle, or preview.")
                                         : tr("Helpful tips and announcements will appear here after they are delivered."));
    emptyIcon_->setPixmap(tintedSymbolPixmap(zarvo_symbolImage(emptySymbol_), palette().color(QPalette::PlaceholderText),
                                             48, devicePixelRatioF()));
    scroll_->setVisible(!listed.isEmpty());
    empty_->setVisible(listed.isEmpty());
}

// Finds the cards among the direct children of the current rows, in the order reload added them;
// the dividers are skipped by their type.
QList<MessageCard*> MessagesIndexView::cards() const {
    return rows_ ? rows_->findChildren<MessageCard*>(Qt::FindDirectChildrenOnly) : QList<MessageCard*>();
}

// Asks whether the notice was hidden explicitly. isVisible would also be false while the window
// itself is not on screen yet.
bool MessagesIndexView::showsEmptyState() const { return !empty_->isHidden(); }

void MessagesIndexView::centerOn(const QString& identifier) {
    for (MessageCard* card : cards()) {
        if (card->identifier() != identifier) continue;
        // Lays the rows out now; right after a reload the cards' positions may not have been
        // computed yet.
        rows_->adjustSize();
        const int middle = card->geometry().center().y();
        // A card centred at 500 in a viewport 300 high gives 350. One centred at 100 gives -50,
        // which the scroll bar raises to 0, so cards near either end stay off centre.
        scroll_->verticalScrollBar()->setValue(middle - scroll_->viewport()->height() / 2);
        return;
    }
}

}  // namespace lumivex
