/*
 * Turns the actions of a break into bridge objects and passes stage and offset values between
 * those bridges and the wrapped actions. An action's kind gives a class name, the name finds a
 * factory in a map built once, and the factory makes the bridge for that class. If no factory is
 * found, or the factory turns the action down, a plain BreakAction wraps it instead.
 */
#include "model/break/BreakAction.h"

#include "model/break/BreakFadeAction.h"
#include "model/break/BreakFlashScreenAction.h"
#include "model/break/BreakNotificationAction.h"
#include "model/break/BreakScriptAction.h"
#include "model/break/BreakShortcutAction.h"
#include "model/break/BreakSoundAction.h"
#include "model/break/BreakSoundVolumeAction.h"
#include "model/break/BreakSpeechAction.h"

namespace lumivex {
namespace {

// Pairs a bridge's class name with a factory for the map. The name must match the text that
// bridgeClassName(kind) returns, because makeBridge joins the two by string alone.
template <class Bridge>
std::pair<QString, BreakAction::Factory> entry() {
    return {Bridge::bridgeClassName(),
            [](std::shared_ptr<Break> breakModel, const std::shared_ptr<Break::Action>& action)
                -> std::shared_ptr<BreakAction> {
                // The cast is checked at run time, so an action whose kind names this bridge but
                // whose object is of another class gives null here, and makeBridge goes on to its
                // fallback.
                auto model = std::dynamic_pointer_cast<typename Bridge::ModelAction>(action);
                if (!model) return nullptr;
                return std::make_shared<Bridge>(std::move(breakModel), std::move(model));
            }};
}

}  // namespace

BreakAction::BreakAction(std::shared_ptr<Break> breakModel, std::shared_ptr<Break::Action> action)
    : BreakPartBridge(std::move(breakModel)), action_(std::move(action)) {}

// These three are static, so a call is bound by the class named in it: BreakKindAction hides them
// with answers from its model, while a call on BreakAction itself ends the program.
QString BreakAction::classIconName() { qFatal("Forgot to override iconName!"); }
QString BreakAction::classDisplayName() { qFatal("Forgot to override displayName!"); }
Break::Action::Kind BreakAction::modelActionType() { qFatal("Forgot to override modelActionType!"); }

QString BreakAction::bridgeClassName(Break::Action::Kind kind) {
    using K = Break::Action::Kind;
    switch (kind) {
    case K::fade: return QStringLiteral("BreakFadeAction");
    case K::flashScreen: return QStringLiteral("BreakFlashScreenAction");
    case K::notification: return QStringLiteral("BreakNotificationAction");
    case K::script: return QStringLiteral("BreakScriptAction");
    case K::shortcut: return QStringLiteral("BreakShortcutAction");
    case K::sound: return QStringLiteral("BreakSoundAction");
    case K::soundVolume: return QStringLiteral("BreakSoundVolumeAction");
    case K::speech: return QStringLiteral("BreakSpeechAction");
    }
    return bridgeClassName();
}

const std::map<QString, BreakAction::Factory>& BreakAction::bridgeClasses() {
    static const std::map<QString, Factory> classes{
        entry<BreakFadeAction>(),         entry<BreakFlashScreenAction>(), entry<BreakNotificationAction>(),
        entry<BreakScriptAction>(),       entry<BreakShortcutAction>(),    entry<BreakSoundAction>(),
        entry<BreakSoundVolumeAction>(),  entry<BreakSpeechAction>(),
    };
    return classes;
}

std::shared_ptr<BreakAction> BreakAction::makeBridge(std::shared_ptr<Break> breakModel,
                                                     std::shared_ptr<Break::Action> action) {
    const auto& classes = bridgeClasses();
    // The action must not be null, as its kind is read before anything else.
    const auto it = classes.find(bridgeClassName(action->kind()));
    if (it != classes.end())
        if (auto bridge = it->second(breakModel, action)) return bridge;
    // The factory call above gets copies, since both pointers are still needed here when it
    // returns null; only this last use may move them.
    return std::make_shared<BreakAction>(std::move(breakModel), std::move(action));
}

Break::Action::Stage BreakAction::stageFromCode(qint64 code) {
    return Break::Action::stageFromCode(code).value_or(Break::Action::Stage::beforeDue);
}

std::shared_ptr<IntervalBridge> BreakAction::offsetInterval() const {
    return std::make_shared<IntervalBridge>(action_->offsetInterval());
}

void BreakAction::setOffsetInterval(const IntervalBridge& interval) { action_->setOffsetInterval(interval.interval()); }

qint64 BreakAction::stage() const { return Break::Action::stageCode(action_->stage()); }

void BreakAction::setStage(qint64 code) { action_->setStage(stageFromCode(code)); }

QString BreakAction::stageDescription() const { return Break::Action::stageDescription(action_->stage()); }

}  // namespace lumivex
