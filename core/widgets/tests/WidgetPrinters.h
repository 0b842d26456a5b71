#pragma once
// Readable gtest output for the geometry values the widget tests compare: the shared printers.

#include "platform/testing/Printers.h"
