#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

// What both bodies of the run and project locks build their names from.
namespace tulvex::lock_keys {

// 16 hexadecimal digits.
std::string Hex(std::uint64_t value);

// Two FNV-1a hashes of a text with different seeds, 32 hexadecimal digits:
// short enough for a socket address or a mutex name whatever the text. Each
// code unit of the text counts as itself.
template <typename Text>
std::string TextKey(const Text& text) {
    using Unit = std::make_unsigned_t<typename Text::value_type>;
    const auto fnv1a = [&text](std::uint64_t hash) {
        for (const auto c : text) {
            hash ^= static_cast<Unit>(c);
            hash *= 0x100000001b3ULL;
        }
        return hash;
    };
    return Hex(fnv1a(0xcbf29ce484222325ULL)) + Hex(fnv1a(0x84222325cbf29ce4ULL));
}

// 32 hexadecimal digits from the system's random source (or, without one,
// from the process id and the clock); each system has its body.
std::string DrawToken();

}  // namespace tulvex::lock_keys
