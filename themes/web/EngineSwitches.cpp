#include "themes/web/EngineSwitches.h"

#include <QtGlobal>

namespace lumivex::EngineSwitches {
namespace {

QByteArray switchName(const QByteArray& argument) {
    const qsizetype equals = argument.indexOf('=');
    return equals < 0 ? argument : argument.left(equals);
}

}  // namespace

QByteArrayList ours() {
    return {QByteArrayLiteral("--renderer-process-limit=1"), QByteArrayLiteral("--in-process-gpu"),
            QByteArrayLiteral("--no-unsandboxed-zygote")};
}

QByteArray withOurs(const QByteArray& given) {
    QByteArrayList givenNames;
    for (const QByteArray& argument : given.simplified().split(' '))
        if (!argument.isEmpty()) givenNames << switchName(argument);
    QByteArray flags = given.simplified();
    for (const QByteArray& argument : ours()) {
        if (givenNames.contains(switchName(argument))) continue;
        if (!flags.isEmpty()) flags += ' ';
        flags += argument;
    }
    return flags;
}

void apply() {
    // Read by the engine when it starts, from this process's environment; the processes it starts
    // get their switches from it on their command line.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", withOurs(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")));
}

}  // namespace lumivex::EngineSwitches
