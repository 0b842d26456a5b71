// A previous version's break file, imported when there are no break packages yet.
#include "fuzz/FuzzTarget.h"
#include "model/break/BreakManager.h"

LUMIVEX_FUZZ_TARGET(break_version2) {
    using namespace lumivex;
    const QString group = fuzz::emptyGroupFolder();
    fuzz::writeFile(group + QStringLiteral("/Breaks/Walk.lvbreak"), input);
    BreakManager manager(QUrl::fromLocalFile(group), [] { return QStringList(); }, std::make_shared<FileMenuHook>());
    manager.load();
}
