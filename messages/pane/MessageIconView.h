#pragma once

#include "messages/DeliveredMessageStore.h"

#include <QImage>
#include <QWidget>

#include <memory>

namespace lumivex {

class MessagesManager;

// The square icon of a message: its downloaded picture when the engine has it on disk, else its
// symbol in the icon's "#RRGGBB" colour (the palette's text colour without one). The picture is
// read when the icon is first drawn, so cards that never scroll into view read nothing.
class MessageIconView : public QWidget {
    Q_OBJECT
public:
    MessageIconView(std::shared_ptr<MessagesManager> manager, int size, QWidget* parent = nullptr);

    void setMessage(const DeliveredMessage& message);
    // Whether the icon has been drawn (and its file looked at) since the message was set.
    bool hasLoaded() const { return loaded_; }
    // What is drawn: the picture, or a null image for the symbol.
    const QImage& picture() const { return picture_; }
    // The colour a symbol is drawn in.
    QColor symbolColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void load();

    std::shared_ptr<MessagesManager> manager_;
    int size_;
    std::optional<DeliveredMessage> message_;
    bool loaded_ = false;
    QImage picture_;
};

}  // namespace lumivex
