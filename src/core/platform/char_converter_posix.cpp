/*
 * Converts single characters through two iconv descriptors per object, one from the code page to
 * UTF-32LE and one back. decode and encode hand their bytes to ConvertAll, which resets the
 * descriptor first, so nothing from an earlier call leaks into the next. Each method holds the
 * mutex for its whole conversion, because the descriptors carry shift state.
 */
#include "platform/char_converter.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tulvex {

namespace {

iconv_t Open(const std::string& to, const std::string& from) {
    const iconv_t cd = ::iconv_open(to.c_str(), from.c_str());
    // iconv_open reports failure as the value -1, not as null, so a null test would miss it.
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open " + from + " -> " + to);
    return cd;
}

// Converts all of `in` and flushes what the converter holds back (glibc's
// Windows-1258 waits for a combining mark); false unless all of it converted.
bool ConvertAll(iconv_t cd, std::string_view in, char* out, std::size_t& outSize) {
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // iconv takes a non-const pointer, though it only moves it and leaves the input bytes alone.
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char* outPtr = out;
    std::size_t outLeft = outSize;
    if (::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) return false;
    // A null input writes out what is still held back; without this a character waiting for a
    // combining mark would be missing from the output.
    if (::iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return false;
    outSize -= outLeft;
    return true;
}

}  // namespace

CharConverter::CharConverter(int number) : m_number(number) {
    const std::string name = "CP" + std::to_string(number);
    m_decoder = Open("UTF-32LE", name);
    // A constructor that throws never reaches the destructor, so the decoder has to be closed here
    // when the second open fails.
    try {
        m_encoder = Open(name, "UTF-32LE");
    } catch (...) {
        ::iconv_close(static_cast<iconv_t>(m_decoder));
        throw;
    }
}

CharConverter::~CharConverter() {
    ::iconv_close(static_cast<iconv_t>(m_decoder));
    ::iconv_close(static_cast<iconv_t>(m_encoder));
}

bool CharConverter::decode(std::string_view bytes, char32_t& codePoint) {
    const std::lock_guard lock(m_mutex);
    unsigned char out[16];
    std::size_t size = sizeof out;
    // One character is exactly four bytes of UTF-32: 0 means none, 8 means two. The explicit LE
    // name also keeps a byte order mark out of the count.
    if (!ConvertAll(static_cast<iconv_t>(m_decoder), bytes, reinterpret_cast<char*>(out), size) || size != 4)
        return false;
    codePoint =
        static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<std::uint32_t>(out[3]) << 24));
    return true;
}

bool CharConverter::isLeadByte(unsigned char b) {
    const std::lock_guard lock(m_mutex);
    const auto cd = static_cast<iconv_t>(m_decoder);
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in = static_cast<char>(b);
    char* inPtr = &in;
    std::size_t inLeft = 1;
    char out[16];
    char* outPtr = out;
    std::size_t outLeft = sizeof out;
    // Alone, a lead byte is the start of a character still to be completed.
    const bool incomplete =
        ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) && errno == EINVAL;
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return incomplete;
}

std::string CharConverter::encode(char32_t codePoint) {
    const std::lock_guard lock(m_mutex);
    // The bytes are laid out low byte first by hand, matching UTF-32LE whatever the machine's own
    // byte order.
    const char in[4] = {static_cast<char>(codePoint & 0xFF), static_cast<char>((codePoint >> 8) & 0xFF),
                        static_cast<char>((codePoint >> 16) & 0xFF), static_cast<char>((codePoint >> 24) & 0xFF)};
    char out[16];
    std::size_t size = sizeof out;
    if (!ConvertAll(static_cast<iconv_t>(m_encoder), std::string_view(in, 4), out, size)) return {};
    return std::string(out, size);
}

}  // namespace tulvex
