#pragma once

#include <QCollator>

namespace lumivex {

// The order a file manager shows names in: letter case ignored, digits compared as numbers, by the
// user's language (language-neutral rules in the C locale, which has none).
QCollator zarvo_finderCollator();

}  // namespace lumivex
