/*
 * Reads the kernel's uname data and reduces it to version numbers and an architecture name for the
 * reports.
 */
#include "analytics/SystemIdentity.h"

#include <QRegularExpression>

#include <sys/utsname.h>

namespace lumivex {

SystemIdentity SystemIdentity::fromUname(const QString& release, const QString& machine) {
    SystemIdentity identity;
    // Minor and patch are optional, and an empty capture converts to 0: "6.8-rc1" gives 6, 8, 0.
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = numbers.match(release);
    if (match.hasMatch()) {
        identity.major = match.captured(1).toInt();
        identity.minor = match.captured(2).toInt();
        identity.patch = match.captured(3).toInt();
    }
    identity.architecture = machine == QLatin1String("aarch64") ? QStringLiteral("arm64") : machine;
    return identity;
}

SystemIdentity SystemIdentity::current() {
    struct utsname names {};
    // On failure the version is 0.0.0 and the architecture empty.
    if (::uname(&names) != 0) return {};
    return fromUname(QString::fromLocal8Bit(names.release), QString::fromLocal8Bit(names.machine));
}

}  // namespace lumivex
