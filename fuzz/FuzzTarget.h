#pragma once
// One fuzz target per decoder of outside input. A target is written once, with LUMIVEX_FUZZ_TARGET,
// and built two ways: as a libFuzzer program of its own (clang, sanitizers), and into the replay
// program of the normal build, which feeds it every stored input so a fixed crash stays fixed.
//
// A target returns normally for input its decoder refuses; anything that is a fault (an exception
// other than the decoder's own error, a failed check, a crash) ends the process.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumivex::fuzz {

using Entry = void (*)(const QByteArray& input);

struct Target {
    const char* name;
    Entry entry;
};

// Every target compiled into this program, in registration order.
std::vector<Target>& targets();

struct Registration {
    Registration(const char* name, Entry entry) { targets().push_back({name, entry}); }
};

// Once per process, before the first input: a throw-away home and XDG folders (nothing real is
// touched), a fixed time zone with daylight saving, and an application object.
void prepareProcess();

// The group folder of the stores, under the throw-away data home; emptied on every call.
inline const QString groupIdentifier = QStringLiteral("com.zarvo.lumivex.fuzz");
QString emptyGroupFolder();
// Writes a whole file, making its folder; a failure is a fault of the harness.
void writeFile(const QString& path, const QByteArray& bytes);

// Ends the process with a message: a fault the fuzzer should keep.
[[noreturn]] void fault(const char* what, const QString& detail = {});

}  // namespace lumivex::fuzz

#ifdef LUMIVEX_LIBFUZZER
#define LUMIVEX_FUZZ_TARGET(name)                                                                      \
    static void lumivexFuzz_##name(const QByteArray& input);                                          \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {                          \
        lumivexFuzz_##name(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))); \
        return 0;                                                                                      \
    }                                                                                                  \
    static void lumivexFuzz_##name(const QByteArray& input)
#else
#define LUMIVEX_FUZZ_TARGET(name)                                                                      \
    static void lumivexFuzz_##name(const QByteArray& input);                                          \
    static const ::lumivex::fuzz::Registration lumivexFuzzRegistration_##name(#name, lumivexFuzz_##name); \
    static void lumivexFuzz_##name(const QByteArray& input)
#endif
