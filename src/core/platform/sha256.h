#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tulvex {

// SHA-256, fed in pieces as the bytes pass by. Our own, small implementation:
// the Windows build is linked statically and takes no library for it.
class Sha256 {
public:
    Sha256();

    void update(const char* data, std::size_t size);
    void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
    // The digest as 64 lower-case hexadecimal digits; the object is spent.
    std::string hexDigest();

private:
    void compress(const unsigned char* block);
    void compressBlocks(const unsigned char* blocks, std::size_t count);

    std::array<std::uint32_t, 8> m_state;
    std::array<unsigned char, 64> m_pending{};
    std::size_t m_pendingSize = 0;
    std::uint64_t m_length = 0;
};

// Whether the processor's SHA instructions may be used where it has them (the
// default); the tests turn them off to check the portable rounds as well.
void AllowShaExtensions(bool allowed);

// The digest of a whole text, as hexDigest gives it.
std::string Sha256Hex(std::string_view bytes);

}  // namespace tulvex
