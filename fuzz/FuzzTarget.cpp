/*
 * Gives fuzz targets a repeatable process to run in, plus the registry, file helpers and fault
 * exit they share. prepareProcess comes first: it creates the temporary root under which
 * emptyGroupFolder builds its path. A target can then lay out files with writeFile and run its
 * decoder, and problems end in fault, which does not return.
 */
#include "fuzz/FuzzTarget.h"

#include "model/break/State.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace lumivex::fuzz {

namespace {

// Empty until prepareProcess fills it; a path built earlier would start at the file system's root.
QString& homeRoot() {
    static QString root;
    return root;
}

// Every run state reads the same now, so an input always gives the same result.
class FixedClock : public Clock {
public:
    Date now() const override { return Date::fromTimeIntervalSince1970(1740824713.0); }  // 2025-03-01T10:25:13Z
    // Neither counter advances, so any interval measured with them is zero.
    double uptime() const override { return 1000.0; }
    double continuousTime() const override { return 1000.0; }
};

}  // namespace

// Registrations run during static initialisation, in no fixed order between source files. A local
// static is built on first use, so the list exists for whichever comes first.
std::vector<Target>& targets() {
    static std::vector<Target> all;
    return all;
}

void prepareProcess() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    // Kept for the life of the process, removed at exit.
    static QTemporaryDir root(QDir::tempPath() + QStringLiteral("/lumivex-fuzz-XXXXXX"));
    if (!root.isValid()) fault("no temporary folder");
    homeRoot() = root.path();
    // Makes the folder before the variable points to it.
    const auto set = [](const char* name, const QString& path) {
        QDir().mkpath(path);
        ::setenv(name, QFile::encodeName(path).constData(), 1);
    };
    set("HOME", root.path() + QStringLiteral("/home"));
    set("XDG_CONFIG_HOME", root.path() + QStringLiteral("/home/.config"));
    set("XDG_CACHE_HOME", root.path() + QStringLiteral("/home/.cache"));
    set("XDG_DATA_HOME", root.path() + QStringLiteral("/home/.local/share"));
    set("XDG_RUNTIME_DIR", root.path() + QStringLiteral("/run"));
    ::setenv("LANG", "C.UTF-8", 1);
    // A zone with daylight saving, the same on every machine.
    ::setenv("TZ", "Europe/Berlin", 1);
    // QCoreApplication keeps referring to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "lumivex-fuzz";
    static char* argv[] = {name, nullptr};
    // Never destroyed: targets may still hold Qt objects while the process exits.
    static QCoreApplication* application = new QCoreApplication(argc, argv);
    Q_UNUSED(application);
    Break::State::setClock(std::make_shared<FixedClock>());
}

QString emptyGroupFolder() {
    const QString path = homeRoot() + QStringLiteral("/home/.local/share/") + groupIdentifier;
    // Files left by one input would otherwise change the result of the next.
    QDir(path).removeRecursively();
    if (!QDir().mkpath(path)) fault("cannot make the group folder", path);
    return path;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as a failure too, since the target would then read a truncated input.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) fault("cannot write", path);
}

void fault(const char* what, const QString& detail) {
    std::fprintf(stderr, "fuzz fault: %s %s\n", what, detail.toLocal8Bit().constData());
    std::fflush(stderr);
    // Aborting raises a signal that libFuzzer records as a crash, keeping the input.
    std::abort();
}

}  // namespace lumivex::fuzz

#ifdef LUMIVEX_LIBFUZZER
// libFuzzer calls this once before the first input; the replay program calls prepareProcess from
// its own main.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::prepareProcess();
    return 0;
}
#endif
