/*
 * Builds headings and panes for the sidebar, with the fields that tell the two kinds apart.
 */
#include "settings-ui/sidebar/SidebarItem.h"

namespace lumivex {

std::shared_ptr<SidebarItem> SidebarItem::makeHeading(const QString& identifier, const QString& displayName,
                                                      std::vector<std::shared_ptr<SidebarItem>> contents) {
    std::shared_ptr<SidebarItem> item(new SidebarItem);
    item->identifier = identifier;
    item->displayName = displayName;
    // Even an empty list sets the optional, so a heading without children still answers isHeading.
    item->contents = std::move(contents);
    return item;
}

std::shared_ptr<SidebarItem> SidebarItem::makeDetail(const DetailIdentity& identity) {
    // An item cannot exist without an identifier.
    if (identity.identifier.isEmpty()) qFatal("A sidebar pane must answer an identifier");
    std::shared_ptr<SidebarItem> item(new SidebarItem);
    item->identifier = identity.identifier;
    item->controllerIdentifier = identity.identifier;
    // Empty texts leave the field unset, and readers then choose their own fallback.
    if (!identity.iconName.isEmpty()) item->iconName = identity.iconName;
    if (!identity.displayName.isEmpty()) item->displayName = identity.displayName;
    return item;
}

}  // namespace lumivex
