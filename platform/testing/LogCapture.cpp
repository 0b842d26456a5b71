/*
 * Registers a log sink for the object's lifetime and sorts what arrives into lists by channel. One
 * mutex guards all the lists, so one thread may log while another reads, and readers get copies
 * taken under the lock.
 */
#include "platform/testing/LogCapture.h"

#include <mutex>


namespace lumivex::testkit {

LogCapture::LogCapture() {
    // The sink holds this object's address, which is why the destructor must remove it by its
    // token.
    token_ = log::addSink([this](log::Channel channel, const QString& text) {
        const std::scoped_lock lock(mutex_);
        // Errors and debug text go into two lists, their own and lines_; dumps stay out of lines_.
        switch (channel) {
        case log::Channel::Dump: dumps_ << text; break;
        case log::Channel::Error: errors_ << text; lines_ << text; break;
        case log::Channel::Line: lines_ << text; break;
        case log::Channel::Debug: debugs_ << text; lines_ << text; break;
        }
    });
}

LogCapture::~LogCapture() { log::removeSink(token_); }

QStringList LogCapture::lines() const { const std::scoped_lock lock(mutex_); return lines_; }
QStringList LogCapture::errors() const { const std::scoped_lock lock(mutex_); return errors_; }
QStringList LogCapture::dumps() const { const std::scoped_lock lock(mutex_); return dumps_; }
QStringList LogCapture::debugs() const { const std::scoped_lock lock(mutex_); return debugs_; }

// Searching lines_ and dumps_ is enough, since errors and debug text are in lines_ too.
bool LogCapture::contains(const QString& fragment) const {
    const std::scoped_lock lock(mutex_);
    for (const QString& l : lines_) if (l.contains(fragment)) return true;
    for (const QString& d : dumps_) if (d.contains(fragment)) return true;
    return false;
}

void LogCapture::clear() {
    const std::scoped_lock lock(mutex_);
    lines_.clear(); errors_.clear(); dumps_.clear(); debugs_.clear();
}

}  // namespace lumivex::testkit
