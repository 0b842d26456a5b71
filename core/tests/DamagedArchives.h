#pragma once
// Keyed archives that once aborted the whole program when read; shared by the tests that read old
// shortcuts directly and through the stores' imports.

#include <QByteArray>

namespace lumivex::damaged {

// "$archiver" holds a NUL: as XML with a real NUL byte, and as a binary list with the UTF-16 string
// "\u00e9\0x". The copying string getter of the property-list parser asserts on both.
inline QByteArray nulInXmlString() {
    return QByteArray("<dict><key>$archiver</key><string>\0</string></dict>", 51);
}

inline QByteArray nulInUtf16String() {
    return QByteArray::fromHex(
        "62706c6973743030d10102592461726368697665726300e900000078080b1500000000000001010000000000000003000000"
        "0000000000000000000000001c");
}

}  // namespace lumivex::damaged
