#include "platform/gui/SwayIpc.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QWindow>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <optional>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <xcb/xcb.h>

namespace lumivex {
namespace {

constexpr char magic[] = "i3-ipc";
constexpr int runCommand = 0;
constexpr int getWorkspaces = 1;
constexpr int subscribe = 2;
constexpr int getTree = 4;
constexpr quint32 workspaceEvent = 0x80000000;
constexpr size_t headerSize = 14;

bool sendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The whole answer waits this long at most: it is read on the main thread of the break windows.
constexpr std::chrono::milliseconds swayAnswerBound{250};
using SwayDeadline = std::chrono::steady_clock::time_point;

bool readAll(int fd, char* data, size_t size, SwayDeadline deadline) {
    while (size > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) return false;
        const ssize_t n = ::read(fd, data, size);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// i3 names its socket on the root window (as `i3 --get-socketpath` reads it), for the programs not
// started by i3 itself.
QByteArray i3SocketOnRootWindow() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return {};
    const char name[] = "I3_SOCKET_PATH";
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
    const xcb_atom_t property = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(atom);
    if (property == XCB_ATOM_NONE) return {};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, root, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    QByteArray path;
    if (reply && reply->format == 8)
        path = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    free(reply);
    return path;
}

// sway's socket, else i3's (from its environment for the programs it starts, else from the root
// window, looked at once); empty when neither runs.
QByteArray socketPath() {
    for (const char* variable : {"SWAYSOCK", "I3SOCK"})
        if (QByteArray value = qgetenv(variable); !value.isEmpty()) return value;
    static const QByteArray onRoot = i3SocketOnRootWindow();
    return onRoot;
}

// A connection to sway's socket; -1 when there is none.
int connectToSway() {
    const QByteArray path = socketPath();
    sockaddr_un address{};
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof address.sun_path) return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The header: the magic, then the payload's length and the message type, in the host's order.
bool sendMessage(int fd, int type, const QByteArray& payload) {
    QByteArray message(magic, 6);
    const quint32 header[2] = {static_cast<quint32>(payload.size()), static_cast<quint32>(type)};
    message.append(reinterpret_cast<const char*>(header), sizeof header);
    message.append(payload);
    return sendAll(fd, message.constData(), static_cast<size_t>(message.size()));
}

// One message and its answer (none when sway did not answer).
std::optional<QByteArray> exchange(int type, const QByteArray& payload, quint32 limit) {
    const int fd = connectToSway();
    if (fd < 0) return std::nullopt;
    std::optional<QByteArray> reply;
    char replyHeader[headerSize];
    const bool sent = sendMessage(fd, type, payload);
    const SwayDeadline deadline = std::chrono::steady_clock::now() + swayAnswerBound;
    if (sent && readAll(fd, replyHeader, sizeof replyHeader, deadline) && std::memcmp(replyHeader, magic, 6) == 0) {
        quint32 length = 0;
        std::memcpy(&length, replyHeader + 6, sizeof length);
        QByteArray body(static_cast<qsizetype>(std::min<quint32>(length, limit)), Qt::Uninitialized);
        if (readAll(fd, body.data(), static_cast<size_t>(body.size()), deadline)) reply = body;
    }
    ::close(fd);
    return reply;
}

// Whether the node of X window `window` lies under a workspace that an output shows.
std::optional<bool> shownIn(const QJsonObject& node, qint64 window, const QStringList& visible, bool shown) {
    if (node.value(QLatin1String("type")).toString() == QLatin1String("workspace"))
        shown = visible.contains(node.value(QLatin1String("name")).toString());
    if (node.value(QLatin1String("window")).toVariant().toLongLong() == window) return shown;
    for (const char* children : {"nodes", "floating_nodes"})
        for (const auto& child : node.value(QLatin1String(children)).toArray())
            if (const auto found = shownIn(child.toObject(), window, visible, shown)) return found;
    return std::nullopt;
}

}  // namespace

bool SwayIpc::isAvailable() { return !socketPath().isEmpty(); }

bool SwayIpc::isI3() { return qEnvironmentVariableIsEmpty("SWAYSOCK") && isAvailable(); }

bool SwayIpc::nativeWayland() { return QGuiApplication::platformName() == QLatin1String("wayland"); }

QString SwayIpc::criteria(const QWindow& window) {
    if (!nativeWayland()) return QStringLiteral("[id=%1] ").arg(window.winId());
    // The title is matched whole, as a regular expression, where every character but a letter, a
    // digit or a space stands as ".": no quote or backslash gets into the command.
    QString title = window.title();
    for (QChar& c : title)
        if (!c.isLetterOrNumber() && c != QLatin1Char(' ')) c = QLatin1Char('.');
    return QStringLiteral("[pid=%1 title=\"^%2$\"] ").arg(QCoreApplication::applicationPid()).arg(title);
}

bool SwayIpc::run(const QByteArray& command) {
    const auto reply = exchange(runCommand, command, 65536);
    // One answer per command: all of them must have succeeded.
    const QByteArray compact = reply ? QByteArray(*reply).replace(' ', "") : QByteArray();
    return reply && compact.contains("\"success\":true") && !compact.contains("\"success\":false");
}

QList<quint32> SwayIpc::windowsOnHiddenWorkspaces(const QList<quint32>& windows) {
    QList<quint32> hidden;
    // The workspaces the outputs show (the same for sway and i3), then where each window is.
    const auto workspaces = isAvailable() ? exchange(getWorkspaces, {}, 1u << 20) : std::nullopt;
    const auto reply = workspaces ? exchange(getTree, {}, 64u << 20) : std::nullopt;
    if (!reply) return hidden;
    QStringList visible;
    for (const auto& workspace : QJsonDocument::fromJson(*workspaces).array())
        if (workspace.toObject().value(QLatin1String("visible")).toBool())
            visible << workspace.toObject().value(QLatin1String("name")).toString();
    const QJsonObject tree = QJsonDocument::fromJson(*reply).object();
    for (const quint32 window : windows)
        if (shownIn(tree, window, visible, false) == false) hidden << window;
    return hidden;
}

SwayWorkspaceWatch::SwayWorkspaceWatch(std::function<void()> changed) : changed_(std::move(changed)) {
    fd_ = SwayIpc::isAvailable() ? connectToSway() : -1;
    if (fd_ < 0) return;
    if (!sendMessage(fd_, subscribe, QByteArrayLiteral("[\"workspace\"]"))) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readEvents(); });
}

SwayWorkspaceWatch::~SwayWorkspaceWatch() {
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

void SwayWorkspaceWatch::readEvents() {
    char chunk[4096];
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n <= 0) {
        // sway went away: nothing more will come.
        notifier_->setEnabled(false);
        return;
    }
    buffer_.append(chunk, n);
    bool shownChanged = false;
    while (buffer_.size() >= static_cast<qsizetype>(headerSize)) {
        if (std::memcmp(buffer_.constData(), magic, 6) != 0) {
            buffer_.clear();
            notifier_->setEnabled(false);
            return;
        }
        quint32 length = 0, type = 0;
        std::memcpy(&length, buffer_.constData() + 6, sizeof length);
        std::memcpy(&type, buffer_.constData() + 10, sizeof type);
        if (buffer_.size() < static_cast<qsizetype>(headerSize + length)) break;
        // The subscription's own answer aside, every message now is a workspace event.
        if (type == workspaceEvent) shownChanged = true;
        buffer_.remove(0, static_cast<qsizetype>(headerSize + length));
    }
    if (shownChanged && changed_) changed_();
}

}  // namespace lumivex
