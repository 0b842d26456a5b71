#pragma once

#include "foundation/Export.h"

// Looked up by name (dlsym, what-string tools), so these keep C linkage.
extern "C" {
// 1.0
ZARVO_FOUNDATION_EXPORT extern const double ZarvoFoundationVersionNumber;
// "@(#)PROGRAM:ZarvoFoundation  PROJECT:ZarvoFoundation-1"
ZARVO_FOUNDATION_EXPORT extern const char ZarvoFoundationVersionString[];
}
