// A colour's hex text, as stored; what a read colour writes must read back as the same colour.
#include "foundation/Color.h"
#include "fuzz/FuzzTarget.h"

LUMIVEX_FUZZ_TARGET(hex_colors) {
    const zarvo::Color color(QString::fromUtf8(input));
    const QString written = color.hexString();
    if (zarvo::Color(written) != color) lumivex::fuzz::fault("a hex colour does not read back:", written);
    (void)color.ns();
}
