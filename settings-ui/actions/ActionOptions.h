#pragma once

#include <QJsonObject>
#include <QWidget>

#include <memory>

namespace lumivex {

class ActionsPageModel;
class BreakAction;

// The options area of an action row, one view per kind; each reads its action again in apply()
// and writes through the page model, clamping where the kind asks for it.
class ActionOptions : public QWidget {
    Q_OBJECT
public:
    // The view for the action's kind (an empty one of no height for a kind without options).
    static ActionOptions* make(ActionsPageModel* model, std::shared_ptr<BreakAction> action, QWidget* parent);

    virtual void apply() {}
    virtual bool isEmpty() const { return false; }

protected:
    ActionOptions(ActionsPageModel* model, std::shared_ptr<BreakAction> action, QWidget* parent);

    ActionsPageModel* model_;
    std::shared_ptr<BreakAction> action_;
    bool applying_ = false;

private:
    // Tells the break that its action changed when the action's encoding differs from the last seen.
    void noteChanges();
    QJsonObject seen_;
};

}  // namespace lumivex
