#pragma once

// The library is built with hidden visibility; this marks what it exports.
#define ZARVO_FOUNDATION_EXPORT __attribute__((visibility("default")))
