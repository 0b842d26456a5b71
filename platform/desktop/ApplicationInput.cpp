/*
 * Puts a filter object on the application object for each subscription, so that it sees events on
 * their way to any object of the main thread, and calls back for user input without holding the
 * event up.
 */
#include "platform/desktop/ApplicationInput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

namespace lumivex {
namespace {

class InputFilter final : public QObject {
public:
    explicit InputFilter(std::function<void()> onEvent) : onEvent_(std::move(onEvent)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Shift+A calls back for the press and release of A, but not for those of Shift
            // itself.
            if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
                key == Qt::Key_AltGr || key == Qt::Key_CapsLock)
                break;
            onEvent_();
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TouchBegin:
        case QEvent::NativeGesture:
            onEvent_();
            break;
        default:
            break;
        }
        // The base class returns false, so the event still reaches its receiver.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onEvent_;
};

}  // namespace

Subscription monitorApplicationInput(std::function<void()> onEvent) {
    if (!onEvent || !QCoreApplication::instance()) return {};
    auto* filter = new InputFilter(std::move(onEvent));
    QCoreApplication::instance()->installEventFilter(filter);
    // The filter has no parent, so this closure owns it; deleting a QObject also takes it off the
    // application's filter list.
    return Subscription([filter] { delete filter; });
}

}  // namespace lumivex
