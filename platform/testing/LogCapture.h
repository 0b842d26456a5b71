#pragma once

#include "platform/Log.h"

#include <QStringList>

#include <mutex>

namespace lumivex::testkit {

// Collects every log line written while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;   // journal lines, errors and debug lines included
    QStringList errors() const;  // error-severity lines only
    QStringList dumps() const;   // standard-output dumps
    QStringList debugs() const;  // debug-priority lines only (the journal, not stderr)
    bool contains(const QString& fragment) const;  // any line or dump containing the fragment
    void clear();

private:
    mutable std::mutex mutex_;
    QStringList lines_, errors_, dumps_, debugs_;
    int token_;
};

}  // namespace lumivex::testkit
