// The previous version's preferences file, imported when there is no settings file yet.
#include "fuzz/FuzzTarget.h"
#include "model/settings/SettingsManager.h"

LUMIVEX_FUZZ_TARGET(settings_version2) {
    using namespace lumivex;
    fuzz::writeFile(fuzz::emptyGroupFolder() + QStringLiteral("/Library/Preferences.lvprefs"), input);
    SettingsManager manager(BundleInfo(QJsonObject{{QStringLiteral("ZarvoProductGroupIdentifier"), fuzz::groupIdentifier}}));
    manager.load();
}
