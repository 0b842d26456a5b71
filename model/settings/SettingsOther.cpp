/*
 * Forwards the scripts folder, as bookmark bytes or as a URL, to the document's other group and
 * keeps no copy, so both forms come from that one group.
 */
#include "model/settings/SettingsOther.h"

#include "model/settings/Other.h"

namespace lumivex {

std::optional<QByteArray> SettingsOther::scriptsBookmark() const { return document()->other()->scriptsBookmark(); }
void SettingsOther::setScriptsBookmark(const std::optional<QByteArray>& bookmark) {
    document()->other()->setScriptsBookmark(bookmark);
}
std::optional<QUrl> SettingsOther::scriptsURL() const { return document()->other()->scriptsURL(); }
void SettingsOther::setScriptsURL(const std::optional<QUrl>& url) { document()->other()->setScriptsURL(url); }

}  // namespace lumivex
