/*
 * Translates between the bytes of a Windows code page and UTF-8, and keeps the one code page the
 * run uses. A single-byte page is expanded into tables when constructed, so later conversions are
 * lookups; a double-byte page keeps a CharConverter and asks it for each character beyond ASCII.
 * Input that cannot be converted is replaced, by U+FFFD on the way to UTF-8 and by "?" on the way
 * back, so conversion goes on to the end of the text. The run's page is created on first use or by
 * SetRunCodePage, and is then read through an atomic pointer.
 */
#include "platform/codepage.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/char_converter.h"
#include "platform/text.h"
#include "platform/name_case.h"
#ifdef _WIN32
#include "platform/windows_api.h"
#endif

namespace tulvex {

namespace {

// 0x80..0x9F; the five bytes that Windows-1252 leaves undefined keep the
// C1 control character of the same value, so every byte round-trips.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t ByteToCodePoint(unsigned char b) { return (b >= 0x80 && b <= 0x9F) ? kHigh[b - 0x80] : b; }

// Writes one to four bytes by the size of the code point. The euro sign 0x20AC takes three: 0xE0 |
// 2, 0x80 | 0x02 and 0x80 | 0x2C, that is E2 82 AC. The value is not checked, so callers must pass
// a real code point.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes) AppendUtf8(out, ByteToCodePoint(b));
    return out;
}

std::string Utf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        // NextUtf8 moves i forward even when it fails, so the loop ends on malformed input, with
        // one "?" per skipped byte.
        const int b = NextUtf8(text, i, cp) ? Cp1252ByteOf(cp) : -1;
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

bool NextUtf8(std::string_view text, std::size_t& i, char32_t& codePoint) {
    // One decision of what is UTF-8 for the whole program (text.h).
    const std::size_t length = Utf8CharacterAt(text, i, codePoint);
    i += length == 0 ? 1 : length;
    return length != 0;
}

int Cp1252ByteOf(char32_t codePoint) {
    // In these two ranges byte and code point are equal. The rest is looked up in kHigh, where the
    // index gives the byte: 0x20AC is found at 0 and becomes 0x80.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<int>(codePoint);
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == codePoint) return static_cast<int>(0x80 + i);
    return -1;
}

const std::vector<int>& KnownCodePages() {
    static const std::vector<int> numbers = {874,  932,  936,  949,  950,  1250, 1251,
                                             1252, 1253, 1254, 1255, 1256, 1257, 1258};
    return numbers;
}

bool IsKnownCodePage(int number) {
    const auto& known = KnownCodePages();
    return std::find(known.begin(), known.end(), number) != known.end();
}

int ParseCodePage(std::string_view text) {
    // Five digits are at most 99999, so the sum below cannot overflow. Leading zeros pass ("01251"
    // is 1251), while a sign or a space gives 0.
    if (text.empty() || text.size() > 5) return 0;
    int number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        number = number * 10 + (c - '0');
    }
    return IsKnownCodePage(number) ? number : 0;
}

std::string UnknownCodePageMessage(std::string_view given) {
    std::string known;
    const auto& numbers = KnownCodePages();
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // The last number is joined with " und ", the ones before it with a comma.
        if (i > 0) known += i + 1 == numbers.size() ? " und " : ", ";
        known += std::to_string(numbers[i]);
    }
    return "Unbekannte Codepage: " + std::string(given) + ". Bekannt sind " + known + ".";
}

// Fills either the lead-byte table or the single-byte tables, never both. The steps of the
// single-byte branch build on each other: m_byteChar feeds m_highBytes, which must be sorted
// before byteOf can search it for m_lower.
CodePage::CodePage(int number) : m_number(number) {
    m_doubleByte = number == 932 || number == 936 || number == 949 || number == 950;
    if (m_doubleByte) {
        m_converter = std::make_unique<CharConverter>(number);
        for (int b = 0x80; b < 256; ++b) m_lead[b] = m_converter->isLeadByte(static_cast<unsigned char>(b));
        return;
    }
    if (number == 1252) {
        for (int b = 0; b < 256; ++b) m_byteChar[b] = ByteToCodePoint(static_cast<unsigned char>(b));
    } else {
        // Needed only while the table is filled, so it is local and m_converter stays null for
        // single-byte pages.
        CharConverter converter(number);
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            // ASCII bytes stand for themselves without asking the converter. A high byte it cannot
            // decode keeps its value up to 0x9F and becomes U+FFFD from 0xA0 on.
            char32_t cp = 0;
            if (b < 0x80)
                cp = static_cast<char32_t>(b);
            else if (!converter.decode(std::string_view(&byte, 1), cp))
                cp = b <= 0x9F ? static_cast<char32_t>(b) : kReplacement;
            m_byteChar[b] = cp;
        }
    }
    // Undefined bytes are left out, otherwise several of them would claim U+FFFD and byteOf could
    // return one of them.
    for (int b = 0x80; b < 256; ++b)
        if (m_byteChar[b] != kReplacement) m_highBytes.emplace_back(m_byteChar[b], static_cast<std::uint8_t>(b));
    std::sort(m_highBytes.begin(), m_highBytes.end());
    for (int b = 0; b < 256; ++b) {
        // When the page has no byte for the lower-case letter, the byte folds to itself.
        const int lower = byteOf(LowerCaseLetter(m_byteChar[b]));
        m_lower[b] = static_cast<std::uint8_t>(lower < 0 ? b : lower);
    }
}

CodePage::~CodePage() = default;

int CodePage::byteOf(char32_t codePoint) const {
    if (codePoint < 0x80) return static_cast<int>(codePoint);
    // Pairing the code point with byte 0 makes the search land on the first entry for that
    // character, as pairs compare by character first.
    const auto it =
        std::lower_bound(m_highBytes.begin(), m_highBytes.end(), std::make_pair(codePoint, std::uint8_t{0}));
    return it != m_highBytes.end() && it->first == codePoint ? it->second : -1;
}

// Double-byte pages only, since it relies on m_converter. It tries the pair first and then the
// single byte; if both fail, only one byte is consumed, so the byte after a broken lead byte is
// read afresh. In page 932, 0x81 0x20 gives U+FFFD and then a space.
void CodePage::appendDecoded(std::string& out, std::string_view bytes, std::size_t& i) const {
    const auto b = static_cast<unsigned char>(bytes[i]);
    char32_t cp = kReplacement;
    if (b < 0x80) {
        cp = b;
    } else if (m_lead[b] && i + 1 < bytes.size() && m_converter->decode(bytes.substr(i, 2), cp)) {
        ++i;
    } else if (!m_converter->decode(bytes.substr(i, 1), cp)) {
        cp = kReplacement;
    }
    ++i;
    AppendUtf8(out, cp);
}

std::string CodePage::toUtf8(std::string_view bytes) const {
    std::string out;
    out.reserve(bytes.size());
    if (!m_doubleByte) {
        for (const unsigned char b : bytes) AppendUtf8(out, m_byteChar[b]);
        return out;
    }
    for (std::size_t i = 0; i < bytes.size();) appendDecoded(out, bytes, i);
    return out;
}

std::string CodePage::fromUtf8(std::string_view text) const {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        if (!NextUtf8(text, i, cp)) {
            out += '?';
        } else if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (m_doubleByte) {
            // An empty result means the page lacks the character, which then costs one "?" however
            // many bytes it would have taken.
            const std::string bytes = m_converter->encode(cp);
            out += bytes.empty() ? "?" : bytes;
        } else {
            const int b = cp == kReplacement ? -1 : byteOf(cp);
            out += b < 0 ? '?' : static_cast<char>(b);
        }
    }
    return out;
}

bool CodePage::startsCharacter(std::string_view bytes, std::size_t at) const {
    if (!m_doubleByte) return true;
    // No trail byte is below 0x40 and no lead byte below 0x81, so a character
    // starts right after such a byte; parse forward from there.
    std::size_t i = at;
    while (i > 0 && static_cast<unsigned char>(bytes[i - 1]) >= 0x40) --i;
    while (i < at) i += m_lead[static_cast<unsigned char>(bytes[i])] ? 2 : 1;
    return i == at;
}

std::uint32_t CodePage::listPlace(char32_t codePoint) const {
    const char32_t lower = LowerCaseLetter(codePoint);
    if (m_doubleByte) return lower;
    // The lower-case letter is tried first, then the character itself, for letters whose
    // lower-case form the page lacks. Missing characters start at 0x100, behind every byte value.
    int b = byteOf(lower);
    if (b < 0) b = byteOf(codePoint);
    return b < 0 ? 0x100 + codePoint : m_lower[static_cast<std::size_t>(b)];
}

namespace {

std::mutex& RunCodePageMutex() {
    static std::mutex mutex;
    return mutex;
}

// Every code page made stays until the program ends, so that a reference
// handed out earlier never dangles when a test chooses another.
const CodePage& CodePageOf(int number) {
    // The map has no lock of its own; both callers hold RunCodePageMutex.
    static std::map<int, std::unique_ptr<CodePage>> made;
    // A new number first gets a null entry. If the constructor throws, the entry stays null and
    // the next call tries again.
    auto& page = made[number];
    if (!page) page = std::make_unique<CodePage>(number);
    return *page;
}

// Read for every old name found in a double-byte run: no lock once chosen.
std::atomic<const CodePage*> g_runCodePage{nullptr};

}  // namespace

const CodePage& RunCodePage() {
    // The acquire pairs with the release in the stores, so a thread that sees the pointer also
    // sees the finished tables behind it.
    if (const CodePage* page = g_runCodePage.load(std::memory_order_acquire)) return *page;
    const std::lock_guard lock(RunCodePageMutex());
    // Checked again under the lock, because another thread may have chosen a page in the meantime
    // and its choice must stand.
    if (!g_runCodePage.load()) g_runCodePage.store(&CodePageOf(DefaultCodePage()), std::memory_order_release);
    return *g_runCodePage.load();
}

int SetRunCodePage(int number) {
    const std::lock_guard lock(RunCodePageMutex());
    const CodePage* before = g_runCodePage.load();
    g_runCodePage.store(&CodePageOf(number), std::memory_order_release);
    // With no page chosen before, this names the default, so a RunCodePageScope that puts it back
    // ends up where RunCodePage() would have started.
    return before ? before->number() : DefaultCodePage();
}

int DefaultCodePage(std::string* problem) {
#ifdef _WIN32
    (void)problem;
    const int system = static_cast<int>(::GetACP());
    // The system page may be one outside the list, such as 65001 for UTF-8.
    return IsKnownCodePage(system) ? system : 1252;
#else
    const char* given = std::getenv("TULVEX_CODEPAGE");
    // A variable that is set but empty counts as not set and reports no problem.
    if (!given || !*given) return 1252;
    const int number = ParseCodePage(given);
    if (number != 0) return number;
    // `problem` is written only here, so a caller can tell a bad setting from a missing one by
    // whether its string was filled.
    if (problem) *problem = "TULVEX_CODEPAGE: " + UnknownCodePageMessage(given);
    return 1252;
#endif
}

}  // namespace tulvex
