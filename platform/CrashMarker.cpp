/*
 * Records a fatal signal in a small text file and, at a later read, turns that file into a crash
 * report. install() fixes the path and prepares what the handler needs; the handler writes the
 * signal, the time, the stack addresses and the process's memory map. read() parses the same line
 * prefixes and matches addresses to mapped binaries, with buildIdentifier() supplying each
 * binary's identity. The text format is shared by the handler and read(), so the two must change
 * together.
 */
#include "platform/CrashMarker.h"

#include <QFile>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace lumivex {

namespace {

constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int maximumAddresses = 128;
// The marker's path, fixed before any crash so the handler needs no allocation.
char markerPathBuffer[4096];
std::atomic<bool> installed{false};

// Continues after short writes and interruptions. Any other failure ends it silently, leaving a
// shortened marker, since a crashing process has nobody to tell.
void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0) {
            if (written < 0 && errno == EINTR) continue;
            return;
        }
        data += written;
        size -= size_t(written);
    }
}

void writeText(int fd, const char* text) { writeAll(fd, text, std::strlen(text)); }

// Works in stack buffers, without allocation. Digits come out lowest first and are then reversed:
// 26 in base 16 gives 'a', then '1', and is written as "1a". The do-while makes zero come out as
// "0".
void writeNumber(int fd, unsigned long long value, int base) {
    char digits[32];
    int n = 0;
    do {
        const int digit = int(value % unsigned(base));
        digits[n++] = char(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= unsigned(base);
    } while (value > 0 && n < 32);
    char out[32];
    for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    writeAll(fd, out, size_t(n));
}

void crashHandler(int signal) {
    // Truncating means a new crash replaces an older marker; the mode lets only the owner read it.
    const int fd = ::open(markerPathBuffer, O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        writeText(fd, "signal ");
        writeNumber(fd, (unsigned long long)signal, 10);
        writeText(fd, "\ntime ");
        writeNumber(fd, (unsigned long long)now.tv_sec, 10);
        writeText(fd, "\n");
        void* addresses[maximumAddresses];
        const int count = ::backtrace(addresses, maximumAddresses);
        for (int i = 0; i < count; ++i) {
            writeText(fd, "frame ");
            writeNumber(fd, (unsigned long long)(uintptr_t)addresses[i], 16);
            writeText(fd, "\n");
        }
        // Goes last, because read() takes every line after "maps" as a mapping. The map is needed
        // because libraries may load at other addresses in the next run, where the bare frame
        // addresses would mean nothing.
        writeText(fd, "maps\n");
        const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
        if (maps >= 0) {
            char buffer[4096];
            for (;;) {
                const ssize_t got = ::read(maps, buffer, sizeof buffer);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) break;
                writeAll(fd, buffer, size_t(got));
            }
            ::close(maps);
        }
        ::close(fd);
    }
    // Back to the default action, and on with the crash.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// One file-backed range of the crashed process: `start` is inside it, `end` is just past it, and
// `offset` is where the range begins in the file.
struct Mapping {
    quint64 start = 0;
    quint64 end = 0;
    quint64 offset = 0;
    QString path;
};

}  // namespace

bool CrashMarker::install(const QString& markerPath) {
    const QByteArray path = QFile::encodeName(markerPath);
    // The longest path that fits is 4095 bytes, as the copy below includes the terminating zero.
    if (path.isEmpty() || size_t(path.size()) >= sizeof markerPathBuffer) return false;
    // A later call keeps the path of the first one and changes nothing.
    if (installed.exchange(true)) return true;
    std::memcpy(markerPathBuffer, path.constData(), size_t(path.size()) + 1);
    // backtrace() loads its unwinder on first use; do that now rather than inside a crash.
    void* warmUp[2];
    (void)::backtrace(warmUp, 2);
    // Static because the kernel keeps using this memory after install() returns.
    static char alternateStack[64 * 1024];
    stack_t stack {};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);
    bool any = false;
    for (const int signal : crashSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0) continue;
        // A signal set to be ignored is passed over too, as SIG_IGN is not the default action.
        if (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO)) continue;  // someone else's
        struct sigaction action {};
        action.sa_handler = crashHandler;
        sigemptyset(&action.sa_mask);
        // The alternate stack lets a stack overflow on the thread that called install() still be
        // recorded. SA_RESETHAND restores the signal's default action on entry to the handler.
        action.sa_flags = SA_ONSTACK | SA_RESETHAND;
        // The call stands left of `||` so that it runs for each signal, even once `any` is true.
        any = ::sigaction(signal, &action, nullptr) == 0 || any;
    }
    return any;
}

// Walks the ELF program headers to the note segments and looks for the GNU build ID. None is
// returned when the file is unreadable, not 64-bit ELF, or has no such note.
std::optional<QUuid> CrashMarker::buildIdentifier(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    Elf64_Ehdr header {};
    if (file.read(reinterpret_cast<char*>(&header), sizeof header) != qint64(sizeof header)) return std::nullopt;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return std::nullopt;
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum > 256) return std::nullopt;
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr program {};
        if (!file.seek(qint64(header.e_phoff + quint64(i) * sizeof program)) ||
            file.read(reinterpret_cast<char*>(&program), sizeof program) != qint64(sizeof program))
            return std::nullopt;
        // The size limit bounds how much a damaged header can make this read.
        if (program.p_type != PT_NOTE || program.p_filesz > 65536) continue;
        if (!file.seek(qint64(program.p_offset))) continue;
        const QByteArray notes = file.read(qint64(program.p_filesz));
        qsizetype at = 0;
        while (at + qsizetype(sizeof(Elf64_Nhdr)) <= notes.size()) {
            Elf64_Nhdr note {};
            std::memcpy(&note, notes.constData() + at, sizeof note);
            at += sizeof note;
            // Name and description are each padded to four bytes, while the sizes in the note are
            // unpadded. A 4-byte name with a 20-byte description takes 24 bytes after the 12-byte
            // note header, so the next note starts at 36.
            const qsizetype nameSize = (qsizetype(note.n_namesz) + 3) & ~3;
            const qsizetype descSize = (qsizetype(note.n_descsz) + 3) & ~3;
            if (at + nameSize + descSize > notes.size()) break;
            const QByteArray name = notes.mid(at, note.n_namesz);
            const QByteArray description = notes.mid(at + nameSize, note.n_descsz);
            at += nameSize + descSize;
            // The name's fourth byte is its terminating zero. A UUID holds 16 bytes, so a 20-byte
            // build ID loses its last four.
            if (note.n_type == NT_GNU_BUILD_ID && name == QByteArray("GNU", 4) && description.size() >= 16)
                return QUuid::fromRfc4122(description.left(16));
        }
    }
    return std::nullopt;
}

std::optional<DiagnosticReport> CrashMarker::read(const QString& markerPath, const QString& home,
                                                  const DiagnosticReport::Environment& environment) {
    QFile file(markerPath);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // At most 4 MiB is read; anything beyond is ignored.
    const QList<QByteArray> lines = file.read(4 << 20).split('\n');
    DiagnosticReport report;
    report.kind = DiagnosticReport::Kind::crash;
    // The marker says nothing about the environment, so the caller's is used as given.
    report.environment = environment;
    std::vector<quint64> addresses;
    std::vector<Mapping> mappings;
    bool inMaps = false;
    bool haveTime = false;
    for (const QByteArray& line : lines) {
        if (inMaps) {
            // start-end perms offset dev inode path
            const QList<QByteArray> fields = line.simplified().split(' ');
            // Skips anonymous memory and entries such as "[stack]", which have no file to name.
            if (fields.size() < 6 || !fields[5].startsWith('/')) continue;
            const QList<QByteArray> range = fields[0].split('-');
            if (range.size() != 2) continue;
            Mapping mapping;
            bool ok1 = false, ok2 = false, ok3 = false;
            mapping.start = range[0].toULongLong(&ok1, 16);
            mapping.end = range[1].toULongLong(&ok2, 16);
            mapping.offset = fields[2].toULongLong(&ok3, 16);
            // Taken from the raw line, since the split fields would break a path that contains
            // spaces.
            mapping.path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
            if (ok1 && ok2 && ok3) mappings.push_back(mapping);
        } else if (line.startsWith("signal ")) {
            report.signal = line.mid(7).toLongLong();
        } else if (line.startsWith("time ")) {
            report.start = report.end = Date::fromTimeIntervalSince1970(double(line.mid(5).toLongLong()));
            haveTime = true;
        } else if (line.startsWith("frame ")) {
            bool ok = false;
            const quint64 address = line.mid(6).toULongLong(&ok, 16);
            if (ok) addresses.push_back(address);
        } else if (line == "maps") {
            inMaps = true;
        }
    }
    // A marker cut off before its signal or time is refused; one without frames or mappings still
    // gives a report.
    if (!report.signal || !haveTime) return std::nullopt;
    // Shortens the home folder to "~": with home "/home/user", "/home/user/app" becomes "~/app".
    // The slash in the test keeps "/home/user2/app" as it is.
    const auto withoutHome = [&home](const QString& path) {
        if (!home.isEmpty() && (path == home || path.startsWith(home + QLatin1Char('/'))))
            return QStringLiteral("~") + path.mid(home.size());
        return path;
    };
    DiagnosticReport::Thread thread;
    // Remembers failed lookups as well, so each binary is examined once however many frames it
    // has.
    QHash<QString, std::optional<QUuid>> identifiers;
    for (const quint64 address : addresses) {
        DiagnosticReport::Frame frame;
        frame.address = address;
        for (const Mapping& mapping : mappings) {
            if (address < mapping.start || address >= mapping.end) continue;
            frame.binaryName = withoutHome(mapping.path);
            // Turns the address into a position in the file: with a mapping at 0x5000 and offset
            // 0x1000, address 0x5230 gives 0x1230.
            frame.offsetIntoBinaryTextSegment = address - mapping.start + mapping.offset;
            if (!identifiers.contains(mapping.path)) identifiers.insert(mapping.path, buildIdentifier(mapping.path));
            frame.binaryUUID = identifiers.value(mapping.path);
            break;
        }
        // A frame outside all mappings is kept with its address alone, so the stack has no gaps.
        thread.rootFrames.push_back(std::move(frame));
    }
    report.callStackThreads.push_back(std::move(thread));
    return report;
}

}  // namespace lumivex
