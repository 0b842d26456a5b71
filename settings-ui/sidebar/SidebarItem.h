#pragma once

#include "settings-ui/base/AbstractDetailController.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace lumivex {

class BreakBridge;

// One entry of the settings sidebar: a heading (it has contents, empty or not), a break (it has a
// break), or a pane. The pane is named by its storyboard identifier.
struct SidebarItem {
    QString identifier;
    std::optional<QString> controllerIdentifier;
    std::optional<QString> iconName;
    std::optional<QString> displayName;
    std::shared_ptr<BreakBridge> breakItem;
    std::optional<std::vector<std::shared_ptr<SidebarItem>>> contents;

    bool isHeading() const { return contents.has_value(); }
    bool isBreak() const { return breakItem != nullptr; }

    static std::shared_ptr<SidebarItem> makeHeading(const QString& identifier, const QString& displayName,
                                                    std::vector<std::shared_ptr<SidebarItem>> contents = {});
    static std::shared_ptr<SidebarItem> makeDetail(const DetailIdentity& identity);
    template <typename Pane>
    static std::shared_ptr<SidebarItem> makeDetail() {
        return makeDetail(detailIdentity<Pane>());
    }

private:
    SidebarItem() = default;
};

}  // namespace lumivex
