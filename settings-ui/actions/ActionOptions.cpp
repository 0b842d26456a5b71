#include "settings-ui/actions/ActionOptions.h"

#include "actions/ActionsManager.h"
#include "actions/ScriptsManager.h"
#include "model/break/Action.h"
#include "model/break/BreakAction.h"
#include "model/break/BreakScriptAction.h"
#include "model/break/BreakSpeechAction.h"
#include "model/break/FadeAction.h"
#include "model/break/FlashScreenAction.h"
#include "model/break/NotificationAction.h"
#include "model/break/ShortcutAction.h"
#include "model/break/SoundAction.h"
#include "model/break/SoundVolumeAction.h"
#include "settings-ui/actions/ActionOptionViews.h"
#include "settings-ui/actions/ActionsPageModel.h"

namespace lumivex {

namespace {

class EmptyOptions final : public ActionOptions {
public:
    EmptyOptions(ActionsPageModel* model, std::shared_ptr<BreakAction> action, QWidget* parent)
        : ActionOptions(model, std::move(action), parent) {
        setFixedHeight(0);
    }
    bool isEmpty() const override { return true; }
};

}  // namespace

ActionOptions::ActionOptions(ActionsPageModel* model, std::shared_ptr<BreakAction> action, QWidget* parent)
    : QWidget(parent), model_(model), action_(std::move(action)) {
    setObjectName(QStringLiteral("actionOptions"));
    action_->action()->encode(seen_);
    // Every edit of an action ends in the page model's upkeep, which bumps the revision before the
    // pane asks the break whether it changed. The kinds' own fields notify nobody, so the break's
    // change check would find nothing new: it learns of the edit here, just in time for that save.
    if (model_) connect(model_, &ActionsPageModel::revisionChanged, this, &ActionOptions::noteChanges);
}

void ActionOptions::noteChanges() {
    QJsonObject now;
    action_->action()->encode(now);
    if (now == seen_) return;
    seen_ = now;
    if (const auto& document = action_->breakModel()) document->setHaveSeenChanges(true);
}

ActionOptions* ActionOptions::make(ActionsPageModel* model, std::shared_ptr<BreakAction> action, QWidget* parent) {
    const auto& a = action->action();
    // The model object decides for most kinds, the bridge for speech and scripts.
    if (std::dynamic_pointer_cast<Break::SoundAction>(a)) return new SoundOptions(model, action, parent);
    if (std::dynamic_pointer_cast<Break::SoundVolumeAction>(a)) return new SoundVolumeOptions(model, action, parent);
    if (std::dynamic_pointer_cast<Break::FadeAction>(a)) return new FadeOptions(model, action, parent);
    if (std::dynamic_pointer_cast<Break::ShortcutAction>(a)) return new ShortcutOptions(model, action, parent);
    if (std::dynamic_pointer_cast<Break::FlashScreenAction>(a)) return new FlashScreenOptions(model, action, parent);
    if (std::dynamic_pointer_cast<Break::NotificationAction>(a)) return new NotificationOptions(model, action, parent);
    if (std::dynamic_pointer_cast<BreakSpeechAction>(action)) return new SpeechOptions(model, action, parent);
    if (std::dynamic_pointer_cast<BreakScriptAction>(action)) return new ScriptOptions(model, action, parent);
    return new EmptyOptions(model, std::move(action), parent);
}

}  // namespace lumivex
