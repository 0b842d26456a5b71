#pragma once

#include <QString>

namespace lumivex {

// What the reports say of the machine, read from uname: the kernel release as the system version
// and the machine's own architecture.
struct SystemIdentity {
    int major = 0;
    int minor = 0;
    int patch = 0;
    // "x86_64", "arm64" (the kernel's "aarch64"), or whatever else the kernel names.
    QString architecture;

    QString majorMinor() const { return QStringLiteral("%1.%2").arg(major).arg(minor); }
    QString majorMinorPatch() const { return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch); }

    // Numbers from a release text such as "6.1.0-18-amd64"; missing ones are 0.
    static SystemIdentity fromUname(const QString& release, const QString& machine);
    static SystemIdentity current();
};

}  // namespace lumivex
