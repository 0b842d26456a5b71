#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

#include <optional>

struct xcb_connection_t;

namespace lumivex {

// A connection to the X server for reading the window manager's (EWMH) properties. Every request
// answers none on an error (a window that went away), never ending the program.
class EwmhConnection {
public:
    // $DISPLAY when the name is empty.
    explicit EwmhConnection(const QByteArray& displayName = QByteArray());
    ~EwmhConnection();
    EwmhConnection(const EwmhConnection&) = delete;
    EwmhConnection& operator=(const EwmhConnection&) = delete;

    bool isConnected() const { return connection_ != nullptr; }
    xcb_connection_t* connection() const { return connection_; }
    quint32 root() const { return root_; }

    quint32 atom(const char* name);
    // 32-bit items of a property (windows, atoms, cardinals); none when it is missing.
    std::optional<QList<quint32>> property32(quint32 window, const char* name);
    bool isViewable(quint32 window);
    // The window's rectangle on the root window.
    std::optional<QList<int>> geometry(quint32 window);

private:
    xcb_connection_t* connection_ = nullptr;
    quint32 root_ = 0;
    QHash<QByteArray, quint32> atoms_;
};

}  // namespace lumivex
