#pragma once

#include "activity/ActivityDateRange.h"
#include "activity/StatisticsRecords.h"
#include "core/CalendarContext.h"
#include "platform/Date.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>

#include <ostream>

namespace lumivex {

// Failures print the counts and spans they compare, not their bytes.
inline void PrintTo(const StatsBreak& b, std::ostream* os) { *os << b.description().toStdString(); }
inline void PrintTo(const StatsDay& d, std::ostream* os) { *os << d.description().toStdString(); }
inline void PrintTo(const ActivityDateRange& r, std::ostream* os) {
    *os << r.start.toISOString().toStdString() << " + " << r.duration << "s";
}

}  // namespace lumivex

namespace lumivex::activitytest {

// Tests run in Berlin: an hour east of UTC in winter, two in summer (30 March and 26 October 2025
// are the days of the changes).
inline constexpr const char* zone = "Europe/Berlin";

// The moment Berlin's wall clock shows that time.
inline Date local(int year, int month, int day, int hour, int minute = 0, int second = 0) {
    return *CalendarContext::current().date(QDate(year, month, day), QTime(hour, minute, second));
}

// Writes a day file as it is, making its folders.
inline void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The "activity" list of a day file; empty when there is no file.
inline QJsonArray storedActivity(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object().value("activity").toArray();
}

}  // namespace lumivex::activitytest
