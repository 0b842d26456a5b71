#pragma once

#include "rules/widgets/RulesModel.h"

#include <QPointer>
#include <QScrollArea>

class QVBoxLayout;

namespace lumivex {

// What a calendar menu's own items (adding calendar files, taking one away) ask of the pane that
// made the list, by the item's title.
class RulesCalendarFilesHandling {
public:
    virtual ~RulesCalendarFilesHandling() = default;
    virtual void chooseCalendarFilesItem(const QString& title) = 0;
};

// The rules list: one line per rule reading like a sentence (checkbox, "If", the rule's condition
// controls, the action, a remove button), wrapping onto a further line where the width runs out.
// Every control writes through the model; the list is rebuilt from the model's rows when they
// change.
class RulesView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int minimumListHeight = 125;
    // What a calendar rule's menu says when it cannot name the rule's calendar.
    static inline const QString noCalendarsTitle = QStringLiteral("No Calendars");
    static inline const QString chooseCalendarTitle = QStringLiteral("Choose a Calendar");

    explicit RulesView(RulesModel* model, QWidget* parent = nullptr);

    RulesModel* model() const { return model_; }
    // The widget of a rule's line, by its identifier.
    QWidget* rowWidget(const QString& identifier) const;

private:
    void refresh();
    void rebuild();
    QWidget* makeRow(const RulesRow& row);

    QPointer<RulesModel> model_;
    QWidget* list_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
};

// Makes the list's widget over a new model of the rows and calendar entries.
namespace RulesListBridge {
QWidget* makeHostingView(const QList<QVariantMap>& rows, const QList<QVariantMap>& calendarItems,
                         RulesListActionHandling* handler, QObject* handlerOwner);
}

}  // namespace lumivex
