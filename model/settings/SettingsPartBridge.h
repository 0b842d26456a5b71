#pragma once

#include "model/settings/Settings.h"

#include <memory>

namespace lumivex {

// Base of the group bridges of the older layer. It holds the owning document, never the group,
// and every call reaches the group anew, so a group replaced in the document is followed at once.
class SettingsPartBridge {
public:
    explicit SettingsPartBridge(std::shared_ptr<Settings> document);
    virtual ~SettingsPartBridge() = default;
    // Only ever made around a document.
    SettingsPartBridge() = delete;

    const std::shared_ptr<Settings>& document() const { return document_; }

    // Answer for the whole document.
    bool haveSeenChanges() const { return document_->haveSeenChanges(); }
    bool hasChanges() const { return document_->hasChanges(); }

private:
    std::shared_ptr<Settings> document_;
};

}  // namespace lumivex
