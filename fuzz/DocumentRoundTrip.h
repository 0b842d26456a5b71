#pragma once
// What a document writes must read back, and reading it back must change nothing: otherwise a
// value is lost, or the file is rewritten at every launch.

#include "core/AbstractJSON.h"
#include "fuzz/FuzzTarget.h"

namespace lumivex::fuzz {

template <typename T>
void checkDocument(const QByteArray& input) {
    std::shared_ptr<T> document;
    try {
        document = AbstractJSON::decode<T>(input);
    } catch (const DecodingError&) {
        return;
    }
    const auto written = document->json();
    if (!written) return;
    std::shared_ptr<T> again;
    try {
        again = AbstractJSON::decode<T>(*written);
    } catch (const DecodingError& error) {
        fault("a written document does not read back:", error.message());
    }
    const auto rewritten = again->json();
    if (rewritten != written) fault("a document read back from its own bytes writes other bytes");
}

}  // namespace lumivex::fuzz
