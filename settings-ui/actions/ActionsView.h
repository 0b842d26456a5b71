#pragma once

#include "settings-ui/actions/ActionDragGeometry.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>

#include <optional>

class QVBoxLayout;

namespace lumivex {

class ActionRow;
class ActionsPageModel;

// The Actions page: "No Actions" when the break has none, else one row per action in a scroll
// area. Rows are kept by action identifier, made or dropped only when the list changes, and read
// their action again at every revision. The scroll area is where a dragged row header is dropped.
class ActionsView final : public QStackedWidget {
    Q_OBJECT
public:
    static inline const QString dragFormat = QStringLiteral("com.zarvo.lumivex.break-action");

    explicit ActionsView(ActionsPageModel* model, QWidget* parent = nullptr);

    ActionsPageModel* model() const { return model_; }
    QScrollArea* scrollArea() const { return scrollArea_; }
    ActionRow* row(const QString& identifier) const { return rows_.value(identifier); }
    QList<ActionRow*> rows() const;

    // Runs a header drag of the action from the press (in viewport coordinates): the page's list
    // reorders as the pointer moves; a drop on the list writes the order to the break once,
    // anything else puts the list back. Returns when the drag is over.
    void dragHeader(const QString& identifier, const QPointF& pressInViewport, const QRect& headerInViewport);
    // The geometry of a drag that begins now (slots from the headers on screen).
    ActionDragGeometry makeGeometry(const QString& identifier, const QPointF& pressInViewport,
                                    const QRect& headerInViewport) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncRows();
    void applyRows();
    void scrollToRow(const QString& identifier);
    // Rows that moved since `before` (their places by action) slide back there with a spring.
    void springBack(const QHash<QString, QPoint>& before);

    ActionsPageModel* model_;
    QWidget* emptyState_ = nullptr;
    QScrollArea* scrollArea_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    QHash<QString, ActionRow*> rows_;
    std::optional<ActionDragGeometry> geometry_;
    bool dropped_ = false;
};

}  // namespace lumivex
