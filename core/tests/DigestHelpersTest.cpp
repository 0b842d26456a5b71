/*
 * Checks, with the SHA-256 of "abc", that a digest becomes one two-digit lower-case hex text per
 * byte, in byte order, and that the digest string runs the same digits together.
 */
#include "core/DigestHelpers.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

using namespace lumivex;

TEST(DigestHelpers, HexComponentsArePaddedLowerCaseBytesInOrder) {
    const QByteArray digest = QCryptographicHash::hash("abc", QCryptographicHash::Sha256);
    const QStringList components = hexComponents(digest);
    ASSERT_EQ(components.size(), 32);
    EXPECT_EQ(components.first(), "ba");
    EXPECT_EQ(hexDigestString(digest), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The explicit length is needed because a C string would end at the leading zero byte.
    EXPECT_EQ(hexComponents(QByteArray("\x00\x0f", 2)), (QStringList{"00", "0f"}));
}
