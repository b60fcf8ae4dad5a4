/*
 * Computes SHA-256 over data arriving in pieces of any size. update() cuts the input into 64-byte
 * blocks and keeps an unfinished one in m_pending; hexDigest() sends its padding through update()
 * too and then prints m_state. Every block goes through compressBlocks(), which picks the
 * processor's SHA instructions or the portable compress(). Both read and leave m_state in the same
 * a-to-h order, so the choice can change between two blocks without altering the digest.
 */
#include "platform/sha256.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#define TULVEX_SHA_EXTENSIONS 1
#endif

namespace tulvex {

namespace {

constexpr std::array<std::uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must lie in 1 to 31: 0 would shift by 32, which is undefined for a 32-bit value.
constexpr std::uint32_t Rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Unsynchronised, so it must not change while another thread hashes.
bool g_extensionsAllowed = true;

#ifdef TULVEX_SHA_EXTENSIONS
// Most processors of the last years compute SHA-256 rounds in hardware, some
// ten times faster than the portable rounds: a run hashes every member twice
// with backups on, so it pays. The state is kept in the ABEF/CDGH order the
// instructions use.
bool HasShaExtensions() {
    static const bool has = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
        // Taken before the second query, which overwrites c.
        const bool ssse3AndSse41 = (c & (1u << 9)) && (c & (1u << 19));
        if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
        return ssse3AndSse41 && (b & (1u << 29));
    }();
    return has;
}

// The target attribute enables these instructions for this function alone, so call it only after
// HasShaExtensions() has returned true. With blocks at 0 the state comes back unchanged.
__attribute__((target("sha,sse4.1,ssse3"))) void CompressWithShaExtensions(std::uint32_t* state,
                                                                           const unsigned char* data,
                                                                           std::size_t blocks) {
    // Reverses the bytes inside each 32-bit lane, as message words are big-endian: 61 62 63 80
    // becomes 0x61626380.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i cdab = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);
    __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        __m128i w[4];
        for (int g = 0; g < 16; ++g) {
            __m128i& group = w[g % 4];
            if (g < 4) {
                group = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)), byteSwap);
            } else {
                // Words 4g..4g+3 from the four groups before them.
                const __m128i& previous = w[(g + 3) % 4];
                // For g = 4 this makes words 16 to 19: group still holds words 0 to 3, alignr
                // picks words 9 to 12 (seven back), and msg2 adds the terms from words 14 to 17,
                // computing 16 and 17 on the way.
                const __m128i sum = _mm_add_epi32(_mm_sha256msg1_epu32(group, w[(g + 1) % 4]),
                                                  _mm_alignr_epi8(previous, w[(g + 2) % 4], 4));
                group = _mm_sha256msg2_epu32(sum, previous);
            }
            const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRound.data() + 4 * g));
            const __m128i message = _mm_add_epi32(group, k);
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
            // Each instruction does two rounds with the two low words of its message, so 0x0E
            // brings the upper two down. After two rounds the old ABEF is the new CDGH: the
            // variables trade roles in the first call and trade back in this one.
            abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(message, 0x0E));
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    // Undoes the reordering done before the loop, so that state holds a to h again.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}
#endif

}  // namespace

void Sha256::compressBlocks(const unsigned char* blocks, std::size_t count) {
#ifdef TULVEX_SHA_EXTENSIONS
    if (g_extensionsAllowed && HasShaExtensions()) {
        CompressWithShaExtensions(m_state.data(), blocks, count);
        return;
    }
#endif
    for (; count > 0; --count, blocks += 64) compress(blocks);
}

Sha256::Sha256()
    : m_state{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void Sha256::compress(const unsigned char* block) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = (std::uint32_t{block[4 * i]} << 24) | (std::uint32_t{block[4 * i + 1]} << 16) |
               (std::uint32_t{block[4 * i + 2]} << 8) | std::uint32_t{block[4 * i + 3]};
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    std::uint32_t e = m_state[4], f = m_state[5], g = m_state[6], h = m_state[7];
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
        const std::uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // From h upwards, so that each variable is copied before it is overwritten.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
    m_state[5] += f;
    m_state[6] += g;
    m_state[7] += h;
}

void Sha256::update(const char* data, std::size_t size) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    m_length += size;
    // With 40 bytes pending and 100 arriving, 24 complete the block, 64 of the remaining 76 are
    // compressed straight from the input and 12 are kept.
    if (m_pendingSize > 0) {
        const std::size_t take = std::min(size, m_pending.size() - m_pendingSize);
        std::memcpy(m_pending.data() + m_pendingSize, bytes, take);
        m_pendingSize += take;
        bytes += take;
        size -= take;
        // The block is still open: going on would reset m_pendingSize to 0 at the end and lose
        // these bytes.
        if (m_pendingSize < m_pending.size()) return;
        compressBlocks(m_pending.data(), 1);
        m_pendingSize = 0;
    }
    const std::size_t whole = size / 64;
    compressBlocks(bytes, whole);
    bytes += whole * 64;
    size -= whole * 64;
    std::memcpy(m_pending.data(), bytes, size);
    m_pendingSize = size;
}

std::string Sha256::hexDigest() {
    // Taken first, because the padding below also passes through update() and raises m_length.
    const std::uint64_t bits = m_length * 8;
    const char one = static_cast<char>(0x80);
    update(&one, 1);
    // Zeros run until just the 8 length bytes fit: after "abc" and 0x80 that takes 52. With 60
    // bytes pending, 3 zeros finish that block and 56 more go into the next.
    const char zero = 0;
    while (m_pendingSize != 56) update(&zero, 1);
    char length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<char>(bits >> (56 - 8 * i));
    update(length, 8);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(64);
    // Top four bits first, with leading zeros kept, so eight words give 64 digits.
    for (const std::uint32_t word : m_state)
        for (int shift = 28; shift >= 0; shift -= 4) hex += kHex[(word >> shift) & 0xf];
    return hex;
}

void AllowShaExtensions(bool allowed) { g_extensionsAllowed = allowed; }

std::string Sha256Hex(std::string_view bytes) {
    Sha256 hash;
    hash.update(bytes);
    return hash.hexDigest();
}

}  // namespace tulvex
