#pragma once

#include <string>
#include <vector>

// The order of the member list, shared by the wizard and the console tool:
// texts compared with ASCII letters folded to lower case, byte by byte (for
// other characters of UTF-8 texts that is code point order).
namespace tulvex {

bool ListLess(const std::string& a, const std::string& b);

// Where an entry added now takes its place: after every entry that does not
// sort behind it, so equal texts keep the order in which they were added.
std::size_t ListInsertPosition(const std::vector<std::string>& sorted, const std::string& entry);

// The entries in list order, added one after the other.
std::vector<std::string> ListOrder(const std::vector<std::string>& entries);

}  // namespace tulvex
