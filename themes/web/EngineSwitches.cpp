#include "themes/web/EngineSwitches.h"

#include <QList>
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
            QByteArrayLiteral("--no-unsandboxed-zygote"),
            // V8 otherwise copies its built-in functions next to the page's compiled code in each
            // renderer (about 1.5 MiB) to call them a little faster; theme pages run little script.
            QByteArrayLiteral("--js-flags=--no-short-builtin-calls")};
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

namespace {

struct Saved {
    const char* name;
    bool wasSet = false;
    QByteArray value;
};

QList<Saved>& saved() {
    static QList<Saved> variables;
    return variables;
}

void set(const char* name, const QByteArray& value) {
    saved().append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    qputenv(name, value);
}

}  // namespace

void apply() {
    set("QTWEBENGINE_CHROMIUM_FLAGS", withOurs(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")));
    // The answer changes nothing for pages drawn in software.
    if (!qEnvironmentVariableIsSet("QT_OPENGL_NO_SANITY_CHECK")) set("QT_OPENGL_NO_SANITY_CHECK", "1");
}

void restore() {
    for (const Saved& variable : saved()) {
        if (variable.wasSet) qputenv(variable.name, variable.value);
        else qunsetenv(variable.name);
    }
    saved().clear();
}

}  // namespace lumivex::EngineSwitches
