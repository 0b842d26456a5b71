#pragma once
// Shared by the library's tests: readable values in failures, and a pinned process time zone.

#include "foundation/Color.h"
#include "platform/testing/Printers.h"

#include <QByteArray>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>

namespace zarvo {
inline void PrintTo(const Color& c, std::ostream* os) {
    *os << c.hexString().toStdString() << " (" << c.red << ", " << c.green << ", " << c.blue << ", "
        << c.alpha << ")";
}
}  // namespace zarvo

namespace zarvo::testkit {

// Sets TZ for the life of the object (POSIX rules need no zone files), then puts the old one back.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) previous_ = QByteArray(old);
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (previous_) ::setenv("TZ", previous_->constData(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<QByteArray> previous_;
};

// Zones written as POSIX rules.
inline constexpr const char* utc = "UTC0";
inline constexpr const char* plusOne = "<+01>-1";      // one hour ahead, no daylight saving
inline constexpr const char* plusFive = "<+05>-5";
inline constexpr const char* centralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
inline constexpr const char* newYork = "EST5EDT,M3.2.0,M11.1.0";

}  // namespace zarvo::testkit
