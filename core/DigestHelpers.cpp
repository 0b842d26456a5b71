/*
 * Turns digest bytes into hexadecimal text, as a list or joined; the input's length is not
 * checked.
 */
#include "core/DigestHelpers.h"

namespace lumivex {

QStringList hexComponents(const QByteArray& sha256Digest) {
    QStringList components;
    components.reserve(sha256Digest.size());
    // Without the unsigned cast, bytes from 0x80 up could turn negative where char is signed.
    for (const char byte : sha256Digest)
        components.append(QStringLiteral("%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0')));
    return components;
}

QString hexDigestString(const QByteArray& sha256Digest) { return hexComponents(sha256Digest).join(QString()); }

}  // namespace lumivex
