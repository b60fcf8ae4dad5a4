#pragma once

#include <string>
#include <vector>

// The order of the member list, shared by the wizard and the console tool.
// Entries are UTF-8 texts decoded from the run's code page. In a single-byte
// code page the list sorts them as their code-page bytes, with every
// upper-case letter of the code page folded to its lower-case one (in
// Windows-1252 A-Z, À-Þ but ×, Š, Œ, Ž, Ÿ): so "Ä" and "ä" sort alike, after
// "z". Characters the code page lacks come after all of its characters, by
// code point. In a double-byte code page, whose bytes do not follow the
// letters, it sorts by code point with letters folded to lower case. Bytes
// that are no UTF-8 come last.
namespace tulvex {

bool ListLess(const std::string& a, const std::string& b);

// Where an entry added now takes its place: after every entry that does not
// sort behind it, so equal texts keep the order in which they were added.
std::size_t ListInsertPosition(const std::vector<std::string>& sorted, const std::string& entry);

// The entries in list order, added one after the other.
std::vector<std::string> ListOrder(const std::vector<std::string>& entries);

}  // namespace tulvex
