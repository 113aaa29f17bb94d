#pragma once
// Fixture helpers of the platform tests: the shared temporary folder.
#include "../support/TempFolder.h"

namespace platform_test {
using test_support::ModeBits;
using test_support::ReadBytes;
using test_support::TempFolder;
using test_support::WriteBytes;
} // namespace platform_test
