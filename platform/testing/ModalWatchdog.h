#pragma once
// Keeps a test that opens a modal dialog or a pop-up from hanging when the dialog stays open: a
// dialog's exec() or a menu's exec() never returns by itself, so a missed zero-delay close used to
// leave the test waiting until the CTest timeout.
//
// While a watchdog lives, a repeating timer looks for the application's active modal widget or
// pop-up. The test's handler (if any) is given each one once, as soon as it is open: it answers
// it (reads it, accepts, rejects, picks an item). Whatever is still open `allowed` after it was
// first seen is closed by the watchdog (a dialog rejected, anything else closed) and recorded as a
// test failure naming it, so the test fails within seconds instead of hanging.
//
//     testkit::ModalWatchdog watchdog([&](QWidget* open) {
//         auto* dialog = qobject_cast<QFileDialog*>(open);
//         ...
//         if (dialog) dialog->reject();
//     });
//     pane.chooseApplications();  // opens the dialog and returns once it is answered
//     EXPECT_EQ(watchdog.leftOpen(), 0);  // optional: the failure is already recorded

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace lumivex::testkit {

class ModalWatchdog {
public:
    using Handler = std::function<void(QWidget* open)>;

    explicit ModalWatchdog(Handler handler = {}, std::chrono::milliseconds allowed = std::chrono::seconds(3))
        : handler_(std::move(handler)), allowed_(allowed) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start();
    }
    ModalWatchdog(const ModalWatchdog&) = delete;
    ModalWatchdog& operator=(const ModalWatchdog&) = delete;

    // How many modal widgets or pop-ups the handler was given, and how many the watchdog had to
    // close.
    int seen() const { return seen_; }
    int leftOpen() const { return leftOpen_; }

private:
    void look() {
        QWidget* open = QApplication::activePopupWidget();
        if (!open) open = QApplication::activeModalWidget();
        if (!open) {
            current_ = nullptr;
            return;
        }
        if (open != current_) {
            current_ = open;
            since_.start();
            ++seen_;
            if (handler_) handler_(open);
            return;
        }
        if (since_.elapsed() < allowed_.count()) return;
        ++leftOpen_;
        ADD_FAILURE() << "A " << open->metaObject()->className() << " (\"" << open->objectName().toStdString() << "\", \""
                      << open->windowTitle().toStdString() << "\") stayed open for " << allowed_.count()
                      << " ms: the watchdog closed it";
        current_ = nullptr;
        if (auto* dialog = qobject_cast<QDialog*>(open)) dialog->reject();
        else open->close();
    }

    Handler handler_;
    std::chrono::milliseconds allowed_;
    QTimer timer_;
    QPointer<QWidget> current_;
    QElapsedTimer since_;
    int seen_ = 0;
    int leftOpen_ = 0;
};

}  // namespace lumivex::testkit
