#pragma once

#include <gtest/gtest.h>

// Behaviour that exists on one kind of system only: POSIX permission bits
// and the case-insensitive name lookup, or Windows drive letters.
#ifdef _WIN32
#define TULVEX_POSIX_ONLY() GTEST_SKIP() << "POSIX behaviour; Windows has its own test"
#else
#define TULVEX_POSIX_ONLY() static_cast<void>(0)
#endif
