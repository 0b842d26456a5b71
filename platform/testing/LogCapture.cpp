#include "platform/testing/LogCapture.h"

#include <QMutexLocker>

namespace lumivex::testkit {

LogCapture::LogCapture() {
    token_ = log::addSink([this](log::Channel channel, const QString& text) {
        QMutexLocker lock(&mutex_);
        switch (channel) {
        case log::Channel::Dump: dumps_ << text; break;
        case log::Channel::Error: errors_ << text; lines_ << text; break;
        case log::Channel::Line: lines_ << text; break;
        case log::Channel::Debug: debugs_ << text; lines_ << text; break;
        }
    });
}

LogCapture::~LogCapture() { log::removeSink(token_); }

QStringList LogCapture::lines() const { QMutexLocker lock(&mutex_); return lines_; }
QStringList LogCapture::errors() const { QMutexLocker lock(&mutex_); return errors_; }
QStringList LogCapture::dumps() const { QMutexLocker lock(&mutex_); return dumps_; }
QStringList LogCapture::debugs() const { QMutexLocker lock(&mutex_); return debugs_; }

bool LogCapture::contains(const QString& fragment) const {
    QMutexLocker lock(&mutex_);
    for (const QString& l : lines_) if (l.contains(fragment)) return true;
    for (const QString& d : dumps_) if (d.contains(fragment)) return true;
    return false;
}

void LogCapture::clear() {
    QMutexLocker lock(&mutex_);
    lines_.clear(); errors_.clear(); dumps_.clear(); debugs_.clear();
}

}  // namespace lumivex::testkit
