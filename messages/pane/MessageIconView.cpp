/*
 * Draws a message's icon from its cached picture file, or from a tinted symbol when there is none.
 * setMessage only records the message and asks for a repaint; paintEvent then calls load, which
 * keeps its result in loaded_ and picture_ for later paints.
 */
#include "messages/pane/MessageIconView.h"

#include "core/widgets/SymbolIcons.h"
#include "messages/MessageIconColor.h"
#include "messages/MessagesManager.h"

#include <QImageReader>
#include <QPainter>

namespace lumivex {

MessageIconView::MessageIconView(std::shared_ptr<MessagesManager> manager, int size, QWidget* parent)
    : QWidget(parent), manager_(std::move(manager)), size_(size) {
    setFixedSize(size, size);
    // Decoration only: the title beside it says what the message is.
    setAccessibleName(QString());
}

void MessageIconView::setMessage(const DeliveredMessage& message) {
    // Only the publication counts: a delivery that differs elsewhere keeps the picture already
    // read.
    if (message_ && message_->publication == message.publication) return;
    message_ = message;
    loaded_ = false;
    picture_ = QImage();
    update();
}

QColor MessageIconView::symbolColor() const {
    const auto& icon = message_ ? message_->publication.icon : std::nullopt;
    return messageIconColor(icon ? icon->color : std::nullopt).value_or(palette().color(QPalette::WindowText));
}

void MessageIconView::load() {
    // Set before the early return, so hasLoaded() is true even when no picture was found.
    loaded_ = true;
    picture_ = QImage();
    if (!message_ || !manager_) return;
    if (const auto file = manager_->cachedIconFileURL(message_->publication)) {
        QImageReader reader(file->toLocalFile());
        // Applies the orientation stored in the file, so photos are drawn upright.
        reader.setAutoTransform(true);
        picture_ = reader.read();
    }
}

void MessageIconView::paintEvent(QPaintEvent*) {
    // Until a picture is had, each drawing looks again: it may have been downloaded meanwhile.
    if (!loaded_ || picture_.isNull()) load();
    if (!message_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!picture_.isNull()) {
        // Fits the picture and centres it: 200 by 100 in a 50 square becomes 50 by 25, drawn 12
        // from the top.
        const QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        painter.drawImage(target, picture_);
        return;
    }
    // In whole pixels, size 50 gives a symbol of 37 with a margin of 6.
    const int side = size_ * 3 / 4;
    const QPixmap symbol = tintedSymbolPixmap(zarvo_symbolImage(message_->publication.symbolName()), symbolColor(), side,
                                              devicePixelRatioF());
    painter.drawPixmap((width() - side) / 2, (height() - side) / 2, symbol);
}

}  // namespace lumivex
