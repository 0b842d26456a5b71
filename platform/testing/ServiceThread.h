#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

class QEventLoop;
class QThread;

namespace lumivex::testkit {

// A thread with a Qt event loop of its own, for test doubles that serve from it (fake D-Bus
// services). Unlike QThread it is joined when stopped, so everything its objects did there is
// seen as done before the test destroys them, by the race checker too.
class ServiceThread {
public:
    ServiceThread();
    ~ServiceThread();
    ServiceThread(const ServiceThread&) = delete;
    ServiceThread& operator=(const ServiceThread&) = delete;

    // For QObject::moveToThread.
    QThread* thread() const { return thread_; }
    // Ends its loop and joins it; the objects moved to it can then be destroyed on the caller's.
    void stop();

private:
    std::mutex mutex_;
    std::condition_variable started_;
    QThread* thread_ = nullptr;
    QEventLoop* loop_ = nullptr;
    std::thread runner_;
};

}  // namespace lumivex::testkit
