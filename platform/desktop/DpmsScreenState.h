#pragma once

#include <QByteArray>

namespace lumivex {

// Whether the X server has put the screens to sleep (display power management). The fallback for
// "screens asleep" where the desktop sends no notification of it.
class DpmsScreenState {
public:
    // $DISPLAY when the name is empty.
    explicit DpmsScreenState(const QByteArray& displayName = QByteArray());
    ~DpmsScreenState();
    DpmsScreenState(const DpmsScreenState&) = delete;
    DpmsScreenState& operator=(const DpmsScreenState&) = delete;

    // The server is reachable and does power management.
    bool isAvailable() const;
    // Standby, suspend or off; false when it cannot be told.
    bool screensAreOff() const;

private:
    void* display_ = nullptr;  // Display
};

}  // namespace lumivex
