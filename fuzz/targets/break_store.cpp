// A break package read at launch. The input is "Config.json", a NUL byte, then "State.json".
#include "fuzz/FuzzTarget.h"
#include "model/break/BreakManager.h"

LUMIVEX_FUZZ_TARGET(break_store) {
    using namespace lumivex;
    const QString group = fuzz::emptyGroupFolder();
    const qsizetype split = input.indexOf('\0');
    const QString package = group + QStringLiteral("/Items/Walk.lumivexbreak/");
    fuzz::writeFile(package + QStringLiteral("Config.json"), split < 0 ? input : input.left(split));
    if (split >= 0) fuzz::writeFile(package + QStringLiteral("State.json"), input.mid(split + 1));
    BreakManager manager(QUrl::fromLocalFile(group), [] { return QStringList(); }, std::make_shared<FileMenuHook>());
    manager.load();
    for (const auto& breakModel : manager.breaks()) manager.save(breakModel);
}
