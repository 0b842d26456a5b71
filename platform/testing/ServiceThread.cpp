#include "platform/testing/ServiceThread.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

namespace lumivex::testkit {

ServiceThread::ServiceThread() {
    runner_ = std::thread([this] {
        QEventLoop loop;
        {
            const std::lock_guard lock(mutex_);
            thread_ = QThread::currentThread();
            loop_ = &loop;
        }
        started_.notify_all();
        loop.exec();
    });
    std::unique_lock lock(mutex_);
    started_.wait(lock, [this] { return thread_ != nullptr; });
}

ServiceThread::~ServiceThread() { stop(); }

void ServiceThread::stop() {
    if (!runner_.joinable()) return;
    // Queued by name: Qt itself makes and runs the call, on the loop's thread.
    QMetaObject::invokeMethod(loop_, "quit", Qt::QueuedConnection);
    runner_.join();
}

}  // namespace lumivex::testkit
