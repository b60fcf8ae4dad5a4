#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "support/line_oracle.h"

// Old names in a mixed case, for the tests that put them into members; the
// rewrite they are checked against is the kit's RewrittenMember.
namespace tulvex::test {

// The text with its ASCII letters in a mixed case chosen by `seed`.
std::string MixedCase(const std::string& text, unsigned seed);

// The bytes with each line (cut at CR LF, a lone LF or a lone CR) replaced by
// what `edit` makes of it and its index (from 0); every line end stays as it was.
std::string EditLines(const std::string& bytes,
                      const std::function<std::string(const std::string& line, std::size_t index)>& edit);

}  // namespace tulvex::test
