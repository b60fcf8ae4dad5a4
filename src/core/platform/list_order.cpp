#include "platform/list_order.h"

#include <algorithm>

#include "platform/text.h"

namespace tulvex {

bool ListLess(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(LowerAscii(x)) < static_cast<unsigned char>(LowerAscii(y));
    });
}

std::size_t ListInsertPosition(const std::vector<std::string>& sorted, const std::string& entry) {
    return static_cast<std::size_t>(std::upper_bound(sorted.begin(), sorted.end(), entry, ListLess) - sorted.begin());
}

std::vector<std::string> ListOrder(const std::vector<std::string>& entries) {
    std::vector<std::string> sorted = entries;
    std::stable_sort(sorted.begin(), sorted.end(), ListLess);
    return sorted;
}

}  // namespace tulvex
