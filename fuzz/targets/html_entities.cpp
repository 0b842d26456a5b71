// Character references in texts of catalogs and web pages.
#include "core/HtmlEntityText.h"
#include "fuzz/FuzzTarget.h"

LUMIVEX_FUZZ_TARGET(html_entities) {
    const QString text = QString::fromUtf8(input);
    const QString decoded = lumivex::decodeHtmlEntities(text);
    // Decoding only ever shortens a reference ("&#x10FFFF;" is the longest gain: 10 units to 2).
    if (decoded.size() > text.size()) lumivex::fuzz::fault("decoded text grew", text);
}
