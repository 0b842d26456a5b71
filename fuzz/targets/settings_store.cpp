// The settings file read at launch; the store renames what it cannot use and writes the rest.
#include "fuzz/FuzzTarget.h"
#include "model/settings/SettingsManager.h"

LUMIVEX_FUZZ_TARGET(settings_store) {
    using namespace lumivex;
    fuzz::writeFile(fuzz::emptyGroupFolder() + QStringLiteral("/Library/Settings.lumivexsettings"), input);
    SettingsManager manager(BundleInfo(QJsonObject{{QStringLiteral("ZarvoProductGroupIdentifier"), fuzz::groupIdentifier}}));
    manager.load();
    manager.save();
}
