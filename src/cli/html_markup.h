#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What the page is made of: markup, never text that has not been escaped.
namespace tulvex::cli {

// A piece of the page's markup. It comes from a string literal (markup
// written in the code: a tag, a class name), from Html() (any text, escaped)
// or from Number(); a std::string, a std::string_view or a const char* does
// not convert, so text cannot reach the page unescaped by a slip.
class Markup {
public:
    Markup() = default;
    // Markup as the code spells it.
    template <std::size_t N>
    Markup(const char (&literal)[N]) : m_text(literal, N - 1) {}  // NOLINT: implicit by design

    Markup& operator+=(const Markup& more) {
        m_text += more.m_text;
        return *this;
    }
    friend Markup operator+(Markup a, const Markup& b) { return a += b; }

    const std::string& text() const& { return m_text; }
    std::string text() && { return std::move(m_text); }

private:
    explicit Markup(std::string text) : m_text(std::move(text)) {}
    friend Markup Html(std::string_view text);
    friend Markup Number(std::int64_t n);

    std::string m_text;
};

// Text for the page, escaped, and always valid UTF-8 that an XML parser
// takes: names on disk need not be UTF-8, and control characters are not
// allowed in XML at all, so both show as "\xNN".
Markup Html(std::string_view text);

// A number in digits.
Markup Number(std::int64_t n);

}  // namespace tulvex::cli
