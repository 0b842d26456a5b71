#include "platform/gui/SwayIpc.h"
#include "platform/gui/WaylandOutputs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace lumivex {
namespace {

// A peer that takes connections (the kernel's backlog) and never answers: a compositor or a window
// manager that hangs.
class SilentSocket {
public:
    explicit SilentSocket(const QString& path) : path_(path) {
        QFile::remove(path);
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = QFile::encodeName(path);
        std::memcpy(address.sun_path, bytes.constData(), std::min<size_t>(bytes.size(), sizeof address.sun_path - 1));
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 8) == 0;
    }
    ~SilentSocket() {
        if (fd_ >= 0) ::close(fd_);
        QFile::remove(path_);
    }
    bool ok() const { return ok_; }

private:
    QString path_;
    int fd_ = -1;
    bool ok_ = false;
};

// What the screens' and windows' code asks of the desktop on the main thread gives up on a peer that
// does not answer, rather than holding the program up for as long as the peer hangs.
TEST(SilentPeers, AHungCompositorOrWindowManagerIsGivenUpOn) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    ASSERT_FALSE(runtime.isEmpty());
    SilentSocket compositor(runtime + QStringLiteral("/wayland-silent"));
    SilentSocket sway(runtime + QStringLiteral("/sway-silent.sock"));
    ASSERT_TRUE(compositor.ok() && sway.ok());
    qputenv("WAYLAND_DISPLAY", "wayland-silent");
    qputenv("SWAYSOCK", QFile::encodeName(runtime + QStringLiteral("/sway-silent.sock")));

    // Each gives up within its bound (a second at most), where it would wait as long as the peer hangs.
    EXPECT_TRUE(waylandOutputs().isEmpty());
    EXPECT_FALSE(SwayIpc::run("focus"));
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("SWAYSOCK");
}

}  // namespace
}  // namespace lumivex
