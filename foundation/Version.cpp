/*
 * Defines the version constants; the header's extern gives them external linkage.
 */
#include "foundation/Version.h"

extern "C" {
const double ZarvoFoundationVersionNumber = 1.0;
const char ZarvoFoundationVersionString[] = "@(#)PROGRAM:ZarvoFoundation  PROJECT:ZarvoFoundation-1";
}
