// Base64 text of old files and of the string helpers, with characters outside the alphabet skipped.
#include "core/StringHelpers.h"
#include "core/Version2Import.h"
#include "fuzz/FuzzTarget.h"

LUMIVEX_FUZZ_TARGET(base64) {
    const QString text = QString::fromUtf8(input);
    if (const auto bytes = lumivex::Version2Import::decodeBase64IgnoringUnknown(text)) {
        const auto again = lumivex::Version2Import::decodeBase64IgnoringUnknown(QString::fromLatin1(bytes->toBase64()));
        if (again != bytes) lumivex::fuzz::fault("Base64 does not read back");
    }
    (void)lumivex::zarvo_decodeFromBase64UsingEncoding(text, QStringConverter::Utf8);
    (void)lumivex::zarvo_decodeFromBase64UsingEncoding(text, QStringConverter::Utf16);
}
