#pragma once

#include "messages/DeliveredMessageStore.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace lumivex {

class MessageIconView;
class MessagesManager;

// One row of the index: icon, title, list subtitle, up to three lines of preview and a red dot
// while unread. Catalog texts are shown as plain text, never as mark-up. A click anywhere opens it.
class MessageCard : public QWidget {
    Q_OBJECT
public:
    MessageCard(std::shared_ptr<MessagesManager> manager, const DeliveredMessage& message, QWidget* parent = nullptr);

    const QString& identifier() const { return identifier_; }
    MessageIconView* icon() const { return icon_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    // None without a preview.
    QLabel* previewLabel() const { return preview_; }
    bool showsUnreadMark() const;

signals:
    void clicked(const QString& identifier);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString identifier_;
    MessageIconView* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* preview_ = nullptr;
    QWidget* unread_ = nullptr;
};

// The index of delivered messages filtered by the search, or its empty state.
class MessagesIndexView : public QWidget {
    Q_OBJECT
public:
    explicit MessagesIndexView(std::shared_ptr<MessagesManager> manager, QWidget* parent = nullptr);

    // Rebuilds the rows from the engine.
    void reload();
    QList<MessageCard*> cards() const;
    bool showsEmptyState() const;
    QLabel* emptyTitle() const { return emptyTitle_; }
    QLabel* emptyDescription() const { return emptyDescription_; }
    // The symbol the empty state shows.
    const QString& emptySymbol() const { return emptySymbol_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // Scrolls so that the row of the message sits in the middle, when it is listed.
    void centerOn(const QString& identifier);

signals:
    void cardClicked(const QString& identifier);

private:
    std::shared_ptr<MessagesManager> manager_;
    QScrollArea* scroll_ = nullptr;
    QWidget* rows_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* emptyIcon_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyDescription_ = nullptr;
    QString emptySymbol_;
};

}  // namespace lumivex
