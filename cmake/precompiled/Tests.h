// The library set plus the test framework, for the test programs.
#pragma once

#include "Library.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
