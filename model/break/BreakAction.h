#pragma once

#include "core/Interval.h"
#include "model/break/Action.h"
#include "model/break/ActionIcon.h"
#include "model/break/BreakPartBridge.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>

namespace lumivex {

// The selector-based layer's face of one action of a break. It holds no data of its own: every
// property reads or writes the wrapped action. Stages cross as their codes (0, 1, 2, 10, ... 40;
// an unknown code becomes beforeDue). One subclass per kind adds the kind's properties; the bridge
// for an action is chosen by class name from the action's kind (makeBridge).
class BreakAction : public BreakPartBridge {
public:
    struct OperatingSystemVersion {
        qint64 majorVersion = 0;
        qint64 minorVersion = 0;
        qint64 patchVersion = 0;
    };
    using Factory =
        std::function<std::shared_ptr<BreakAction>(std::shared_ptr<Break>, const std::shared_ptr<Break::Action>&)>;

    // Wraps an existing action of a break.
    BreakAction(std::shared_ptr<Break> breakModel, std::shared_ptr<Break::Action> action);

    // ---- Class-level members; each kind's bridge answers its own ----
    static QString bridgeClassName() { return QStringLiteral("BreakAction"); }
    [[noreturn]] static QString classIconName();
    [[noreturn]] static QString classDisplayName();
    [[noreturn]] static Break::Action::Kind modelActionType();
    static OperatingSystemVersion minimumOSVersion() { return {15, 0, 0}; }
    static bool canPerform() { return Break::Action::systemAllowsTrying(); }

    // The class name of the bridge for a kind ("BreakFadeAction", ...).
    static QString bridgeClassName(Break::Action::Kind kind);
    // The bridge classes by name.
    static const std::map<QString, Factory>& bridgeClasses();
    // A new bridge for an action of the break: of the class its kind names, or a plain BreakAction
    // when there is no such class for it (the break helper's plain actions).
    static std::shared_ptr<BreakAction> makeBridge(std::shared_ptr<Break> breakModel,
                                                   std::shared_ptr<Break::Action> action);

    // A new action of the bridge's kind with the string form of a new UUID, an offset of 0 seconds
    // and stage afterStart, wrapped with the break. The caller adds it to the break.
    template <class Bridge>
    static std::shared_ptr<Bridge> initWithBreak(std::shared_ptr<Break> breakModel) {
        return make<Bridge>(std::move(breakModel), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                            std::make_shared<Interval>(0, Interval::Units::second), 1);
    }
    // A new action of the bridge's kind at the stage with that code.
    template <class Bridge>
    static std::shared_ptr<Bridge> make(std::shared_ptr<Break> breakModel, QString identifier,
                                        std::shared_ptr<Interval> offsetInterval, qint64 stageCode) {
        auto action = std::static_pointer_cast<typename Bridge::ModelAction>(Break::Action::make(
            Bridge::modelActionType(), std::move(identifier), std::move(offsetInterval), stageFromCode(stageCode)));
        return std::make_shared<Bridge>(std::move(breakModel), std::move(action));
    }

    // An unknown code gives beforeDue.
    static Break::Action::Stage stageFromCode(qint64 code);

    // ---- Instance members ----
    const std::shared_ptr<Break::Action>& action() const { return action_; }
    qint64 version() const { return action_->version(); }
    QString identifier() const { return action_->identifier(); }
    // A new bridge around the action's own offset object on every call.
    std::shared_ptr<IntervalBridge> offsetInterval() const;
    // Makes the action use the bridge's interval object itself.
    void setOffsetInterval(const IntervalBridge& interval);
    qint64 stage() const;
    void setStage(qint64 code);
    QString stageDescription() const;
    ActionIcon icon() const { return action_->icon(); }
    QString iconName() const { return action_->iconName(); }
    QString displayName() const { return action_->displayName(); }
    bool canTry() const { return action_->canTry(); }
    QString description() const { return action_->description(); }

private:
    std::shared_ptr<Break::Action> action_;
};

// The common part of the kinds' bridges: the model class, its class-level names and typed access.
template <class Model>
class BreakKindAction : public BreakAction {
public:
    using ModelAction = Model;

    BreakKindAction(std::shared_ptr<Break> breakModel, std::shared_ptr<Model> action)
        : BreakAction(std::move(breakModel), std::move(action)) {}

    static Break::Action::Kind modelActionType() { return Model::classKind; }
    static QString classIconName() { return Model::classIconName(); }
    static QString classDisplayName() { return Model::classDisplayName(); }

protected:
    // The factory and initWithBreak make the bridge from the action's own kind, so this always holds.
    Model& model() const { return static_cast<Model&>(*action()); }
};

}  // namespace lumivex
