#pragma once

#include <QByteArray>
#include <QStringList>

namespace lumivex {

// A SHA-256 digest's bytes in order, each as two lower-case hexadecimal digits; joined without a
// separator they are the digest's usual 64-character text.
QStringList hexComponents(const QByteArray& sha256Digest);

// The joined text of hexComponents.
QString hexDigestString(const QByteArray& sha256Digest);

}  // namespace lumivex
