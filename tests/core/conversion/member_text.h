#pragma once

#include <string>

#include "support/line_oracle.h"

// Old names in a mixed case, for the tests that put them into members; the
// rewrite they are checked against is the kit's RewrittenMember.
namespace tulvex::test {

// The text with its ASCII letters in a mixed case chosen by `seed`.
std::string MixedCase(const std::string& text, unsigned seed);

}  // namespace tulvex::test
