#pragma once

#include "actions/ActionPerformer.h"
#include "actions/ShortcutsService.h"

#include <memory>

namespace lumivex {

// Runs the user command of a "Run Shortcut" action through the shortcuts service. A running
// command cannot be stopped from here.
class ShortcutActionPerformer final : public CompletionActionPerformer {
public:
    explicit ShortcutActionPerformer(std::shared_ptr<ShortcutsService> service) : service_(std::move(service)) {}

    void performAction(const std::shared_ptr<BreakAction>& action) override;
    void performAction(const std::shared_ptr<BreakAction>& action, ActionCompletion completion) override;

    static ActionError invalidAction() { return ActionError::shortcut(2, QStringLiteral("Invalid shortcut action.")); }

private:
    std::shared_ptr<ShortcutsService> service_;
};

}  // namespace lumivex
